#pragma once

// Small colour helpers shared by the control drawers: fixed colours written with 0..255 channels,
// alpha scaling and replacing, per-channel mixing and compositing over an opaque background.

#include <d2d1.h>

#include <algorithm>
#include <cstdint>

namespace quorl::ui::fluent::paint_colours {

inline D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}
// A 0x00RRGGBB value at alpha a.
inline D2D1_COLOR_F FromRgb(uint32_t rgb, float a = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, a};
}
inline D2D1_COLOR_F White(float a) { return {1, 1, 1, a}; }
inline D2D1_COLOR_F Black(float a) { return {0, 0, 0, a}; }
inline D2D1_COLOR_F ScaleAlpha(D2D1_COLOR_F c, float factor) {
    c.a *= factor;
    return c;
}
// The colour with its alpha replaced.
inline D2D1_COLOR_F WithAlpha(D2D1_COLOR_F c, float alpha) {
    c.a = alpha;
    return c;
}
inline float Luminance(const D2D1_COLOR_F& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
// a + (b - a) x k on every colour channel; opaque.
inline D2D1_COLOR_F Mix(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b, float k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, 1.0f};
}
// The colour composited over an opaque background, its alpha clamped to 0..1; opaque.
inline D2D1_COLOR_F Over(const D2D1_COLOR_F& colour, const D2D1_COLOR_F& background) {
    const float t = std::clamp(colour.a, 0.0f, 1.0f);
    return {t * colour.r + (1 - t) * background.r, t * colour.g + (1 - t) * background.g,
            t * colour.b + (1 - t) * background.b, 1.0f};
}
inline D2D1_RECT_F Inflate(const D2D1_RECT_F& r, float d) {
    return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}
inline bool IsEmptyRect(const D2D1_RECT_F& r) { return !(r.right > r.left) || !(r.bottom > r.top); }
inline bool HasArea(const D2D1_RECT_F& rect) { return rect.right - rect.left > 0 && rect.bottom - rect.top > 0; }

}  // namespace quorl::ui::fluent::paint_colours
