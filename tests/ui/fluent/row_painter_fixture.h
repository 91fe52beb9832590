#pragma once

// Shared by the row and card drawer tests: one real window with a compositor, a painter bound to it
// as a surface binds its own, and pixel measures over what a frame left.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "tests/support/render_harness.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui::fluent::row_test {

using test::Pixels;
using test::RenderWindow;

using quorl::test::kTestAccent;

inline D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1) {
    return D2D1_COLOR_F{r / 255.0f, g / 255.0f, b / 255.0f, a};
}

using quorl::test::ToRgb;

inline D2D1_COLOR_F Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& bottom) {
    return D2D1_COLOR_F{top.r * top.a + bottom.r * (1 - top.a), top.g * top.a + bottom.g * (1 - top.a),
                        top.b * top.a + bottom.b * (1 - top.a), 1};
}

inline int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
inline int Distance(uint32_t pixel, uint32_t rgb) {
    return std::max({std::abs(Channel(pixel, 16) - Channel(rgb, 16)), std::abs(Channel(pixel, 8) - Channel(rgb, 8)),
                     std::abs(Channel(pixel, 0) - Channel(rgb, 0))});
}

// Pixels in [x0, x1) x [y0, y1) that differ from the colour by more than the tolerance.
inline int InkIn(const Pixels& pixels, uint32_t backgroundRgb, float x0, float y0, float x1, float y1,
                 int tolerance = 40) {
    int count = 0;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(pixels.height, static_cast<int>(std::ceil(y1))); ++y) {
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(pixels.width, static_cast<int>(std::ceil(x1)));
             ++x) {
            if (Distance(pixels.At(x, y), backgroundRgb) > tolerance) ++count;
        }
    }
    return count;
}

// The smallest Distance to the colour of any pixel in [x0, x1) x [y0, y1): thin antialiased strokes
// cover few pixels fully, so the best one is compared.
inline int BestMatch(const Pixels& pixels, int x0, int y0, int x1, int y1, uint32_t rgb) {
    int best = 255;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) best = std::min(best, Distance(pixels.At(x, y), rgb));
    return best;
}

enum class Look { kLight, kDark, kHighContrast };

// One window serves every test of a suite: a new window on a new device costs about a second under
// Wine (the device and its first frame), and each test draws whole frames of its own anyway.
template <int Width, int Height>
class PainterFrameTest : public testing::Test {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<RenderWindow>(kWidth, kHeight);
    }
    static void TearDownTestSuite() {
        window_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(window_ && window_->Ready()) << "no compositor";
        ClearLayoutCaches();
    }
    void TearDown() override { ClearLayoutCaches(); }

    Theme ThemeFor(Look look) const {
        return look == Look::kHighContrast ? BuildHighContrastTheme() : BuildTheme(look == Look::kDark, kTestAccent);
    }

    // One frame over the theme's background, bound as a surface binds its painter.
    Pixels Frame(Look look, const std::function<void(Painter&)>& draw, float scale = 1.0f) {
        theme_ = ThemeFor(look);
        bool began = false;
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(theme_.background);
            painter_.Attach(&window_->Compositor());
            painter_.SetScale(scale);
            began = painter_.BeginFrame(theme_, look == Look::kHighContrast);
            if (began) draw(painter_);
        });
        EXPECT_TRUE(SUCCEEDED(hr));
        EXPECT_TRUE(began);
        return window_->ReadBack();
    }

    uint32_t BackgroundRgb() const { return ToRgb(theme_.background); }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<RenderWindow> window_;
    Painter painter_;
    Theme theme_{};
};

}  // namespace quorl::ui::fluent::row_test
