#pragma once

// Comparing theme colours in the theme tests: exact to float rounding, with a readable failure.

#include "ui/graphics/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace quorl::ui::theme_test {

inline constexpr float kTolerance = 1e-5f;

inline D2D1_COLOR_F Hex(uint32_t rgb, float alpha) {
    return D2D1_COLOR_F{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

inline D2D1_COLOR_F Colour(float r, float g, float b, float a = 1) { return D2D1_COLOR_F{r, g, b, a}; }

inline std::string Describe(const D2D1_COLOR_F& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

inline ::testing::AssertionResult SameColour(const D2D1_COLOR_F& actual, const D2D1_COLOR_F& expected) {
    if (std::fabs(actual.r - expected.r) <= kTolerance && std::fabs(actual.g - expected.g) <= kTolerance &&
        std::fabs(actual.b - expected.b) <= kTolerance && std::fabs(actual.a - expected.a) <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected);
}

// A colour field of the theme by name, for tables of expected colours.
struct Field {
    const char* name;
    D2D1_COLOR_F Theme::*member;
};

}  // namespace quorl::ui::theme_test
