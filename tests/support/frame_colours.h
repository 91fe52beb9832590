#pragma once

// What the tests that draw frames share: the accent colour they draw with, colours as 0xRRGGBB,
// and the switches they hand the renderer for whether animations run.

#include <windows.h>
#include <d2d1_1.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorl::test {

// The accent of Windows' default theme, which the drawing tests set so that their pictures do not
// depend on the machine's colours.
inline constexpr D2D1_COLOR_F kTestAccent{0.0f, 120 / 255.0f, 212 / 255.0f, 1.0f};

// A colour as 0xRRGGBB, each channel rounded as the back buffer stores it.
inline uint32_t ToRgb(const D2D1_COLOR_F& c) {
    const auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

inline bool AnimationsOn() { return true; }
inline bool AnimationsOff() { return false; }

}  // namespace quorl::test
