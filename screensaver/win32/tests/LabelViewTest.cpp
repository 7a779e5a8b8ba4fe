// The label as GDI draws it: it sizes itself to its text and keeps its right edge, its
// points are drawn at the dpi it is given, and it paints in its colour, in the byte order
// the settings keep colours in, only inside its own place, on a window as in a bitmap.
#include "FontObject.h"
#include "GdiLabelView.h"
#include "MessagePump.h"
#include "PixelCount.h"

#include <gtest/gtest.h>

namespace {

RECT ToRect(const ViewRect &r) { return {r.left, r.top, r.left + r.width, r.top + r.height}; }

TEST(GdiLabelView, SizesToItsTextAndKeepsItsRightEdge)
{
    GdiLabelView view{FontObject{}};
    view.SetDpi(96);
    view.MoveLabelTo(900, 40);
    view.SetLabelText("+2.3 ");
    const ViewRect shortText = view.LabelRect();
    view.SetLabelText("-34.6 °C ");
    const ViewRect longText = view.LabelRect();

    EXPECT_GT(shortText.width, 0);
    EXPECT_GT(longText.width, shortText.width);
    EXPECT_EQ(longText.Right(), shortText.Right());
    EXPECT_EQ(longText.top, 40);
    EXPECT_EQ(view.Text(), L"-34.6 °C ");
    // The figure's line, not a guess: 120 points at 96 dpi are 160 pixels of character.
    EXPECT_GE(longText.height, 160);
}

TEST(GdiLabelView, DrawsItsPointsAtTheDpiInItsColourOnlyInItsPlace)
{
    const std::int32_t red = 0x0000FF;  // 0x00BBGGRR
    const std::int32_t blue = 0xFF0000; // the background
    int counts[2] = {};
    const int dpis[2] = {96, 144};
    for (int i = 0; i < 2; ++i) {
        GdiLabelView view{FontObject{}};
        view.SetDpi(dpis[i]);
        view.SetLabelColor(red);
        view.SetBackgroundColor(blue);
        view.SetLabelText("-34.6 ");
        view.MoveLabelTo(20, 10);
        EXPECT_EQ(view.FontPixelHeight(), 120 * dpis[i] / 72) << dpis[i] << " dpi";

        const PaintedSurface surface(view, 1400, 600);
        const RECT label = ToRect(view.LabelRect());
        counts[i] = surface.Count(red, label, true);
        EXPECT_GT(counts[i], 1000) << dpis[i] << " dpi";
        EXPECT_EQ(surface.Count(red, label, false), 0) << dpis[i] << " dpi";
        // The background fills the rest.
        EXPECT_GT(surface.Count(blue, label, false), 1400 * 600 / 2);
    }
    // One and a half times the points in each direction: about 2.25 times the ink.
    const double ratio = static_cast<double>(counts[1]) / counts[0];
    EXPECT_GT(ratio, 1.8);
    EXPECT_LT(ratio, 2.8);
}

LRESULT CALLBACK PaintsItsView(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *view = reinterpret_cast<GdiLabelView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && view) {
        view->PaintWindow();
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window of this process that the view paints, as the saver's own window does.
struct ViewWindow {
    HWND window = nullptr;

    explicit ViewWindow(GdiLabelView &view)
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &PaintsItsView;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LabelViewPaintTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
        view.Attach(window);
    }
    ~ViewWindow() { DestroyWindow(window); }
    ViewWindow(const ViewWindow &) = delete;
    ViewWindow &operator=(const ViewWindow &) = delete;

    bool NeedsPaint() const { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }
};

// The window is painted in two ways at once: the figure's place composed off screen, the
// rest filled straight. Neither may leave a trace of the other, when it moves either.
TEST(GdiLabelView, PaintsItsWindowWithTheFigureOnlyWhereItStands)
{
    const std::int32_t red = 0x0000FF;
    const std::int32_t blue = 0xFF0000;
    GdiLabelView view{FontObject{}};
    const ViewWindow shown(view);
    ASSERT_NE(shown.window, nullptr);
    view.SetDpi(96);
    view.SetLabelColor(red);
    view.SetBackgroundColor(blue);
    view.SetLabelText("-34.6 ");
    const POINT places[2] = {{20, 10}, {420, 180}};
    for (const POINT place : places) {
        view.MoveLabelTo(place.x, place.y);
        UpdateWindow(shown.window);
        PumpFor(100);
        const PaintedSurface surface(shown.window, 900, 400);
        const RECT label = ToRect(view.LabelRect());
        EXPECT_GT(surface.Count(red, label, true), 1000) << place.x;
        EXPECT_EQ(surface.Count(red, label, false), 0) << place.x;
        EXPECT_GT(surface.Count(blue, label, false), 900 * 400 / 2) << place.x;
    }
}

// Every reply shows its figure again, mostly unchanged: a full-screen saver that repainted
// for each would spend its idle time drawing the same pixels.
TEST(GdiLabelView, ShowingTheSameFigureAgainPaintsNothing)
{
    GdiLabelView view{FontObject{}};
    const ViewWindow shown(view);
    ASSERT_NE(shown.window, nullptr);
    view.SetLabelColor(0x00FF00);
    view.SetLabelText("-3.5 ");
    view.MoveLabelTo(40, 40);
    // The window's own first exposure may come a little later; let it and its paint pass.
    PumpFor(200);
    UpdateWindow(shown.window);
    ASSERT_FALSE(shown.NeedsPaint());

    view.SetLabelText("-3.5 ");
    view.SetLabelColor(0x00FF00);
    view.ClearSurface();
    EXPECT_FALSE(shown.NeedsPaint());

    view.SetLabelText("-3.6 ");
    EXPECT_TRUE(shown.NeedsPaint());
    UpdateWindow(shown.window);
    view.SetLabelColor(0x0000FF);
    EXPECT_TRUE(shown.NeedsPaint());
}

} // namespace
