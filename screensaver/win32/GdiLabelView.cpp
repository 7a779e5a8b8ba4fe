#include "GdiLabelView.h"

#include "LogFont.h"
#include "PreviewScale.h"
#include "SaverState.h"
#include "WideText.h"

#include <algorithm>
#include <utility>

namespace {

// Colours are kept as 0x00BBGGRR, which is what a COLORREF is.
COLORREF ToColorRef(std::int32_t color) { return static_cast<COLORREF>(color) & 0x00FFFFFF; }

RECT ToRect(const ViewRect &rect) { return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height}; }

constexpr UINT kTextFormat = DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;

// The dpi GDI measures the screen at before there is a window to ask.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

GdiLabelView::GdiLabelView(const FontObject &font) : m_font(font), m_dpi(ScreenDpi())
{
    m_color = kDefaultTemperatureColor;
    m_text = L"+27.5 ";
    MakeFont();
    Resize();
}

GdiLabelView::~GdiLabelView()
{
    if (m_hfont)
        DeleteObject(m_hfont);
}

void GdiLabelView::Attach(HWND surface)
{
    m_surface = surface;
    const UINT dpi = surface ? GetDpiForWindow(surface) : 0;
    SetDpi(dpi > 0 ? static_cast<int>(dpi) : ScreenDpi());
}

void GdiLabelView::SetDpi(int dpi)
{
    m_dpi = dpi > 0 ? dpi : 96;
    SetLabelFont(m_font);
}

void GdiLabelView::FitFontToSurface(FontObject &font, int screenWidth)
{
    // Scaled from the size the settings gave, so that scaling again never accumulates
    // rounding.
    font.Size = previewscale::FontSize(m_unscaledFontSize, InnerSize().width, screenWidth);
    SetLabelFont(font);
}

void GdiLabelView::MakeFont()
{
    const mFontSelect::LogFont record = mFontSelect::ToLogFont(m_font, m_dpi);
    LOGFONTW logFont{};
    // At least one pixel: a height of 0 would ask GDI for its default size instead.
    logFont.lfHeight = std::min(record.Height, -1);
    logFont.lfWeight = m_font.Bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = m_font.Italic;
    logFont.lfUnderline = m_font.Underline;
    logFont.lfStrikeOut = m_font.Strikethrough;
    logFont.lfCharSet = static_cast<BYTE>(m_font.Charset);
    logFont.lfOutPrecision = OUT_TT_PRECIS;
    logFont.lfQuality = ANTIALIASED_QUALITY;
    for (int i = 0; i < LF_FACESIZE && record.FaceName[static_cast<std::size_t>(i)]; ++i)
        logFont.lfFaceName[i] = static_cast<wchar_t>(record.FaceName[static_cast<std::size_t>(i)]);
    if (m_hfont)
        DeleteObject(m_hfont);
    m_hfont = CreateFontIndirectW(&logFont);
}

int GdiLabelView::FontPixelHeight() const
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_hfont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics.tmHeight - metrics.tmInternalLeading;
}

void GdiLabelView::Resize()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_hfont);
    RECT size{0, 0, 0, 0};
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &size, kTextFormat | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    const int right = m_rect.left + m_rect.width;
    m_rect.width = size.right - size.left;
    m_rect.height = size.bottom - size.top;
    m_rect.left = right - m_rect.width;
}

void GdiLabelView::Invalidate(const ViewRect &rect) const
{
    if (!m_surface || rect.width <= 0 || rect.height <= 0)
        return;
    const RECT r = ToRect(rect);
    InvalidateRect(m_surface, &r, FALSE);
}

void GdiLabelView::SetLabelText(const std::string &text)
{
    // Each reply shows its figure again, mostly the same one: that needs no paint at all.
    std::wstring wide = Widen(text);
    if (wide == m_text)
        return;
    // Only the label's old and new places can hold a trace of it. Repainting just them,
    // never the whole screen, keeps a full-screen saver that moves its figure near idle.
    Invalidate(m_rect);
    m_text = std::move(wide);
    Resize();
    Invalidate(m_rect);
}

void GdiLabelView::MoveLabelTo(int x, int y)
{
    Invalidate(m_rect);
    m_rect.left = x;
    m_rect.top = y;
    Invalidate(m_rect);
}

void GdiLabelView::SetLabelColor(std::int32_t color)
{
    if (color == m_color)
        return;
    m_color = color;
    Invalidate(m_rect);
}

void GdiLabelView::SetLabelFont(const FontObject &font)
{
    Invalidate(m_rect);
    m_font = font;
    MakeFont();
    Resize();
    Invalidate(m_rect);
}

void GdiLabelView::SetBackgroundColor(std::int32_t color)
{
    m_background = color;
    if (m_surface)
        InvalidateRect(m_surface, nullptr, FALSE);
}

ViewSize GdiLabelView::InnerSize() const
{
    RECT client{0, 0, 0, 0};
    if (m_surface)
        GetClientRect(m_surface, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// The window holds nothing but its background and the label, and each change of the label
// repaints its old and new places already: there is nothing else to clear.
void GdiLabelView::ClearSurface() {}

void GdiLabelView::Paint(HDC dc, const RECT &area) const
{
    HBRUSH background = CreateSolidBrush(ToColorRef(m_background));
    FillRect(dc, &area, background);
    DeleteObject(background);

    RECT label = ToRect(m_rect);
    RECT overlap;
    if (!IntersectRect(&overlap, &label, &area))
        return;
    const int saved = SaveDC(dc);
    SelectObject(dc, m_hfont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(m_color));
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &label, kTextFormat);
    RestoreDC(dc, saved);
}

void GdiLabelView::PaintWindow()
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_surface, &paint);
    const RECT &area = paint.rcPaint;
    RECT label = ToRect(m_rect);
    RECT overlap{};
    const bool showsLabel = IntersectRect(&overlap, &label, &area);

    // Away from the figure there is only background, which a plain fill paints without
    // flicker. Composing the whole area off screen would cost a bitmap as large as the
    // screen at the first paint (8 MiB at 1080p) and a blit of all of it.
    const int saved = SaveDC(dc);
    if (showsLabel)
        ExcludeClipRect(dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
    HBRUSH background = CreateSolidBrush(ToColorRef(m_background));
    FillRect(dc, &area, background);
    DeleteObject(background);
    RestoreDC(dc, saved);

    // Where text meets background, the two are composed off screen first, so the
    // figure never shows half drawn.
    if (showsLabel) {
        const int width = overlap.right - overlap.left;
        const int height = overlap.bottom - overlap.top;
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
        if (memory && bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            SetViewportOrgEx(memory, -overlap.left, -overlap.top, nullptr);
            Paint(memory, overlap);
            SetViewportOrgEx(memory, 0, 0, nullptr);
            BitBlt(dc, overlap.left, overlap.top, width, height, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
        } else {
            // No memory for the bitmap: straight onto the window, flicker and all.
            Paint(dc, overlap);
        }
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
    }
    EndPaint(m_surface, &paint);
}
