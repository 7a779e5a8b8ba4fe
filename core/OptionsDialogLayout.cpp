#include "OptionsDialogLayout.h"

#include "OptionsDialogModel.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace optionsdialoglayout {

namespace {

using C = Control;
using S = Sizing;

// Spin bars are small vertical scroll bars used as an up and a down arrow.
constexpr int kSpinWidth = 135;
constexpr int kSpinHeight = 315;
// The places were measured in pixels of a 96 dpi screen.
constexpr int kTwipsPerPixel96 = kTwipsPerInch / 96;

constexpr std::array kRows{
    Row{C::Fram0, C::Window, {0, 0, 1995, 765}, S::Fixed},
    // The provider list has one row per server directory row; the opened list shows all five.
    Row{C::CmbProv, C::Fram0, {90, 270, 1845, 315}, S::Fixed, 1800},

    Row{C::Fram1, C::Window, {1980, 0, 1965, 765}, S::Fixed},
    Row{C::PicFontColor, C::Fram1, {120, 300, 735, 315}, S::Fixed},
    Row{C::CmdFont, C::Fram1, {990, 300, 885, 315}, S::Fixed},

    // The transparency caption lies on its frame's top border, so it comes first.
    Row{C::LblTrans, C::Fram6, {1860, 0, 0, 0}, S::Text},
    Row{C::Fram6, C::Window, {0, 780, 3945, 645}, S::Fixed},
    Row{C::PicBackColor, C::Fram6, {180, 240, 735, 315}, S::Fixed},
    Row{C::ScrlTrans, C::Fram6, {1110, 330, 2715, 135}, S::Grow},

    Row{C::Fram2, C::Window, {0, 1440, 2205, 675}, S::Fixed},
    Row{C::Lbl1, C::Fram2, {120, 300, 0, 0}, S::Text},
    Row{C::LblTimeOpros, C::Fram2, {720, 270, 735, 255}, S::Fixed},
    Row{C::ScrlTimeOpros, C::Fram2, {1440, 240, kSpinWidth, kSpinHeight}, S::Fixed},
    Row{C::Lbl0, C::Fram2, {1620, 390, 0, 0}, S::Text},

    Row{C::Fram3, C::Window, {2190, 1440, 1755, 675}, S::Fixed},
    Row{C::LblTCor, C::Fram3, {300, 270, 735, 255}, S::Fixed},
    Row{C::ScrlT, C::Fram3, {1020, 240, kSpinWidth, kSpinHeight}, S::Fixed},
    Row{C::Lbl2, C::Fram3, {1260, 210, 225, 225}, S::Grow},

    // The format list belongs to the window and is laid over its frame.
    Row{C::Fram5, C::Window, {0, 2130, 3945, 615}, S::Fixed},
    Row{C::CmbFormat,
        C::Window,
        {90, 2340, 3765, 315},
        S::Fixed,
        OptionsDialogModel::kFormatListHeight *kTwipsPerPixel96},

    // The check box carries the frame's caption on the frame's top border; it belongs to
    // the window, so that disabling the frame never disables the box that enables it.
    Row{C::ChkDiffTime, C::Window, {90, 2760, 195, 195}, S::OverBorder},
    Row{C::Fram4, C::Window, {0, 2760, 3945, 1125}, S::Fixed},
    Row{C::ChkIfNotUpdate, C::Fram4, {360, 270, 3045, 195}, S::Grow},
    Row{C::Line1, C::Fram4, {0, 510, 3915, 30}, S::Rule},
    Row{C::Lin0, C::Fram4, {2610, 540, 45, 570}, S::Rule},
    Row{C::Lin2, C::Fram4, {840, 540, 45, 570}, S::Rule},
    Row{C::PicMsgColor, C::Fram4, {60, 630, 735, 315}, S::Fixed},
    Row{C::LblMsgPeriod, C::Fram4, {990, 660, 645, 255}, S::Fixed},
    Row{C::ScrlMsgPeriod, C::Fram4, {1620, 630, kSpinWidth, kSpinHeight}, S::Fixed},
    Row{C::Lbl4, C::Fram4, {1770, 750, 0, 0}, S::Text},
    Row{C::LblMsgTime, C::Fram4, {2730, 660, 645, 255}, S::Fixed},
    Row{C::ScrlMsgTOut, C::Fram4, {3360, 630, kSpinWidth, kSpinHeight}, S::Fixed},
    Row{C::Lbl3, C::Fram4, {3540, 660, 345, 255}, S::Grow},

    Row{C::CmdOk, C::Window, {570, 3960, 1065, 375}, S::Fixed},
    Row{C::CmdCancel, C::Window, {2250, 3960, 1065, 375}, S::Fixed},
};

} // namespace

std::span<const Row> Rows() { return kRows; }

const Row &RowOf(Control control)
{
    const auto row = std::find_if(kRows.begin(), kRows.end(), [control](const Row &r) { return r.control == control; });
    if (row == kRows.end())
        throw std::logic_error("the window is no row of its own layout");
    return *row;
}

Control FrameUnder(Control control)
{
    const Row *row = &RowOf(control);
    if (row + 1 == kRows.data() + kRows.size())
        throw std::logic_error("the last control lies on no frame");
    return row[1].control;
}

Place InWindow(Control control)
{
    if (control == Control::Window)
        return {0, 0, kClientWidth, kClientHeight};
    const Row &row = RowOf(control);
    Place place = row.place;
    const Place container = InWindow(row.container);
    place.left += container.left;
    place.top += container.top;
    return place;
}

} // namespace optionsdialoglayout
