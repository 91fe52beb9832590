#pragma once

#include <d2d1.h>
#include <d2d1_1.h>

#include <cstdint>

namespace quorl::ui {

// One damped spring of unit mass. Value and target share a unit; stiffness is per second squared and
// damping per second.
struct Spring {
    float value = 0;
    float velocity = 0;
    float target = 0;
    float stiffness = 0;
    float damping = 0;
};

inline constexpr int kAccentSwatchCount = 19;
inline constexpr int kAccentPaletteCount = 13;

// Advances one spring by dt seconds in closed form, so large steps stay stable. Snaps to the target when
// within 0.01 of it and slower than 2 units per second. Returns true while the spring is still moving.
bool SpringStep(float* value, float* velocity, float target, float stiffness, float damping, float dt);

// Rest position of a swatch of the picker in design units relative to its centre (x right, y down).
// Indices below 1 are the centre swatch; indices past the outer ring are clamped to its last swatch.
D2D1_POINT_2F AccentSwatchPosition(int index);

// Colour of a swatch as 0xRRGGBB; swatch 0 (white) stands for the automatic accent.
uint32_t AccentSwatchColor(int index);

// Entry of the rainbow palette of the hue ring: hue 30 * index degrees, HSL saturation 0.9, lightness 0.6.
D2D1_COLOR_F AccentPaletteColor(uint32_t index);

// Animation state of the accent colour picker: 19 round swatches (centre, inner ring of six, outer ring of
// twelve) inside a hue ring. The swatches drift away from the pointer and grow when hovered or pressed; the
// ring changes thickness with a springy motion when the accent switches between the rainbow palette and a
// single colour, and its colours cross-fade over 0.2 s. UI thread only.
struct MotionState {
    MotionState();

    void SetBounds(const D2D1_RECT_F& rect);
    void SetPointer(float x, float y, bool inside);
    // Any index past the last swatch (the all-ones value included) clears the pressed swatch.
    void SetPressed(uint32_t index);
    // The swatch under the point, or -1.
    int HitTest(float x, float y) const;
    void SetAccent(bool rainbow, uint32_t rgb, bool immediate);
    // Moves every animation on by dt seconds (clamped to 0.001..0.05); true while anything still moves.
    bool Advance(float dt);
    // Draws the picker into the target's current frame.
    void Draw(ID2D1DeviceContext* target) const;

    D2D1_RECT_F bounds{0, 0, 0, 0};
    float size = 0;
    float pointerX = 0;
    float pointerY = 0;
    bool pointerInside = false;
    int hoveredSwatch = -1;
    int pressedSwatch = -1;
    bool rainbow = true;
    uint32_t accentRgb = 0;
    Spring swatchOffsetX[kAccentSwatchCount];
    Spring swatchOffsetY[kAccentSwatchCount];
    Spring swatchScale[kAccentSwatchCount];
    Spring swatchRing[kAccentSwatchCount];
    Spring ringOuter;
    Spring ringInner;
    D2D1_COLOR_F paletteFrom[kAccentPaletteCount];
    D2D1_COLOR_F paletteTo[kAccentPaletteCount];
    D2D1_COLOR_F paletteCurrent[kAccentPaletteCount];
    float paletteProgress = 1;

private:
    // DIPs per design unit; the picker is 140 design units across.
    float Scale() const;
    D2D1_POINT_2F Centre() const;
    int NearestSwatch(float px, float py) const;
};

}  // namespace quorl::ui
