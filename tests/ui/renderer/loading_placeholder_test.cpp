// The skeleton rows of a loading pane, drawn into a real window with the skeleton's clock set by the
// test: hidden for 150 ms, faded in over the next 200 ms, at most ten rows, fainter row by row, with
// a shimmer only while animations are on; and the folder glyph's two designs and their geometry.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/window/main_window.h"
#include "tests/ui/chrome_canvas.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr int kLoadingPlaceholderWidth = 480;
constexpr int kLoadingPlaceholderHeight = 480;
constexpr D2D1_RECT_F kPane{0, 0, 400, 460};
constexpr uint64_t kStart = 50000;

uint64_t g_now = kStart;
ULONGLONG WINAPI TestClock() { return g_now; }

bool g_animations = true;
bool Animations() { return g_animations; }

// The skeleton in red text on a page of green and blue without red, a dark page by its red. A pixel's
// green is 255 times one minus the alpha drawn on it: the text has no green, so that holds also where
// Wine blends a gradient's stops as if they were premultiplied (which saturates the red).
Theme DarkTheme() {
    Theme theme = BuildTheme(true, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1.0f});
    theme.background = D2D1_COLOR_F{0, 1, 1, 1};
    theme.text = D2D1_COLOR_F{1, 0, 0, 1};
    return theme;
}

// The alpha drawn on a pixel, in 0..255 steps.
int Alpha(uint32_t pixel) { return 255 - static_cast<int>((pixel >> 8) & 0xFF); }
int Red(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }

// The centre line of skeleton row i of a pane at the top of the window, with rows 34 DIP high.
int RowY(int i) { return static_cast<int>(6 + (i + 0.5f) * 34); }

// A point of the second bar of a row, which the shimmer does not reach in the first 400 ms.
int SecondBarX() { return static_cast<int>(0.66f * (kPane.right - kPane.left)); }

class LoadingSkeletonTest : public chrome_test::ChromeCanvasTest<kLoadingPlaceholderWidth, kLoadingPlaceholderHeight> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        renderer_.SetRowHeightSetting(34, 100);
        renderer_.skeletonClock = &TestClock;
        renderer_.animationsQuery = &Animations;
        g_now = kStart;
        g_animations = true;
        theme_ = DarkTheme();
    }

    // One frame of the skeleton of slot 0 at `elapsed` ms after the first one.
    test::Pixels At(uint64_t elapsed, const D2D1_RECT_F& pane = kPane, int slot = 0) {
        g_now = kStart + elapsed;
        return Paint(theme_, theme_.background, [&] { renderer_.DrawLoadingSkeleton(slot, pane, theme_); });
    }

    static int Ink(const test::Pixels& p) {
        return p.Count([](uint32_t pixel) { return test::Rgb(pixel) != 0x00FFFFu; });
    }

    Theme theme_{};
};

TEST_F(LoadingSkeletonTest, NothingShowsBefore150MsAndTheRowsAreFullAt350Ms) {
    // The first frame starts the loading period.
    EXPECT_EQ(Ink(At(0)), 0);
    EXPECT_EQ(renderer_.loadingStartTicks[0], kStart);
    EXPECT_TRUE(renderer_.loadingPlaceholderDrawn);
    EXPECT_TRUE(renderer_.loadingPlaceholderMoving) << "frames keep coming while nothing shows yet";
    EXPECT_EQ(Ink(At(149)), 0);
    EXPECT_EQ(Ink(At(150)), 0) << "the fade starts from nothing";

    // The text colour at 0.08 at full strength on a dark theme; half of it half way through the fade.
    const struct {
        uint64_t elapsed;
        int alpha;
    } cases[] = {{250, 10}, {350, 20}, {390, 20}};
    for (const auto& c : cases) {
        const test::Pixels p = At(c.elapsed);
        EXPECT_NEAR(Alpha(p.At(SecondBarX(), RowY(0))), c.alpha, 2) << c.elapsed;
    }
    EXPECT_EQ(renderer_.loadingStartTicks[0], kStart) << "the period keeps its start";
}

TEST_F(LoadingSkeletonTest, TheShimmerSweepsOnlyWhileAnimationsAreOn) {
    // At 350 ms the shimmer's band is centred 20 DIP from the left: over the icon boxes, not the
    // second bars.
    test::Pixels p = At(0);
    p = At(350);
    const int box = Alpha(p.At(24, RowY(0)));
    const int bar = Alpha(p.At(SecondBarX(), RowY(0)));
    EXPECT_GT(box, bar + 8) << "the band's 0.07 lies over the box";
    EXPECT_EQ(Alpha(p.At(24, RowY(0) - 12)), 0) << "but only on the shapes";

    // Animations off when the loading began: full strength at once from 150 ms on, and no shimmer, even
    // when animations come on later in the same period.
    renderer_.loadingStartTicks[0] = 0;
    g_animations = false;
    At(0);
    g_animations = true;
    p = At(150);
    EXPECT_NEAR(Alpha(p.At(SecondBarX(), RowY(0))), 20, 2);
    EXPECT_NEAR(Alpha(p.At(24, RowY(0))), 20, 2) << "no band over the box";
    EXPECT_EQ(Ink(At(149)), 0) << "still nothing before 150 ms";
}

TEST_F(LoadingSkeletonTest, AtMostTenRowsEachFainterThanTheOneAbove) {
    g_animations = false;
    At(0);
    const test::Pixels p = At(400);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(Alpha(p.At(SecondBarX(), RowY(i))), 255 * 0.08f * (1 - 0.07f * i), 1.5f) << "row " << i;
    }
    // The pane has room for thirteen rows; the eleventh is not drawn.
    EXPECT_EQ(Alpha(p.At(SecondBarX(), RowY(10))), 0);
    EXPECT_EQ(Alpha(p.At(24, RowY(10))), 0);

    // Each row: the icon box from 16 to 32, the name bar to 44 + 0.8 of its share of the width, the
    // second bar from 0.6 to 0.72 of the width.
    const struct {
        int row;
        float nameEnd;
    } rows[] = {{0, 44 + 400 * 0.46f * 0.8f}, {3, 44 + 400 * 0.4f * 0.8f}, {7, 44 + 400 * 0.56f * 0.8f}};
    for (const auto& r : rows) {
        const int y = RowY(r.row);
        EXPECT_GT(Alpha(p.At(17, y)), 3) << r.row;
        EXPECT_EQ(Alpha(p.At(14, y)), 0) << r.row;
        EXPECT_EQ(Alpha(p.At(38, y)), 0) << r.row;
        EXPECT_GT(Alpha(p.At(static_cast<int>(r.nameEnd) - 3, y)), 3) << r.row;
        EXPECT_EQ(Alpha(p.At(static_cast<int>(r.nameEnd) + 2, y)), 0) << r.row;
        EXPECT_GT(Alpha(p.At(242, y)), 3) << r.row;
        EXPECT_EQ(Alpha(p.At(237, y)), 0) << r.row;
        EXPECT_EQ(Alpha(p.At(290, y)), 0) << r.row;
        // The bars are 10 DIP high, the box 16.
        EXPECT_GT(Alpha(p.At(SecondBarX(), y - 4)), 3) << r.row;
        EXPECT_EQ(Alpha(p.At(SecondBarX(), y - 7)), 0) << r.row;
        EXPECT_GT(Alpha(p.At(24, y - 7)), 3) << r.row;
    }
}

TEST_F(LoadingSkeletonTest, APaneShorterThanARowDrawsNoRow) {
    g_animations = false;
    At(0, D2D1_RECT_F{0, 0, 400, 33});
    EXPECT_EQ(Ink(At(400, D2D1_RECT_F{0, 0, 400, 33})), 0);
    // One row fits in 34 DIP.
    EXPECT_GT(Ink(At(400, D2D1_RECT_F{0, 0, 400, 34})), 100);
}

TEST_F(LoadingSkeletonTest, HighContrastAndSlotsBeyondTheEighthShowNothingAndAskForNoFrames) {
    g_animations = false;
    renderer_.highContrast = true;
    At(0);
    EXPECT_FALSE(renderer_.loadingPlaceholderMoving) << "nothing will ever show";
    renderer_.loadingPlaceholderDrawn = false;
    EXPECT_EQ(Ink(At(400)), 0);
    EXPECT_TRUE(renderer_.loadingPlaceholderDrawn);
    EXPECT_FALSE(renderer_.loadingPlaceholderMoving);
    renderer_.highContrast = false;

    renderer_.loadingPlaceholderDrawn = false;
    EXPECT_EQ(Ink(At(400, kPane, MainRenderer::kBodySlots)), 0);
    EXPECT_TRUE(renderer_.loadingPlaceholderDrawn);
    EXPECT_FALSE(renderer_.loadingPlaceholderMoving);
    EXPECT_EQ(Ink(At(800, kPane, -1)), 0);
}

TEST_F(LoadingSkeletonTest, OnlyASkeletonThatStillChangesAsksForFrames) {
    // Each frame starts with the flag clear, as DrawFrame leaves it; `moving` is what the frame then asks.
    const struct {
        const char* name;
        bool animations;
        uint64_t elapsed;
        bool moving;
    } cases[] = {
        {"animations off, still to appear", false, 0, true},
        {"animations off, just before it appears", false, 149, true},
        {"animations off, at full strength", false, 150, false},
        {"animations off, a pane that never finishes", false, 60000, false},
        {"animations on, still to appear", true, 0, true},
        {"animations on, fading in", true, 250, true},
        {"animations on, the shimmer sweeps", true, 60000, true},
    };
    for (const auto& c : cases) {
        renderer_.loadingStartTicks[0] = 0;
        g_animations = c.animations;
        At(0);
        renderer_.loadingPlaceholderMoving = false;
        const test::Pixels p = At(c.elapsed);
        EXPECT_EQ(renderer_.loadingPlaceholderMoving, c.moving) << c.name;
        EXPECT_EQ(RendererWantsFrame(renderer_, 1000), c.moving) << c.name;
        if (c.elapsed >= 350) {
            EXPECT_GT(Ink(p), 100) << c.name << ": the rows show";
        }
    }
}

TEST_F(LoadingSkeletonTest, TheWindowDrawsFramesWhileASkeletonChangesAndEveryFrameStartsWithout) {
    renderer_.loadingPlaceholderMoving = true;
    EXPECT_TRUE(RendererWantsFrame(renderer_, 1000));
    renderer_.loadingPlaceholderMoving = false;
    renderer_.loadingPlaceholderDrawn = true;
    EXPECT_FALSE(RendererWantsFrame(renderer_, 1000)) << "a skeleton that stands still asks for none";

    // A frame whose pane has its rows clears the flags; one whose pane still loads sets them again.
    WindowViewModel vm;
    vm.active_pane.is_real_folder = true;
    vm.active_pane.listing = std::make_shared<const std::vector<fs::DirEntry>>();
    renderer_.loadingPlaceholderDrawn = true;
    renderer_.loadingPlaceholderMoving = true;
    Paint(theme_, theme_.background, [&] { renderer_.DrawFrame(vm, D2D1_RECT_F{0, 0, kLoadingPlaceholderWidth, kLoadingPlaceholderHeight}, theme_); });
    EXPECT_FALSE(renderer_.loadingPlaceholderDrawn);
    EXPECT_FALSE(renderer_.loadingPlaceholderMoving);
    vm.active_pane.listing_pending = true;
    vm.active_pane.listing.reset();
    Paint(theme_, theme_.background, [&] { renderer_.DrawFrame(vm, D2D1_RECT_F{0, 0, kLoadingPlaceholderWidth, kLoadingPlaceholderHeight}, theme_); });
    EXPECT_TRUE(renderer_.loadingPlaceholderDrawn);
    EXPECT_TRUE(renderer_.loadingPlaceholderMoving) << "the new loading period's rows are still to appear";
}

// ---- The folder glyph ---------------------------------------------------------------------------------

class FolderGlyphTest : public chrome_test::ChromeCanvasTest<kLoadingPlaceholderWidth, kLoadingPlaceholderHeight> {
protected:
    void SetUp() override {
        ChromeCanvasTest::SetUp();
        theme_ = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1.0f});
    }
    test::Pixels Glyph(float x, float y, float size) {
        return Paint(theme_, D2D1::ColorF(1, 1, 1), [&] { renderer_.DrawFolderGlyph(x, y, size, theme_, 1.0f); });
    }
    Theme theme_{};
};

TEST_F(FolderGlyphTest, From47AndAHalfDipTheFineDesignDrawsItsHighlightLine) {
    const struct {
        const char* name;
        float scale;
        float size;
        bool fine;
    } cases[] = {
        {"48 DIP", 1.0f, 48.0f, true},
        {"47 DIP", 1.0f, 47.0f, false},
        {"48 DIP at 150 %", 1.5f, 72.0f, true},
        {"47.5 DIP at 150 %", 1.5f, 71.25f, true},
        {"47 DIP at 150 %", 1.5f, 70.5f, false},
    };
    for (const auto& c : cases) {
        renderer_.SetDpiScale(c.scale);
        const float x = 20.0f;
        const float y = 20.0f;
        const test::Pixels p = Glyph(x, y, c.size);
        // The line lies at unit 37.2 of 96 from unit 13 to 83, in a lighter shade than the front's
        // (163, 175, 195) of the light theme; the 24-unit design has only the front there.
        const int top = static_cast<int>(std::floor(y + c.size * 36.0f / 96.0f));
        const int bottom = static_cast<int>(std::ceil(y + c.size * 38.4f / 96.0f));
        int lightest = 0;
        for (int row = top; row <= bottom; ++row) {
            lightest = std::max(lightest, Red(p.At(static_cast<int>(x + c.size / 2), row)));
        }
        if (c.fine) {
            EXPECT_GT(lightest, 163 + 8) << c.name;
        } else {
            EXPECT_NEAR(lightest, 163, 2) << c.name;
        }
        // Both designs fill the front below the line.
        EXPECT_NEAR(Red(p.At(static_cast<int>(x + c.size / 2), static_cast<int>(y + c.size * 0.6f))), 163, 2) << c.name;
    }
}

TEST_F(FolderGlyphTest, TheFourShapesAreMadeOncePerDevice) {
    renderer_.SetDpiScale(1.0f);
    Glyph(10, 10, 24);
    ASSERT_TRUE(renderer_.folderGlyphs[0] && renderer_.folderGlyphs[1] && renderer_.folderGlyphs[2] &&
                renderer_.folderGlyphs[3]);
    // Back and front of the 24-unit design, then of the 96-unit one, in design units.
    const struct {
        const char* name;
        D2D1_RECT_F bounds;
        D2D1_POINT_2F inside;
        D2D1_POINT_2F outside;
    } shapes[] = {
        {"back 24", {2, 4, 22, 20}, {7, 5}, {14, 5}},
        {"front 24", {2, 8.6f, 22, 20}, {12, 15}, {7, 7}},
        {"back 96", {8, 16, 88, 80}, {25, 20}, {60, 20}},
        {"front 96", {8, 34, 88, 80}, {48, 60}, {25, 30}},
    };
    for (size_t i = 0; i < std::size(shapes); ++i) {
        const auto& shape = shapes[i];
        D2D1_RECT_F bounds{};
        ASSERT_TRUE(SUCCEEDED(renderer_.folderGlyphs[i]->GetBounds(nullptr, &bounds))) << shape.name;
        EXPECT_NEAR(bounds.left, shape.bounds.left, 0.05f) << shape.name;
        EXPECT_NEAR(bounds.top, shape.bounds.top, 0.05f) << shape.name;
        EXPECT_NEAR(bounds.right, shape.bounds.right, 0.05f) << shape.name;
        EXPECT_NEAR(bounds.bottom, shape.bounds.bottom, 0.05f) << shape.name;
        BOOL contains = FALSE;
        renderer_.folderGlyphs[i]->FillContainsPoint(shape.inside, nullptr, &contains);
        EXPECT_TRUE(contains) << shape.name;
        renderer_.folderGlyphs[i]->FillContainsPoint(shape.outside, nullptr, &contains);
        EXPECT_FALSE(contains) << shape.name;
    }

    // Drawn again on the same device, the glyph keeps its shapes; a new device makes them anew.
    const Microsoft::WRL::ComPtr<ID2D1PathGeometry> first = renderer_.folderGlyphs[2];
    Glyph(10, 10, 96);
    EXPECT_EQ(renderer_.folderGlyphs[2].Get(), first.Get());
    ++window_->Compositor().deviceGeneration;
    Glyph(10, 10, 96);
    ASSERT_TRUE(renderer_.folderGlyphs[2]);
    EXPECT_NE(renderer_.folderGlyphs[2].Get(), first.Get());
}

TEST_F(FolderGlyphTest, HighContrastOutlinesTheGlyphOneDevicePixelPerDip) {
    renderer_.SetDpiScale(2.0f);
    renderer_.highContrast = true;
    theme_.background = D2D1_COLOR_F{0.9f, 0.6f, 0.2f, 1.0f};
    // 96 px at scale 2: the 96-unit design one unit a pixel; the outline is 2 px wide.
    const test::Pixels p = Glyph(100, 100, 96);
    const int x = 148;
    int dark = 0;
    for (int y = 100 + 74; y < 100 + 86; ++y) dark += Red(p.At(x, y)) < 128;
    EXPECT_GE(dark, 2) << "the bottom edge";
    EXPECT_LE(dark, 3);
    EXPECT_TRUE(test::NearRgb(p.At(x, 100 + 60), 0xE69933, 2)) << "the front is filled with the background";
}

}  // namespace
}  // namespace quorl::ui
