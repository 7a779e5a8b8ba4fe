#pragma once

#include "FontObject.h"
#include "SaverView.h"

#include <string>
#include <vector>

// A window of 1920x1080 whose label is 60 pixels wide per character and 150 high, and
// that keeps the label's right edge when the text changes, as the real one does.
class FakeView : public SaverView {
public:
    static constexpr int kCharWidth = 60;

    void SetLabelText(const std::string &text) override
    {
        const int right = label.left + label.width;
        int characters = 0;
        for (const char byte : text)
            characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80; // UTF-8 lead bytes
        label.width = characters * kCharWidth;
        label.left = right - label.width;
        this->text = text;
        texts.push_back(text);
    }
    ViewRect LabelRect() const override { return label; }
    void MoveLabelTo(int x, int y) override
    {
        label.left = x;
        label.top = y;
    }
    void SetLabelColor(std::int32_t c) override { color = c; }
    void SetLabelFont(const FontObject &f) override { font = f; }
    void SetBackgroundColor(std::int32_t c) override { background = c; }
    ViewSize InnerSize() const override { return inner; }
    void ClearSurface() override { ++clears; }
    void TakeFocus() override { ++focusTaken; }

    std::string text;
    std::vector<std::string> texts;
    ViewRect label{1000, 100, 0, 150};
    ViewSize inner{1920, 1080};
    std::int32_t color = 0;
    std::int32_t background = -1;
    FontObject font;
    int clears = 0;
    int focusTaken = 0;
};
