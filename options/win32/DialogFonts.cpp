#include "DialogFonts.h"

#include "LogFont.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

LOGFONTW Record(const wchar_t *face, double points, int dpi, bool bold)
{
    LOGFONTW font{};
    // The height of a font of that many points at this dpi, so the faces grow with the
    // dialog, whose own font the system scales the same way.
    font.lfHeight = mFontSelect::HeightAt(points, dpi);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// How many pixels a sample of the dialog's bold texts, Cyrillic and digits, blackens in
// the font: what tells a bold face from a regular one, whatever their advances.
long SampleInk(const LOGFONTW &record)
{
    constexpr wchar_t kSample[] = L"Шрифт -34.6 1,5";
    constexpr int kWidth = 400;
    constexpr int kHeight = 80;
    HFONT font = CreateFontIndirectW(&record);
    if (!font)
        return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    long ink = 0;
    if (dc && canvas && bits) {
        HGDIOBJ oldCanvas = SelectObject(dc, canvas);
        HGDIOBJ oldFont = SelectObject(dc, font);
        const auto *pixels = static_cast<const DWORD *>(bits);
        std::fill_n(static_cast<DWORD *>(bits), kWidth * kHeight, 0x00FFFFFFu);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 0, 0, kSample, static_cast<int>(std::size(kSample)) - 1);
        GdiFlush();
        for (int i = 0; i < kWidth * kHeight; ++i)
            ink += (pixels[i] & 0xFF) < 0x80;
        SelectObject(dc, oldFont);
        SelectObject(dc, oldCanvas);
    }
    if (canvas)
        DeleteObject(canvas);
    if (dc)
        DeleteDC(dc);
    DeleteObject(font);
    return ink;
}

// The dialog font made bold, when its face has a bold of its own at this height: a bold
// face blackens a good deal more of the sample than the regular one. Tahoma's stand-in under Wine has its
// bold only for small sizes (already not at 144 dpi), and asked for bold there gives the
// regular letters; Arial, with Cyrillic and a real bold on every Windows (and Liberation
// Sans under Wine), takes its place then.
LOGFONTW BoldOf(HFONT dialogFont, int dpi)
{
    LOGFONTW regular{};
    if (!dialogFont || !GetObjectW(dialogFont, sizeof regular, &regular))
        return Record(L"Arial", 8.25, dpi, true);
    LOGFONTW bold = regular;
    bold.lfWeight = FW_BOLD;
    if (SampleInk(bold) * 5 > SampleInk(regular) * 6)
        return bold;
    LOGFONTW arial = Record(L"Arial", 8.25, dpi, true);
    arial.lfHeight = regular.lfHeight; // beside the dialog's texts, at their height
    return arial;
}

} // namespace

DialogFonts::DialogFonts(int dpi, HFONT dialogFont)
{
    const LOGFONTW bold = BoldOf(dialogFont, dpi);
    m_bold = CreateFontIndirectW(&bold);
    const LOGFONTW serif = Record(L"Times New Roman", 12, dpi, false);
    m_serif = CreateFontIndirectW(&serif);
    const LOGFONTW serifBold = Record(L"Times New Roman", 12, dpi, true);
    m_serifBold = CreateFontIndirectW(&serifBold);
}

DialogFonts::~DialogFonts()
{
    for (HFONT font : {m_bold, m_serif, m_serifBold}) {
        if (font)
            DeleteObject(font);
    }
}
