#include "WindowTransparency.h"

#include "mWinTrans.h"

#include <QWidget>

namespace mWinTrans {

void SetTransparency(int percent, QWidget *window)
{
    if (!window)
        return;
    window->setWindowOpacity(TransparencyAlpha(percent) / 255.0);
}

} // namespace mWinTrans
