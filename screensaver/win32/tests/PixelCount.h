#pragma once

#include "GdiLabelView.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What the view paints, read back from a 32-bit bitmap of the surface's size: the
// figure checked in the process itself, whatever reaches the screen.
struct PaintedSurface {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top row first

    // What the view paints into an area of this size.
    PaintedSurface(const GdiLabelView &view, int width, int height) : width(width), height(height)
    {
        Capture([&](HDC dc) {
            const RECT all{0, 0, width, height};
            view.Paint(dc, all);
        });
    }

    // What a window of this process shows in its client area's top left corner.
    PaintedSurface(HWND window, int width, int height) : width(width), height(height)
    {
        Capture([&](HDC dc) {
            HDC screen = GetDC(window);
            BitBlt(dc, 0, 0, width, height, screen, 0, 0, SRCCOPY);
            ReleaseDC(window, screen);
        });
    }

    // Pixels near the colour 0x00BBGGRR (the smoothed edges give a little either way),
    // inside or outside the rectangle.
    int Count(std::int32_t bgr, const RECT &within, bool inside) const
    {
        const int r = bgr & 0xFF;
        const int g = (bgr >> 8) & 0xFF;
        const int b = (bgr >> 16) & 0xFF;
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
                const int pr = (p >> 16) & 0xFF;
                const int pg = (p >> 8) & 0xFF;
                const int pb = p & 0xFF;
                const POINT point{x, y};
                if (Near(pr, r) && Near(pg, g) && Near(pb, b) && (PtInRect(&within, point) != FALSE) == inside)
                    ++count;
            }
        }
        return count;
    }

    // A binary PPM of the surface, to look at.
    void Save(const std::wstring &path) const
    {
        FILE *file = _wfopen(path.c_str(), L"wb");
        if (!file)
            return;
        std::fprintf(file, "P6\n%d %d\n255\n", width, height);
        for (const std::uint32_t p : pixels) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, file);
        }
        std::fclose(file);
    }

private:
    template <typename Draw> void Capture(Draw draw)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        draw(dc);
        GdiFlush();
        const auto *first = static_cast<const std::uint32_t *>(bits);
        pixels.assign(first, first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    static bool Near(int a, int b) { return a - b < 56 && b - a < 56; }
};
