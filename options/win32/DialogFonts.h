#pragma once

#include <windows.h>

// The settings dialog's own faces at a screen's dpi, beside the dialog font the template
// gives: bold 8.25-point sans serif for the lists, the font button and the value boxes,
// and 12-point Times New Roman, plain and bold, for the units and the two buttons.
class DialogFonts {
public:
    // dialogFont: the font the dialog's template gave it at this dpi.
    DialogFonts(int dpi, HFONT dialogFont);
    ~DialogFonts();
    DialogFonts(const DialogFonts &) = delete;
    DialogFonts &operator=(const DialogFonts &) = delete;

    // Null where the system could not make the font; the control then keeps its own.
    HFONT Bold() const { return m_bold; }
    HFONT Serif() const { return m_serif; }
    HFONT SerifBold() const { return m_serifBold; }

private:
    HFONT m_bold = nullptr;
    HFONT m_serif = nullptr;
    HFONT m_serifBold = nullptr;
};
