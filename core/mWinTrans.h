#pragma once

// Window transparency from a percentage: the full-screen saver window's alpha. Each
// front-end applies it with its own toolkit (a layered window on Windows, the window's
// opacity under Qt).
namespace mWinTrans {

// The window's alpha (0..255) for a transparency in percent. The percentage is
// clamped to 0..50, the range the settings dialog offers, so a hand-edited value
// can never make the saver invisible.
int TransparencyAlpha(int percent);

} // namespace mWinTrans
