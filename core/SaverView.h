#pragma once

#include <cstdint>
#include <string>

struct FontObject;

// A place on the window, in its pixels.
struct ViewRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width - 1; }
    friend bool operator==(const ViewRect &, const ViewRect &) = default;
};

struct ViewSize {
    int width = 0;
    int height = 0;
};

// What the tick and display logic needs of the window: the temperature label and the
// surface behind it. Positions and sizes are in the window's pixels.
class SaverView {
public:
    virtual ~SaverView() = default;

    // The label sizes itself to the text (UTF-8) and keeps its right edge where it was.
    virtual void SetLabelText(const std::string &text) = 0;
    virtual ViewRect LabelRect() const = 0;
    virtual void MoveLabelTo(int x, int y) = 0;
    // Colour as 0x00BBGGRR.
    virtual void SetLabelColor(std::int32_t color) = 0;
    virtual void SetLabelFont(const FontObject &font) = 0;
    virtual void SetBackgroundColor(std::int32_t color) = 0;
    virtual ViewSize InnerSize() const = 0;
    // Repaints the background so that no trace of the label's old place stays.
    virtual void ClearSurface() = 0;
    virtual void TakeFocus() = 0;
};
