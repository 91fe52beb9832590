#pragma once

#include <d2d1.h>

#include <array>

namespace quorl::ui {

// Six opaque shades of one colour, ordered from the darkest (0) to the lightest (5). Each shade keeps the
// colour's hue and scales its saturation and value, clamped to 0..1.
std::array<D2D1_COLOR_F, 6> AccentShades(D2D1_COLOR_F colour);

// An opaque colour from a hue in degrees (0 up to 360) and a saturation and value of 0..1.
D2D1_COLOR_F HsvToRgb(float hue, float saturation, float value);

}  // namespace quorl::ui
