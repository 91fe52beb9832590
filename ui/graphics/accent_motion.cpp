/*
 * Runs the motion of a round colour picker and draws it with Direct2D. The setters store input;
 * SetAccent also aims the two ring springs and starts the palette fade. Advance then turns the
 * stored input into spring targets and steps everything by one tick, and its result tells the
 * caller whether another tick is needed. HitTest and Draw read the current values without changing
 * them, so what is hit follows what is shown. Swatch geometry is kept in design units around the
 * centre; Scale and Centre convert it. SetBounds has to come first, as hit testing and drawing
 * give up while size is 1 or less.
 */
#include "ui/graphics/accent_motion.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorl::ui {

namespace {

using Microsoft::WRL::ComPtr;

// Scale divides the width by this: a picker 280 wide has two DIPs per design unit.
constexpr float kDesignWidth = 140.0f;
// Both limits must hold before a spring snaps. Distance alone would stop an underdamped spring as
// it races through its target.
constexpr float kSnapDistance = 0.01f;
constexpr float kSnapSpeed = 2.0f;

// With unit mass the angular frequency is the square root of the stiffness, about 31.4 per second,
// and critical damping is twice that, 62.83. The dampings below are fractions of this value, so
// changing the stiffness alone changes every ratio.
constexpr float kRingStiffness = 986.96f;        // (10 pi)^2: 5 Hz
constexpr float kRingDampingRainbow = 62.83f;    // 20 pi: critical
constexpr float kRingDampingInner = 50.27f;      // 16 pi: ratio 0.8
constexpr float kRingDampingSingle = 12.566f;    // 4 pi: ratio 0.2, a visible overshoot
// Ring edges are factors of half the picker's width. The single-colour band spans 0.9 to 1.1, so
// it reaches a tenth of that half width beyond the bounds.
constexpr float kRingOuterRainbow = 1.0f;
constexpr float kRingInnerRainbow = 0.98f;
constexpr float kRingOuterSingle = 1.1f;
constexpr float kRingInnerSingle = 0.9f;

// Also the drawn radius at scale 1. Neighbouring swatches rest about 20 units apart, so their
// circles overlap and NearestSwatch has to choose between them.
constexpr float kSwatchHitRadius = 16.0f;
// Measured from the picker's centre, whereas the drift reach below is measured from each swatch.
constexpr float kPointerNear = 70.0f;
constexpr float kDriftReach = 80.0f;
constexpr float kDriftPush = 5.0f;
constexpr float kScalePressed = 1.2f;
constexpr float kScaleHovered = 1.5f;
constexpr float kRingHovered = 0.4f;
constexpr float kRingFadeSeconds = 0.13f;
constexpr float kPaletteSeconds = 0.2f;

// The order must match AccentSwatchPosition: the centre first, then six inner and twelve outer
// swatches.
constexpr uint32_t kSwatchColours[kAccentSwatchCount] = {
    0xFFFFFF, 0x5867C8, 0x527D70, 0x8861AA, 0x387F8C, 0xAF7E39, 0xAE6177, 0x4263A5, 0x6474C7, 0x8065AE,
    0xA46594, 0xB56570, 0xB67653, 0x9B833F, 0x738750, 0x4D8B73, 0x3D8C91, 0x477FA8, 0x69788F,
};

Spring MakeSpring(float value, float target, float stiffness, float damping) {
    return Spring{value, 0.0f, target, stiffness, damping};
}

D2D1_COLOR_F RgbColour(uint32_t rgb) {
    return D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                        1.0f};
}

D2D1_COLOR_F Lerp(const D2D1_COLOR_F& from, const D2D1_COLOR_F& to, float t) {
    return D2D1_COLOR_F{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                        from.a + (to.a - from.a) * t};
}

bool Step(Spring& spring, float dt) {
    return SpringStep(&spring.value, &spring.velocity, spring.target, spring.stiffness, spring.damping, dt);
}

// x is the distance from the target, not the spring's value.
bool AtRest(double x, double v) { return std::fabs(x) < kSnapDistance && std::fabs(v) < kSnapSpeed; }

}  // namespace

// Solves the motion of the offset from the target exactly, with one formula each for under-, over-
// and critically damped springs. A null pointer or unusable dt leaves the spring untouched; the
// other false results leave it resting at its target, or at 0 if the target is not finite.
bool SpringStep(float* value, float* velocity, float target, float stiffness, float damping, float dt) {
    if (!value || !velocity) return false;
    // Written as a negation so that a NaN step is refused too.
    if (!(dt > 0)) return false;
    if (!std::isfinite(*value) || !std::isfinite(*velocity) || !std::isfinite(target) || !std::isfinite(stiffness) ||
        !std::isfinite(damping)) {
        *value = std::isfinite(target) ? target : 0.0f;
        *velocity = 0;
        return false;
    }
    const double x = static_cast<double>(*value) - target;
    const double v = *velocity;
    if (AtRest(x, v)) {
        *value = target;
        *velocity = 0;
        return false;
    }
    const double t = dt;
    // The floor keeps omega at 0.01 or more, so zero or negative stiffness cannot lead to a
    // division by zero.
    const double omega = std::sqrt(std::max(static_cast<double>(stiffness), 0.0001));
    const double zeta = damping / (2.0 * omega);
    double x1 = 0;
    double v1 = 0;
    bool critical = true;
    // Ratios within 0.0001 of 1 go to the critical form, because the other two divide by a term
    // that vanishes there. The rainbow ring is such a case: 62.83 / (2 * 31.416) is about 0.99997.
    if (zeta < 0.9999) {
        const double wd = omega * std::sqrt(std::max(0.0, 1.0 - zeta * zeta));
        // The sine coefficient follows from the starting velocity: at t = 0 the derivative a * wd
        // - zeta * omega * x must equal v.
        const double a = (zeta * omega * x + v) / std::max(wd, 0.0001);
        const double e = std::exp(-zeta * omega * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        x1 = e * (x * c + a * s);
        v1 = e * (a * wd * c - x * wd * s) - zeta * omega * x1;
        critical = false;
    } else if (zeta > 1.0001) {
        // The swatch scale springs land here: stiffness 200 and damping 30 give a ratio of about
        // 1.06 and the roots -10 and -20.
        const double q = std::sqrt(std::max(0.0, zeta * zeta - 1.0));
        const double r1 = -omega * (zeta - q);
        const double r2 = -omega * (zeta + q);
        // Nearly equal or growing roots make the two-exponential form unstable; the critical form is the limit.
        if (!(std::fabs(r2 - r1) < 0.00001 || r1 > 0 || r2 > 0)) {
            // a and b solve a + b = x and a * r1 + b * r2 = v, the position and velocity at the
            // start of the step.
            const double b = (v - x * r1) / (r2 - r1);
            const double a = x - b;
            const double e1 = std::exp(r1 * t);
            const double e2 = std::exp(r2 * t);
            x1 = a * e1 + b * e2;
            v1 = a * r1 * e1 + b * r2 * e2;
            critical = false;
        }
    }
    // Still set when the ratio is near 1 or when the overdamped roots were rejected above.
    if (critical) {
        const double f = v + omega * x;
        const double e = std::exp(-omega * t);
        x1 = (x + f * t) * e;
        v1 = (f - (x + f * t) * omega) * e;
    }
    const float newValue = static_cast<float>(target + x1);
    const float newVelocity = static_cast<float>(v1);
    // Repeats the rest test on the result, so a spring lands exactly on its target. That last step
    // can change the value and still return false.
    if (!std::isfinite(newValue) || !std::isfinite(newVelocity) ||
        AtRest(static_cast<double>(newValue) - target, newVelocity)) {
        *value = target;
        *velocity = 0;
        return false;
    }
    *value = newValue;
    *velocity = newVelocity;
    return true;
}

// Index 1 lies to the right at (20, 0) and the others follow clockwise, 60 degrees apart on the
// inner ring and 30 on the outer. Index 8 is at 30 degrees on radius 40, about (34.6, 20).
D2D1_POINT_2F AccentSwatchPosition(int index) {
    if (index < 1) return D2D1_POINT_2F{0, 0};
    index = std::min(index, kAccentSwatchCount - 1);
    double radius = 20;
    double turn = (index - 1) / 6.0;
    if (index >= 7) {
        radius = 40;
        turn = (index - 7) / 12.0;
    }
    const double angle = turn * 2.0 * std::numbers::pi;
    return D2D1_POINT_2F{static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle))};
}

uint32_t AccentSwatchColor(int index) { return kSwatchColours[std::clamp(index, 0, kAccentSwatchCount - 1)]; }

// The hue wraps, so entry 12 equals entry 0 and Draw can blend each entry with the next without
// wrapping the index. Chroma is 0.72 and the offset 0.24, which makes entry 0 (0.96, 0.24, 0.24)
// and entry 1 (0.96, 0.6, 0.24).
D2D1_COLOR_F AccentPaletteColor(uint32_t index) {
    const double hue = std::fmod(30.0 * static_cast<double>(index), 360.0);
    const double saturation = 0.9;
    const double lightness = 0.6;
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    const double offset = lightness - chroma / 2.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue / 60.0)) {
        case 0: r = chroma; g = x; break;
        case 1: r = x; g = chroma; break;
        case 2: g = chroma; b = x; break;
        case 3: g = x; b = chroma; break;
        case 4: r = x; b = chroma; break;
        default: r = chroma; b = x; break;
    }
    return D2D1_COLOR_F{static_cast<float>(r + offset), static_cast<float>(g + offset), static_cast<float>(b + offset),
                        1.0f};
}

// Starts settled in the rainbow state: values equal targets and the three palettes agree, so
// nothing moves until input arrives. The swatch springs have damping ratios above 1 and so do not
// swing past their targets from rest.
MotionState::MotionState() {
    for (int i = 0; i < kAccentSwatchCount; ++i) {
        swatchOffsetX[i] = MakeSpring(0, 0, 100, 30);
        swatchOffsetY[i] = MakeSpring(0, 0, 100, 30);
        swatchScale[i] = MakeSpring(1, 1, 200, 30);
        swatchRing[i] = MakeSpring(0, 0, 200, 30);
    }
    ringOuter = MakeSpring(kRingOuterRainbow, kRingOuterRainbow, kRingStiffness, kRingDampingRainbow);
    ringInner = MakeSpring(kRingInnerRainbow, kRingInnerRainbow, kRingStiffness, kRingDampingInner);
    for (int i = 0; i < kAccentPaletteCount; ++i) {
        const D2D1_COLOR_F colour = AccentPaletteColor(static_cast<uint32_t>(i));
        paletteFrom[i] = colour;
        paletteTo[i] = colour;
        paletteCurrent[i] = colour;
    }
}

// The scale depends on the width alone; the height just shifts the centre.
void MotionState::SetBounds(const D2D1_RECT_F& rect) {
    bounds = rect;
    size = rect.right - rect.left;
}

// Takes the same coordinates as the bounds. The hover state and the drift change at the next
// Advance.
void MotionState::SetPointer(float x, float y, bool inside) {
    pointerX = x;
    pointerY = y;
    pointerInside = inside;
}

void MotionState::SetPressed(uint32_t index) {
    pressedSwatch = index < static_cast<uint32_t>(kAccentSwatchCount) ? static_cast<int>(index) : -1;
}

// The fallback of 1 lets callers divide by the result even before bounds are set.
float MotionState::Scale() const { return size > 1 ? size / kDesignWidth : 1.0f; }

D2D1_POINT_2F MotionState::Centre() const {
    return D2D1_POINT_2F{(bounds.left + bounds.right) / 2.0f, (bounds.top + bounds.bottom) / 2.0f};
}

// Takes design units relative to the centre and measures to the drifted positions, not the rest
// positions.
int MotionState::NearestSwatch(float px, float py) const {
    int nearest = -1;
    float nearestDistance = 0;
    for (int i = 0; i < kAccentSwatchCount; ++i) {
        const D2D1_POINT_2F rest = AccentSwatchPosition(i);
        const float dx = px - (rest.x + swatchOffsetX[i].value);
        const float dy = py - (rest.y + swatchOffsetY[i].value);
        const float distance = std::sqrt(dx * dx + dy * dy);
        // The reach grows with the swatch, from 16 units at rest to 24 when hovered. It decides
        // whether a swatch counts at all; the distance to its centre decides which one wins.
        const float reach = std::clamp(swatchScale[i].value, 0.85f, 1.5f) * kSwatchHitRadius;
        // Only a strictly nearer swatch replaces the one found, so the lower index wins a tie.
        if (distance <= reach && (nearest < 0 || distance < nearestDistance)) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// For bounds of 280 by 280 at the origin, the point (180, 140) becomes (20, 0), the rest position
// of swatch 1.
int MotionState::HitTest(float x, float y) const {
    if (!(size > 1)) return -1;
    const float s = Scale();
    const D2D1_POINT_2F c = Centre();
    return NearestSwatch((x - c.x) / s, (y - c.y) / s);
}

void MotionState::SetAccent(bool newRainbow, uint32_t rgb, bool immediate) {
    // Two rainbow requests count as the same whatever their rgb, which the rainbow ignores.
    const bool same = newRainbow == rainbow && (newRainbow || rgb == accentRgb);
    rainbow = newRainbow;
    accentRgb = rgb;
    // Leaves a running fade and the ring's motion undisturbed when the same accent is set again.
    // An immediate request goes on, so that it can finish them at once.
    if (same && !immediate) return;

    // The fade starts from the colours now shown, so a change in mid-fade does not jump. A single
    // colour fills all entries, which lets Draw use one path for both kinds.
    for (int i = 0; i < kAccentPaletteCount; ++i) {
        paletteFrom[i] = paletteCurrent[i];
        const D2D1_COLOR_F colour = rainbow ? AccentPaletteColor(static_cast<uint32_t>(i)) : RgbColour(rgb);
        paletteTo[i] = colour;
        if (immediate) paletteCurrent[i] = colour;
    }
    paletteProgress = immediate ? 1.0f : 0.0f;

    ringOuter.stiffness = kRingStiffness;
    // Only the outer edge changes its damping between the two modes; the inner edge keeps the
    // ratio of 0.8 from the constructor.
    if (rainbow) {
        ringOuter.damping = kRingDampingRainbow;
        ringOuter.target = kRingOuterRainbow;
        ringInner.target = kRingInnerRainbow;
        if (immediate) {
            ringOuter.value = kRingOuterRainbow;
            ringOuter.velocity = 0;
            ringInner.value = kRingInnerRainbow;
            ringInner.velocity = 0;
        }
    } else {
        ringOuter.damping = kRingDampingSingle;
        ringOuter.target = kRingOuterSingle;
        ringInner.target = kRingInnerSingle;
        // The kick below equals the snap speed, which AtRest compares with a strict less-than.
        // When one single colour replaces another on a settled ring, the target stays the same and
        // a smaller kick would be snapped away before the first step.
        if (immediate) {
            ringOuter.value = kRingOuterSingle;
            ringOuter.velocity = 0;
            ringInner.value = kRingInnerSingle;
            ringInner.velocity = 0;
        } else {
            // A kick outward makes the band overshoot on its way to the thicker shape.
            ringOuter.velocity = 2;
        }
    }
}

// The order matters: the pointer is converted first, then the hovered swatch is found, and the
// loop uses both to set the targets before it steps the springs.
bool MotionState::Advance(float dt) {
    // A stalled tick must not make the swatches jump; a non-finite step counts as the shortest one.
    dt = std::isfinite(dt) ? std::clamp(dt, 0.001f, 0.05f) : 0.001f;
    // Taken before the fade moves on, so the tick that completes the fade still reports motion.
    bool moving = paletteProgress < 1;

    if (paletteProgress < 1) {
        paletteProgress = std::min(1.0f, paletteProgress + dt / kPaletteSeconds);
        const float t = std::clamp(paletteProgress, 0.0f, 1.0f);
        // Cubic ease-out: halfway through the time, the colours have covered 0.875 of the way.
        const float e = std::clamp(1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t), 0.0f, 1.0f);
        for (int i = 0; i < kAccentPaletteCount; ++i) paletteCurrent[i] = Lerp(paletteFrom[i], paletteTo[i], e);
    }

    float px = 0;
    float py = 0;
    bool pointerNear = false;
    if (pointerInside) {
        const float s = Scale();
        const D2D1_POINT_2F c = Centre();
        px = (pointerX - c.x) / s;
        py = (pointerY - c.y) / s;
        pointerNear = std::sqrt(px * px + py * py) <= kPointerNear;
    }
    // Uses the swatch positions left by the previous tick, which are the ones last available to
    // Draw.
    hoveredSwatch = pointerInside ? NearestSwatch(px, py) : -1;

    // A constant rate that covers the full 0.4 in 0.13 s: a tick of 0.013 s moves the outline by
    // 0.04.
    const float ringStep = dt * kRingHovered / kRingFadeSeconds;
    for (int i = 0; i < kAccentSwatchCount; ++i) {
        const D2D1_POINT_2F rest = AccentSwatchPosition(i);
        float driftX = 0;
        float driftY = 0;
        if (pointerNear) {
            // Measured from the rest position. Using the drifted one would make the target depend
            // on the swatch's own motion.
            const float dx = rest.x - px;
            const float dy = rest.y - py;
            const float d = std::sqrt(dx * dx + dy * dy);
            // At a distance of 20 the push is (1 - 20 / 80) * 5 = 3.75 units. With the pointer
            // exactly on the rest position the angle is 0, so the swatch moves right by the full 5
            // and nothing is divided by zero.
            if (d < kDriftReach) {
                // Away from the pointer, harder the closer it is.
                const float push = (1.0f - d / kDriftReach) * kDriftPush;
                const float phi = std::atan2(dy, dx);
                driftX = push * std::cos(phi);
                driftY = push * std::sin(phi);
            }
        }
        // Without a pointer nearby the targets are zero, which brings the swatches home.
        swatchOffsetX[i].target = driftX;
        swatchOffsetY[i].target = driftY;
        moving |= Step(swatchOffsetX[i], dt);
        moving |= Step(swatchOffsetY[i], dt);

        Spring& scale = swatchScale[i];
        // Pressed takes precedence over hovered, so a hovered swatch shrinks from 1.5 to 1.2 while
        // it is held down.
        scale.target = i == pressedSwatch ? kScalePressed : i == hoveredSwatch ? kScaleHovered : 1.0f;
        const bool scaleMoving = Step(scale, dt);
        if (!std::isfinite(scale.value) || scale.value < 0.5f || scale.value > 1.8f) {
            scale.value = scale.target;
            scale.velocity = 0;
        } else {
            moving |= scaleMoving;
        }

        // The outline fades linearly instead of going through the spring solver.
        Spring& ring = swatchRing[i];
        ring.target = i == hoveredSwatch ? kRingHovered : 0.0f;
        // The exact comparison ends reliably because the last step assigns the target itself.
        // Adding a full step there could pass it and swing back and forth.
        if (ring.value != ring.target) {
            const float gap = ring.target - ring.value;
            ring.value = std::fabs(gap) <= ringStep ? ring.target : ring.value + std::copysign(ringStep, gap);
            moving = true;
        }
    }

    // Both results are stored first; calling Step inside the final expression would skip a spring
    // once an earlier operand was true.
    const bool outerMoving = Step(ringOuter, dt);
    const bool innerMoving = Step(ringInner, dt);
    return moving || outerMoving || innerMoving;
}

// Paints the hue ring first and the swatches over it, with one brush that is recoloured for each
// shape. Without a brush nothing is drawn; without the stroke style just the ring is left out.
void MotionState::Draw(ID2D1DeviceContext* target) const {
    if (!target || !(size > 1)) return;
    const float s = Scale();
    const D2D1_POINT_2F c = Centre();
    const float radius = size / 2.0f;
    const float largestSwatch = 0.42f * radius;

    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(target->CreateSolidColorBrush(D2D1_COLOR_F{1, 1, 1, 1}, &brush)) || !brush) return;

    // Direct2D resources work together only if they come from the same factory, so the target's
    // own is used.
    ComPtr<ID2D1Factory> factory;
    target->GetFactory(&factory);
    ComPtr<ID2D1StrokeStyle> roundCaps;
    if (factory) {
        const D2D1_STROKE_STYLE_PROPERTIES props{D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                 D2D1_LINE_JOIN_ROUND, 1.0f, D2D1_DASH_STYLE_SOLID, 0.0f};
        factory->CreateStrokeStyle(props, nullptr, 0, &roundCaps);
    }

    if (roundCaps) {
        const float outer = radius * std::clamp(ringOuter.value, 0.85f, 1.28f);
        // Keeps the edges at least 1.5 DIPs apart. At a width of 140 the settled rainbow ring has
        // edges at 70 and 68.5, and the minimum below widens the line from 1.5 to 1.8.
        const float inner = std::min(outer - 1.5f, radius * std::clamp(ringInner.value, 0.82f, 1.0f));
        const float middle = (outer + inner) / 2.0f;
        const float width = std::max(outer - inner, 1.8f);
        constexpr int kSegments = 128;
        constexpr double kSegmentDegrees = 360.0 / kSegments;
        auto pointAt = [&](double degrees) {
            // Angles run clockwise from the top of the ring.
            const double screen = (degrees - 90.0) * std::numbers::pi / 180.0;
            return D2D1_POINT_2F{c.x + static_cast<float>(middle * std::cos(screen)),
                                 c.y + static_cast<float>(middle * std::sin(screen))};
        };
        for (int w = 0; w < kSegments; ++w) {
            const double start = kSegmentDegrees * w;
            const double end = kSegmentDegrees * (w + 1);
            // Each segment takes the colour at its middle. The last one lies at about 358.6
            // degrees, giving j = 11 and f = 0.95, a blend of entries 11 and 12. Limiting j to 11
            // keeps j + 1 inside the palette.
            const double h = std::fmod((start + end) / 2.0, 360.0);
            const double k = h / 30.0;
            const int j = std::clamp(static_cast<int>(std::floor(k)), 0, 11);
            const float f = static_cast<float>(std::clamp(k - j, 0.0, 1.0));
            brush->SetColor(Lerp(paletteCurrent[j], paletteCurrent[j + 1], f));
            // Round caps close the seams between the straight segments.
            target->DrawLine(pointAt(start), pointAt(end), brush.Get(), width, roundCaps.Get());
        }
    }

    // Drawn from the last to the first, so the centre swatch ends up on top and lower indices
    // cover higher ones where they overlap.
    for (int i = kAccentSwatchCount - 1; i >= 0; --i) {
        const D2D1_POINT_2F rest = AccentSwatchPosition(i);
        const D2D1_POINT_2F centre{c.x + (rest.x + swatchOffsetX[i].value) * s,
                                   c.y + (rest.y + swatchOffsetY[i].value) * s};
        const float r = std::clamp(swatchScale[i].value, 0.75f, 1.6f) * kSwatchHitRadius * s;
        if (!std::isfinite(r) || r < 0.5f || !std::isfinite(centre.x) || !std::isfinite(centre.y)) continue;
        const float shown = std::min(largestSwatch, r);
        const D2D1_ELLIPSE circle{centre, shown, shown};
        brush->SetColor(RgbColour(AccentSwatchColor(i)));
        target->FillEllipse(circle, brush.Get());
        // The outline's value is used directly as the opacity of a white stroke.
        const float ring = std::clamp(swatchRing[i].value, 0.0f, 1.0f);
        if (ring > 0.01f) {
            brush->SetColor(D2D1_COLOR_F{1, 1, 1, ring});
            target->DrawEllipse(circle, brush.Get(), std::max(2.0f * s, 1.0f));
        }
    }
}

}  // namespace quorl::ui
