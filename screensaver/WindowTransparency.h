#pragma once

class QWidget;

namespace mWinTrans {

// Sets the window's opacity to TransparencyAlpha(percent) / 255. A compositor is
// needed to see it; the value is set either way. 0 % is not a special case.
void SetTransparency(int percent, QWidget *window);

} // namespace mWinTrans
