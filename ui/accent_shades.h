#pragma once

#include <d2d1.h>

#include <array>

namespace quorl::ui {

// Six opaque shades of one colour, ordered from the darkest (0) to the lightest (5). Each shade keeps the
// colour's hue and scales its saturation and value, clamped to 0..1.
std::array<D2D1_COLOR_F, 6> AccentShades(D2D1_COLOR_F colour);

}  // namespace quorl::ui
