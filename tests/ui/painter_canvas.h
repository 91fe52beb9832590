#pragma once

// A real window whose compositor a painter draws one frame into, with the frame read back, for the
// tests of the control drawers. One window serves a whole test program; every frame starts cleared
// to the theme's background.

#include "tests/support/render_harness.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace quorl::ui::fluent::paint_test {

using quorl::test::kTestAccent;

using quorl::test::ToRgb;

inline D2D1_COLOR_F FromRgb(uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

// The colour composited over an opaque background, as it lands in the back buffer.
inline uint32_t OverRgb(const D2D1_COLOR_F& colour, const D2D1_COLOR_F& background) {
    const float a = std::clamp(colour.a, 0.0f, 1.0f);
    return ToRgb({colour.r * a + background.r * (1 - a), colour.g * a + background.g * (1 - a),
                  colour.b * a + background.b * (1 - a), 1});
}

inline int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return most;
}

// Pixels inside [left, right) x [top, bottom) (or outside it) that differ from `rgb` by more than the
// tolerance in some channel.
inline int CountDiffering(const test::Pixels& p, uint32_t rgb, int left, int top, int right, int bottom,
                          bool inside, int tolerance = 8) {
    int count = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const bool in = x >= left && x < right && y >= top && y < bottom;
            if (in != inside) continue;
            if (ChannelDistance(test::Rgb(p.At(x, y)), rgb) > tolerance) ++count;
        }
    }
    return count;
}

// The columns spanned by pixels that differ from the background: [first, last], or (-1, -1).
inline std::pair<int, int> InkColumns(const test::Pixels& p, uint32_t background, int tolerance = 8) {
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x) {
        for (int y = 0; y < p.height; ++y) {
            if (ChannelDistance(test::Rgb(p.At(x, y)), background) > tolerance) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Pixels in the rectangle that differ from `rgb` by more than the tolerance.
inline int Ink(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t rgb, int tolerance = 24) {
    int count = 0;
    for (int y = static_cast<int>(std::ceil(r.top)); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(std::ceil(r.left)); x < static_cast<int>(r.right); ++x) {
            if (ChannelDistance(test::Rgb(p.At(x, y)), rgb) > tolerance) ++count;
        }
    }
    return count;
}

// The largest difference from `rgb` of any pixel in the rectangle.
inline int Contrast(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t rgb) {
    int most = 0;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            most = std::max(most, ChannelDistance(test::Rgb(p.At(x, y)), rgb));
        }
    }
    return most;
}

// Pixels within the tolerance of `rgb`.
inline int Matching(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t rgb, int tolerance = 10) {
    const int all = static_cast<int>((r.right - r.left) * (r.bottom - r.top));
    return all - Ink(p, r, rgb, tolerance);
}

// The first and last column in the rectangle holding a pixel that differs from `rgb`.
inline std::pair<int, int> InkSpan(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t rgb, int tolerance = 24) {
    int first = -1;
    int last = -1;
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
            if (ChannelDistance(test::Rgb(p.At(x, y)), rgb) > tolerance) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

class PainterCanvas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kWidth, kHeight);
    }
    static void TearDownTestSuite() {
        window_.reset();
        com_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(window_ && window_->Ready()) << (window_ ? window_->Compositor().lastError : std::wstring());
    }

    // One frame: cleared to the theme's background, the painter attached, scaled and begun (unless
    // `attach` is false), then `draw`.
    test::Pixels Paint(const Theme& theme, bool highContrast, float scale, const std::function<void(Painter&)>& draw,
                       bool attach = true) {
        Painter painter;
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(theme.background);
            if (attach) {
                painter.Attach(&window_->Compositor());
                painter.SetScale(scale);
                EXPECT_TRUE(painter.BeginFrame(theme, highContrast));
            }
            draw(painter);
        });
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    }

    static constexpr int kWidth = 360;
    static constexpr int kHeight = 160;
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
};

}  // namespace quorl::ui::fluent::paint_test
