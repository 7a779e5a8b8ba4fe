#pragma once

#include <span>

// Where the settings dialog's controls lie: the one table of places that the Qt and the
// Win32 windows are both laid out from, in twips (1/1440 inch, 15 a pixel at 96 dpi).
// A window turns the places into its own units and applies the sizing rule of each row;
// it keeps no place of its own.
namespace optionsdialoglayout {

// The controls, by their design names; Window stands for the dialog's client area.
enum class Control {
    Window,
    Fram0,
    CmbProv,
    Fram1,
    PicFontColor,
    CmdFont,
    LblTrans,
    Fram6,
    PicBackColor,
    ScrlTrans,
    Fram2,
    Lbl1,
    LblTimeOpros,
    ScrlTimeOpros,
    Lbl0,
    Fram3,
    LblTCor,
    ScrlT,
    Lbl2,
    Fram5,
    CmbFormat,
    ChkDiffTime,
    Fram4,
    ChkIfNotUpdate,
    Line1,
    Lin0,
    Lin2,
    PicMsgColor,
    LblMsgPeriod,
    ScrlMsgPeriod,
    Lbl4,
    LblMsgTime,
    ScrlMsgTOut,
    Lbl3,
    CmdOk,     // cmdOkCancel(1)
    CmdCancel, // cmdOkCancel(0)
};

// How a window turns a row's place into a control's rectangle.
enum class Sizing {
    // The place as it stands.
    Fixed,
    // Left and top as they stand; width and height those of the control's text.
    Text,
    // At least the place: where the text (and a check box's square) or the platform's
    // control needs more, it grows, keeping its left edge and its middle.
    Grow,
    // As Grow, and then centred on the top border line of the frame that follows it in
    // the table, whose caption it stands for; never above the frame's top.
    OverBorder,
    // An etched rule, a dark line with a light one beside it: across when the place is
    // wider than high, else down.
    Rule,
};

struct Place {
    int left;
    int top;
    int width;
    int height;
};

struct Row {
    Control control;
    // Window, or the frame the control lies in; the place is relative to it. A control
    // laid over a frame that must stay enabled when the frame is not belongs to Window.
    Control container;
    Place place;
    Sizing sizing;
    // Drop-down lists: how far down the box and its opened list reach together.
    int dropped = 0;
};

// The dialog's client area, without the frame drawn around it.
inline constexpr int kClientWidth = 3945;
inline constexpr int kClientHeight = 4365;
inline constexpr int kTwipsPerInch = 1440;

// Every control once, in the order a window creates them, which is also the order of
// the focus: a control laid over a frame's border comes before that frame.
std::span<const Row> Rows();
const Row &RowOf(Control control);
// The frame whose top border an OverBorder control lies on: the row after its own.
Control FrameUnder(Control control);
// The control's place relative to the client area.
Place InWindow(Control control);

} // namespace optionsdialoglayout
