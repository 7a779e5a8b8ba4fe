#pragma once

#include "FontObject.h"
#include "SaverView.h"

#include <windows.h>

#include <functional>
#include <string>

// The saver's picture drawn with GDI: the temperature label, lblTemper, on the saver's
// window. It keeps the label's text, place, colours and font, paints them on request and
// asks Windows to repaint only the places the label leaves and takes. It works before
// its window exists (the engine sets the label up first), measuring with a screen-like
// memory DC, and follows the window's dpi once attached.
class GdiLabelView : public SaverView {
public:
    // The design look: `font`, green, "+27.5 ", on black.
    explicit GdiLabelView(const FontObject &font);
    ~GdiLabelView() override;
    GdiLabelView(const GdiLabelView &) = delete;
    GdiLabelView &operator=(const GdiLabelView &) = delete;

    // The window drawn on; the font is made again for its dpi.
    void Attach(HWND surface);
    // The dots per inch the label's points are drawn at (96 is 100 %).
    void SetDpi(int dpi);
    int Dpi() const { return m_dpi; }

    // The figure's size as the settings gave it, which every later scaling starts from.
    void KeepUnscaledFontSize(double size) { m_unscaledFontSize = size; }
    // Shrinks `font` by the surface's share of a screen screenWidth pixels wide, as a
    // preview shows the figure, and shows the label in it.
    void FitFontToSurface(FontObject &font, int screenWidth);

    // Paints `area` (in the surface's coordinates) into dc: the background, and the label
    // where it meets the area.
    void Paint(HDC dc, const RECT &area) const;
    // WM_PAINT of the surface, through a bitmap so that the figure never flickers.
    void PaintWindow();

    const std::wstring &Text() const { return m_text; }
    std::int32_t LabelColor() const { return m_color; }
    std::int32_t BackgroundColor() const { return m_background; }
    // The font's character height in pixels, as drawn now.
    int FontPixelHeight() const;

    // Asked for every sixth tick of a full-screen run; the window's business.
    std::function<void()> onTakeFocus;

    // SaverView
    void SetLabelText(const std::string &text) override;
    ViewRect LabelRect() const override { return m_rect; }
    void MoveLabelTo(int x, int y) override;
    void SetLabelColor(std::int32_t color) override;
    void SetLabelFont(const FontObject &font) override;
    void SetBackgroundColor(std::int32_t color) override;
    ViewSize InnerSize() const override;
    void ClearSurface() override;
    void TakeFocus() override
    {
        if (onTakeFocus)
            onTakeFocus();
    }

private:
    void MakeFont();
    // Sizes the label to its text, keeping its right edge.
    void Resize();
    void Invalidate(const ViewRect &rect) const;

    HWND m_surface = nullptr;
    FontObject m_font;
    HFONT m_hfont = nullptr;
    int m_dpi = 96;
    double m_unscaledFontSize = 0.0;
    std::wstring m_text;
    ViewRect m_rect;
    std::int32_t m_color = 0;
    std::int32_t m_background = 0;
};
