#pragma once

// A main window's renderer without a device, for the tests of its layouts.

#include <gtest/gtest.h>

#include "tests/ui/rect_checks.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"

namespace quorl::ui {

struct ExpectedRect {
    float left, top, right, bottom;
};

inline void ExpectRect(const D2D1_RECT_F& actual, const ExpectedRect& expected, const char* what) {
    EXPECT_NEAR(actual.left, expected.left, 0.01f) << what;
    EXPECT_NEAR(actual.top, expected.top, 0.01f) << what;
    EXPECT_NEAR(actual.right, expected.right, 0.01f) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 0.01f) << what;
}

class RendererGeometryTest : public ::testing::Test {
protected:
    PreviewCacheBundle services_;
    MainRenderer renderer_{services_};
};

}  // namespace quorl::ui
