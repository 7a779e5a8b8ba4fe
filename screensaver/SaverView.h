#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

struct FontObject;

// What the tick and display logic needs of the window: the temperature label and the
// surface behind it. Positions and sizes are in the window's pixels.
class SaverView {
public:
    virtual ~SaverView() = default;

    // The label sizes itself to the text and keeps its right edge where it was.
    virtual void SetLabelText(const QString &text) = 0;
    virtual QRect LabelRect() const = 0;
    virtual void MoveLabelTo(int x, int y) = 0;
    // Colour as 0x00BBGGRR.
    virtual void SetLabelColor(std::int32_t color) = 0;
    virtual void SetLabelFont(const FontObject &font) = 0;
    virtual void SetBackgroundColor(std::int32_t color) = 0;
    virtual QSize InnerSize() const = 0;
    // Repaints the background so that no trace of the label's old place stays.
    virtual void ClearSurface() = 0;
    virtual void TakeFocus() = 0;
};
