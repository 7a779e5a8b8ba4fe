#include "mFontSelect.h"

#include "FontObject.h"

#include <commdlg.h>

namespace mFontSelect {

namespace {

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

LOGFONTW ToLogFontW(const LogFont &record)
{
    LOGFONTW font{};
    font.lfHeight = record.Height;
    font.lfWeight = record.Weight;
    font.lfItalic = record.Italic ? 255 : 0;
    font.lfUnderline = record.Underline ? 255 : 0;
    font.lfStrikeOut = record.StrikeOut ? 255 : 0;
    font.lfCharSet = static_cast<BYTE>(record.CharSet);
    static_assert(sizeof font.lfFaceName / sizeof font.lfFaceName[0] == kFaceSize);
    for (int i = 0; i < kFaceSize; ++i)
        font.lfFaceName[i] = static_cast<wchar_t>(record.FaceName[static_cast<std::size_t>(i)]);
    return font;
}

LogFont FromLogFontW(const LOGFONTW &font, int pointSizeTenths)
{
    LogFont record;
    record.Height = font.lfHeight;
    record.Weight = font.lfWeight;
    record.Italic = font.lfItalic != 0;
    record.Underline = font.lfUnderline != 0;
    record.StrikeOut = font.lfStrikeOut != 0;
    record.CharSet = font.lfCharSet;
    record.PointSizeTenths = pointSizeTenths;
    for (int i = 0; i < kFaceSize; ++i)
        record.FaceName[static_cast<std::size_t>(i)] = static_cast<char16_t>(font.lfFaceName[i]);
    return record;
}

bool SelectFont(FontObject &font, HWND owner)
{
    const LogFont preset = ToLogFont(font, ScreenDpi());
    LOGFONTW logFont = ToLogFontW(preset);
    CHOOSEFONTW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpLogFont = &logFont;
    request.iPointSize = preset.PointSizeTenths;
    request.hInstance = GetModuleHandleW(nullptr);
    // Screen fonts, no effects box; opened on the font only when it has a name.
    request.Flags = CF_SCREENFONTS | (preset.FaceName[0] != 0 ? CF_INITTOLOGFONTSTRUCT : 0);
    if (ChooseFontW(&request) != TRUE)
        return false;
    ApplyChoice(FromLogFontW(logFont, request.iPointSize), font);
    return true;
}

} // namespace mFontSelect
