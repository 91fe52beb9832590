#pragma once

#include <d2d1.h>

#include <array>
#include <cstdint>

namespace quorl::ui {

// Six opaque shades of one colour, ordered from the darkest (0) to the lightest (5). Each shade keeps the
// colour's hue and scales its saturation and value, clamped to 0..1.
std::array<D2D1_COLOR_F, 6> AccentShades(D2D1_COLOR_F colour);

// An opaque colour from a hue in degrees (0 up to 360) and a saturation and value of 0..1, in single
// precision: the theme's shades are fractions and must not pass through 8-bit steps.
D2D1_COLOR_F HsvToRgb(float hue, float saturation, float value);

// The 8-bit form the colour picker edits: a hue in whole degrees (any value, taken modulo 360) and a
// saturation and value of 0..255 (clamped) to 0x00RRGGBB, each channel rounded half away from zero.
// Mixing int and float arguments is ambiguous on purpose, so a call always names its form.
uint32_t HsvToRgb(int32_t hue, int32_t saturation, int32_t value);

// 0x00RRGGBB (the top byte is ignored) to hue 0..359, saturation 0..255 and value 0..255. A grey has hue
// 0; the saturation is rounded in integer steps.
void RgbToHsv(uint32_t rgb, int32_t& hue, int32_t& saturation, int32_t& value);

}  // namespace quorl::ui
