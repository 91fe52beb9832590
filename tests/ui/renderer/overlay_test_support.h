#pragma once

// What the overlay tests share: colours as the 0xRRGGBB values read back from a frame, a colour laid
// over another, rectangles compared side by side, and the picture of the frame just drawn.

#include <d2d1.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/frame_colours.h"

namespace quorl::test {


inline D2D1_COLOR_F FromRgb(uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

// `colour` at `k` times its alpha over the opaque `under`.
inline uint32_t Over(const D2D1_COLOR_F& colour, float k, uint32_t under) {
    const D2D1_COLOR_F u = FromRgb(under);
    const float a = colour.a * k;
    return ToRgb({u.r + (colour.r - u.r) * a, u.g + (colour.g - u.g) * a, u.b + (colour.b - u.b) * a, 1.0f});
}

inline void ExpectRect(const D2D1_RECT_F& r, const D2D1_RECT_F& e, const std::string& what) {
    EXPECT_FLOAT_EQ(r.left, e.left) << what;
    EXPECT_FLOAT_EQ(r.top, e.top) << what;
    EXPECT_FLOAT_EQ(r.right, e.right) << what;
    EXPECT_FLOAT_EQ(r.bottom, e.bottom) << what;
}

// The frame just drawn, written as a PNG file and read back, with the pixels at the given points
// checked against those read from the frame itself. The file goes into a folder that is removed
// afterwards, or stays in the folder that QUORL_TEST_SHOT_DIR names.

inline void ExpectSavedPicture(RenderWindow& window, const std::wstring& name, const Pixels& drawn,
                               std::initializer_list<std::pair<int, int>> points) {
    std::unique_ptr<TempDir> scratch;
    std::wstring folder;
    if (const wchar_t* kept = _wgetenv(L"QUORL_TEST_SHOT_DIR"); kept && *kept) {
        folder = kept;
    } else {
        scratch = std::make_unique<TempDir>();
        folder = scratch->Path();
    }
    const std::wstring path = folder + L"\\" + name;
    ASSERT_TRUE(window.Compositor().SaveBackBufferPng(path));
    const Pixels saved = DecodePng(path);
    ASSERT_EQ(saved.width, drawn.width);
    ASSERT_EQ(saved.height, drawn.height);
    for (const auto& [x, y] : points) {
        EXPECT_TRUE(NearRgb(saved.At(x, y), Rgb(drawn.At(x, y)), 1)) << x << "," << y;
    }
}

}  // namespace quorl::test
