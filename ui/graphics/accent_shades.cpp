/*
 * Converts colours between RGB and hue, saturation and value, and derives lighter and darker
 * shades of an accent. There are two separate paths without shared state: a floating-point one, in
 * which AccentShades splits a colour, scales it and rebuilds it without rounding to 8 bits, and an
 * integer one for packed colours. Both use the same scheme of six hue sectors of 60 degrees.
 */
#include "ui/graphics/accent_shades.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {

namespace {

struct Hsv {
    float h = 0;  // degrees, 0..360
    float s = 0;
    float v = 0;
};

// The largest channel selects the third of the hue circle, and the difference of the other two
// gives the place within it: (0.5, 0, 1) yields 60 * (0.5 + 4) = 270. Greys keep hue 0, and black
// gets saturation 0 instead of a division by zero.
Hsv ToHsv(float r, float g, float b) {
    Hsv out;
    const float largest = std::max({r, g, b});
    const float smallest = std::min({r, g, b});
    const float range = largest - smallest;
    out.v = largest;
    out.s = largest > 0 ? range / largest : 0.0f;
    if (range > 0) {
        if (largest == r) {
            out.h = 60.0f * std::fmod((g - b) / range, 6.0f);
        } else if (largest == g) {
            out.h = 60.0f * ((b - r) / range + 2.0f);
        } else {
            out.h = 60.0f * ((r - g) / range + 4.0f);
        }
        // fmod keeps the sign, so a red with more blue than green comes out negative: (1, 0, 0.5)
        // gives -30, which becomes 330.
        if (out.h < 0) out.h += 360.0f;
    }
    return out;
}

// Expects a hue that is not negative and does not clamp saturation or value. A hue of 360 wraps to
// sector 0 and gives red again.
D2D1_COLOR_F FromHsv(const Hsv& in) {
    const float c = in.v * in.s;
    // A colour with non-finite channels has no meaningful hue; it must still convert without undefined casts.
    const float sector = std::isfinite(in.h) ? in.h / 60.0f : 0.0f;
    const float x = c * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
    const float m = in.v - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(sector) % 6) {
        case 0: r = c; g = x; break;
        case 1: r = x; g = c; break;
        case 2: g = c; b = x; break;
        case 3: g = x; b = c; break;
        case 4: r = x; b = c; break;
        default: r = c; b = x; break;
    }
    return D2D1_COLOR_F{r + m, g + m, b + m, 1.0f};
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

D2D1_COLOR_F HsvToRgb(float hue, float saturation, float value) { return FromHsv(Hsv{hue, saturation, value}); }

uint32_t HsvToRgb(int32_t hue, int32_t saturation, int32_t value) {
    // The remainder of a negative number is negative in C++, so it is shifted and reduced again:
    // -30 becomes 330. Reducing first also keeps the addition from overflowing.
    const int32_t h = ((hue % 360) + 360) % 360;
    const double s = std::clamp(saturation, 0, 255);
    const double v = std::clamp(value, 0, 255);
    const double chroma = v * s / 255.0;
    const double sector = h / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
    const double m = v - chroma;
    double r = 0, g = 0, b = 0;
    if (sector < 1) {
        r = chroma; g = x;
    } else if (sector < 2) {
        r = x; g = chroma;
    } else if (sector < 3) {
        g = chroma; b = x;
    } else if (sector < 4) {
        g = x; b = chroma;
    } else if (sector < 5) {
        r = x; b = chroma;
    } else {
        r = chroma; b = x;
    }
    // Rounding happens once, at the very end: hue 30 at full saturation and value has a green of
    // 127.5, which becomes 128, so the result is 0xFF8000.
    const auto channel = [m](double c) {
        return static_cast<uint32_t>(std::clamp<long>(std::lround(c + m), 0, 255));
    };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void RgbToHsv(uint32_t rgb, int32_t& hue, int32_t& saturation, int32_t& value) {
    const int32_t r = static_cast<int32_t>((rgb >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((rgb >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(rgb & 0xFF);
    const int32_t largest = std::max({r, g, b});
    const int32_t smallest = std::min({r, g, b});
    value = largest;
    // Adding half the divisor rounds to the nearest step: (200, 100, 100) gives (25500 + 100) /
    // 200 = 128.
    saturation = largest == 0 ? 0 : ((largest - smallest) * 255 + largest / 2) / largest;
    // Must return here, as the hue formulas divide by the range.
    if (largest == smallest) {
        hue = 0;
        return;
    }
    const double range = largest - smallest;
    double degrees = 0;
    if (largest == r) {
        degrees = std::fmod((g - b) / range, 6.0);
    } else if (largest == g) {
        degrees = (b - r) / range + 2.0;
    } else {
        degrees = (r - g) / range + 4.0;
    }
    degrees *= 60.0;
    if (degrees < 0) degrees += 360.0;
    // Hues from 359.5 upwards round to 360 and are held at 359: (255, 0, 1) lies at about 359.8.
    hue = std::clamp(static_cast<int32_t>(std::lround(degrees)), 0, 359);
}

std::array<D2D1_COLOR_F, 6> AccentShades(D2D1_COLOR_F colour) {
    static constexpr float kSaturation[6] = {1.05f, 1.02f, 1.0f, 0.95f, 0.9f, 0.85f};
    static constexpr float kValue[6] = {0.55f, 0.7f, 0.85f, 1.12f, 1.25f, 1.4f};
    const Hsv base = ToHsv(colour.r, colour.g, colour.b);
    std::array<D2D1_COLOR_F, 6> shades{};
    // A value of 0.6 becomes 0.33 in the darkest shade and 0.84 in the lightest. Bright colours
    // reach the limit of 1 early, and from there the lighter shades differ by their falling
    // saturation alone. The input's alpha is ignored.
    for (size_t i = 0; i < shades.size(); ++i) {
        shades[i] = FromHsv(Hsv{base.h, Clamp01(base.s * kSaturation[i]), Clamp01(base.v * kValue[i])});
    }
    return shades;
}

}  // namespace quorl::ui
