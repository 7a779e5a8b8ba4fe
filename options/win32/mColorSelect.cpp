#include "mColorSelect.h"

#include <commdlg.h>

namespace mColorSelect {

namespace {

// Zero-initialised: all black, for the run only.
std::array<COLORREF, kCustomColorCount> &Slots()
{
    static std::array<COLORREF, kCustomColorCount> customSlots{};
    return customSlots;
}

} // namespace

const std::array<COLORREF, kCustomColorCount> &CustomColors() { return Slots(); }

std::int32_t SelectColor(std::int32_t startColor, HWND form)
{
    CHOOSECOLORW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = form;
    request.rgbResult = static_cast<COLORREF>(startColor) & 0x00FFFFFF;
    request.lpCustColors = Slots().data();
    request.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&request))
        return startColor;
    return static_cast<std::int32_t>(request.rgbResult);
}

} // namespace mColorSelect
