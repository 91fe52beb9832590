#pragma once

// The pictures of the overlay tests: the frame just drawn, written as a PNG file and read back, with
// the pixels at the given points checked against those read from the frame itself. The file goes into
// a folder that is removed afterwards, or stays in the folder that QUORL_TEST_SHOT_DIR names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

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
