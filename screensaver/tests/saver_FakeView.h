#pragma once

#include "FontObject.h"
#include "SaverView.h"

#include <QStringList>

// A window of 1920x1080 whose label is 60 pixels wide per character and 150 high, and
// that keeps the label's right edge when the text changes, as the real one does.
class FakeView : public SaverView {
public:
    static constexpr int CharWidth = 60;

    void SetLabelText(const QString &text) override
    {
        const int right = label.x() + label.width();
        label.setWidth(static_cast<int>(text.size()) * CharWidth);
        label.moveLeft(right - label.width());
        this->text = text;
        texts << text;
    }
    QRect LabelRect() const override { return label; }
    void MoveLabelTo(int x, int y) override { label.moveTo(x, y); }
    void SetLabelColor(std::int32_t c) override { color = c; }
    void SetLabelFont(const FontObject &f) override { font = f; }
    void SetBackgroundColor(std::int32_t c) override { background = c; }
    QSize InnerSize() const override { return inner; }
    void ClearSurface() override { ++clears; }
    void TakeFocus() override { ++focusTaken; }

    QString text;
    QStringList texts;
    QRect label{1000, 100, 0, 150};
    QSize inner{1920, 1080};
    std::int32_t color = 0;
    std::int32_t background = -1;
    FontObject font;
    int clears = 0;
    int focusTaken = 0;
};
