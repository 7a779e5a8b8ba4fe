#pragma once

class QWidget;

// Window transparency from a percentage, used by the full-screen saver window.
namespace mWinTrans {

// The window's alpha (0..255) for a transparency in percent. The percentage is
// clamped to 0..50, the range the settings dialog offers, so a hand-edited value
// can never make the saver invisible.
int TransparencyAlpha(int percent);

// Sets the window's opacity to TransparencyAlpha(percent) / 255. A compositor is
// needed to see it; the value is set either way. 0 % is not a special case.
void SetTransparency(int percent, QWidget *window);

} // namespace mWinTrans
