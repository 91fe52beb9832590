/*
 * Checks the accent picker's motion from the bottom up: a single spring step against a numerical
 * reference, then swatch positions and colours, then MotionState, and last the pixels it draws.
 * The MotionState tests follow one path: SetBounds and SetPointer, SetPressed or SetAccent supply
 * input, Advance turns it into spring targets and moves the values, and the public fields are read
 * back. Lengths in design units are 1/140 of the picker's size, so a test first fixes the bounds
 * and converts with that ratio. Exact float comparisons after a settling run rely on SpringStep
 * landing on its target and not merely close to it.
 */
#include "ui/graphics/accent_motion.h"

#include "tests/ui/offscreen_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <numbers>

namespace quorl::ui {
namespace {

using quorl::test::OffscreenCanvas;

// ---------------------------------------------------------------------------------------------------------------
// SpringStep

// x'' = -k (x - target) - c x', integrated with many small Runge-Kutta steps as an independent reference.
void Reference(double& x, double& v, double target, double k, double c, double dt) {
    // With dt = 0.05 a substep is 2.5 microseconds, so the reference's own error is far below the
    // 2e-4 tolerance used by the caller. The arguments x and v are updated in place, which lets
    // the caller chain several steps.
    const int steps = 20000;
    const double h = dt / steps;
    auto acc = [&](double px, double pv) { return -k * (px - target) - c * pv; };
    for (int i = 0; i < steps; ++i) {
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        // The four slopes are weighted 1-2-2-1 over 6. They were computed from the old x and v and
        // stored as constants, so updating x first does not disturb the update of v.
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
}

// The regime depends on damping against the critical value 2 * sqrt(stiffness). For stiffness
// 986.96 that is about 62.83, so 12.566 is a ratio of 0.2 and 50.27 a ratio of 0.8; for stiffness
// 100 it is 20, so 30 is a ratio of 1.5.
TEST(SpringStep, FollowsTheDampedSpringInEveryRegime) {
    struct Case {
        const char* name;
        float value, velocity, target, stiffness, damping, dt;
        int steps;
    };
    // The last two cases sit just on either side of the critical damping of 20, where the two
    // roots of the spring equation almost coincide and a formula that divides by their difference
    // loses precision.
    const Case cases[] = {
        {"under-damped ring kick", 1.0f, 2.0f, 1.1f, 986.96f, 12.566f, 0.016f, 6},
        {"under-damped large step", 0.0f, 0.0f, 1.0f, 986.96f, 12.566f, 0.05f, 3},
        {"ratio 0.8", 0.98f, 0.0f, 0.9f, 986.96f, 50.27f, 0.016f, 4},
        {"critical", 1.0f, 0.0f, 1.1f, 986.96f, 62.83f, 0.016f, 5},
        {"critical with velocity", 0.0f, -3.0f, 2.0f, 986.96f, 62.83f, 0.05f, 2},
        {"over-damped offset", 0.0f, 0.0f, 5.0f, 100.0f, 30.0f, 0.016f, 10},
        {"over-damped large step", -3.0f, 4.0f, 0.0f, 100.0f, 30.0f, 0.05f, 4},
        {"swatch scale preset", 1.0f, 0.0f, 1.5f, 200.0f, 30.0f, 0.016f, 8},
        {"barely under critical", 0.0f, 0.0f, 1.0f, 100.0f, 19.9985f, 0.016f, 5},
        {"barely over critical", 0.0f, 0.0f, 1.0f, 100.0f, 20.0015f, 0.016f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float value = c.value;
        float velocity = c.velocity;
        double x = c.value;
        double v = c.velocity;
        // SpringStep gets its own previous output back while the reference advances separately in
        // double, so an error in one step carries on into the next and shows up there as well.
        for (int i = 0; i < c.steps; ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            Reference(x, v, c.target, c.stiffness, c.damping, c.dt);
            const bool moving = SpringStep(&value, &velocity, c.target, c.stiffness, c.damping, c.dt);
            // The step counts are short enough that no case comes to rest. A step that did would
            // put the value on the target, and the comparison with the reference curve below would
            // no longer mean anything, hence the assertion.
            ASSERT_TRUE(moving);
            // The tolerance is absolute near zero and relative for large values: at x = 5 it is
            // 2e-4 * 6 = 0.0012. Velocity gets ten times as much because its numbers run much
            // larger than the positions.
            EXPECT_NEAR(value, x, 2e-4 * (1 + std::fabs(x)));
            EXPECT_NEAR(velocity, v, 2e-3 * (1 + std::fabs(v)));
        }
    }
}

// Rest is judged on the state before the step as well as after it. An offset of 0.005 at 1.9 units
// per second would drift to about 0.029 within 16 ms, so it can only snap if the incoming state is
// tested. The last case starts at 0.011, outside the limit, and snaps because the critical spring
// brings it to about 0.006 during the 50 ms step. Both limits are strict, so exactly 0.01 or
// exactly 2 still moves.
TEST(SpringStep, SnapsWithinOneHundredthAndSlowerThanTwoUnitsPerSecond) {
    struct Case {
        const char* name;
        float offset;  // value - target
        float velocity;
        float stiffness, damping, dt;
        bool moving;
    };
    const Case cases[] = {
        {"0.005 away at 1.9 u/s snaps", 0.005f, 1.9f, 100, 30, 0.016f, false},
        {"0.005 away at -1.9 u/s snaps", 0.005f, -1.9f, 100, 30, 0.016f, false},
        {"0.0099 away at rest snaps", -0.0099f, 0.0f, 986.96f, 12.566f, 0.016f, false},
        {"exactly 0.01 away is not at rest", 0.01f, 0.5f, 100, 30, 0.016f, true},
        {"exactly 2 u/s is not at rest", 0.001f, 2.0f, 100, 30, 0.016f, true},
        {"0.005 away at 2.5 u/s keeps moving", 0.005f, 2.5f, 100, 30, 0.016f, true},
        {"0.02 away at rest keeps moving", 0.02f, 0.0f, 100, 30, 0.016f, true},
        {"reaches rest within the step", 0.011f, 0.0f, 986.96f, 62.83f, 0.05f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Target 0 keeps the offsets exact in float.
        const float target = 0.0f;
        float value = target + c.offset;
        float velocity = c.velocity;
        EXPECT_EQ(SpringStep(&value, &velocity, target, c.stiffness, c.damping, c.dt), c.moving);
        // A moving spring must be off its target and have speed. A resting one must equal the
        // target bit for bit with zero velocity, which is what lets later tests compare settled
        // values with EXPECT_EQ.
        if (c.moving) {
            EXPECT_NE(value, target);
            EXPECT_NE(velocity, 0.0f);
        } else {
            EXPECT_EQ(value, target);
            EXPECT_EQ(velocity, 0.0f);
        }
    }
}

// The table fixes the order of the checks. A step of zero or less returns first and leaves even a
// NaN value alone; after that a non-finite input puts the value on the target with zero velocity,
// and if the target itself is not finite the value becomes 0.
TEST(SpringStep, NonFiniteInputsAndEmptySteps) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float value, velocity, target, stiffness, damping, dt;
        float expectedValue, expectedVelocity;
    };
    const Case cases[] = {
        {"value not finite", nan, 1, 2, 100, 30, 0.016f, 2, 0},
        {"velocity not finite", 1, inf, 2, 100, 30, 0.016f, 2, 0},
        {"stiffness not finite", 1, 1, 2, nan, 30, 0.016f, 2, 0},
        {"damping not finite", 1, 1, 2, 100, -inf, 0.016f, 2, 0},
        {"target not finite", 1, 1, nan, 100, 30, 0.016f, 0, 0},
        {"zero step changes nothing", 1, 1, 2, 100, 30, 0.0f, 1, 1},
        {"negative step changes nothing", 1, 1, 2, 100, 30, -1.0f, 1, 1},
        {"zero step leaves even a bad value", nan, 1, 2, 100, 30, 0.0f, nan, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float value = c.value;
        float velocity = c.velocity;
        // The result is false in both groups. After an empty step it does not mean that the spring
        // is at its target: the value stays at 1 while the target is 2.
        EXPECT_FALSE(SpringStep(&value, &velocity, c.target, c.stiffness, c.damping, c.dt));
        // NaN compares unequal to itself, so the untouched NaN needs its own check.
        if (std::isnan(c.expectedValue)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.expectedValue);
        }
        EXPECT_EQ(velocity, c.expectedVelocity);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Swatches and palette

TEST(AccentSwatches, RestPositions) {
    // Positions are in design units with y pointing down. The inner ring has six swatches 60
    // degrees apart at radius 20, so index 2 lies at (20 cos 60, 20 sin 60) = (10, 17.32). The
    // outer ring has twelve, 30 degrees apart at radius 40: index 10 is three steps on, at 90
    // degrees, and index 18 is at 330 degrees, giving (34.64, -20).
    const float r3 = 10 * std::sqrt(3.0f);
    struct Case {
        const char* name;
        int index;
        float x, y;
    };
    const Case cases[] = {
        {"centre", 0, 0, 0},           {"below zero is the centre", -5, 0, 0},
        {"inner ring start", 1, 20, 0}, {"inner ring 60 degrees, toward +y", 2, 10, r3},
        {"inner ring opposite", 4, -20, 0}, {"inner ring last", 6, 10, -r3},
        {"outer ring start", 7, 40, 0},  {"outer ring a quarter on, +y", 10, 0, 40},
        {"outer ring opposite", 13, -40, 0}, {"outer ring top", 16, 0, -40},
        {"outer ring last", 18, 2 * r3, -20}, {"past the last is clamped", 25, 2 * r3, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_POINT_2F p = AccentSwatchPosition(c.index);
        EXPECT_NEAR(p.x, c.x, 1e-4);
        EXPECT_NEAR(p.y, c.y, 1e-4);
    }
}

TEST(AccentSwatches, Colours) {
    struct Case {
        int index;
        uint32_t rgb;
    };
    // Out-of-range indices are clamped as they are for positions: -1 gives the colour of swatch 0
    // and 99 that of swatch 18.
    const Case cases[] = {{0, 0xFFFFFF},  {1, 0x5867C8},  {2, 0x527D70},  {6, 0xAE6177}, {7, 0x4263A5},
                          {12, 0xB67653}, {17, 0x477FA8}, {18, 0x69788F}, {-1, 0xFFFFFF}, {99, 0x69788F}};
    for (const auto& c : cases) EXPECT_EQ(AccentSwatchColor(c.index), c.rgb) << "swatch " << c.index;
}

TEST(AccentPalette, RainbowOfHslColours) {
    struct Case {
        uint32_t index;
        float r, g, b;
    };
    // Chroma 0.72 over an offset of 0.24.
    const Case cases[] = {
        {0, 0.96f, 0.24f, 0.24f}, {1, 0.96f, 0.6f, 0.24f},  {2, 0.96f, 0.96f, 0.24f}, {3, 0.6f, 0.96f, 0.24f},
        {4, 0.24f, 0.96f, 0.24f}, {6, 0.24f, 0.96f, 0.96f}, {8, 0.24f, 0.24f, 0.96f}, {9, 0.6f, 0.24f, 0.96f},
        {10, 0.96f, 0.24f, 0.96f}, {11, 0.96f, 0.24f, 0.6f}, {12, 0.96f, 0.24f, 0.24f}, {24, 0.96f, 0.24f, 0.24f},
    };
    // Each entry is 30 degrees of hue further on. Entry 1 is hue 30, where green has climbed half
    // the chroma: 0.24 + 0.72 * 0.5 = 0.6. Twelve entries close the circle, so 12 and 24 give
    // entry 0 again.
    for (const auto& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.index));
        const D2D1_COLOR_F colour = AccentPaletteColor(c.index);
        EXPECT_NEAR(colour.r, c.r, 1e-5);
        EXPECT_NEAR(colour.g, c.g, 1e-5);
        EXPECT_NEAR(colour.b, c.b, 1e-5);
        EXPECT_EQ(colour.a, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// MotionState

void ExpectSpring(const Spring& s, float value, float velocity, float target, float stiffness, float damping) {
    // The five fields are checked together because a change of accent replaces targets and damping
    // along with the motion; a reset that forgot the velocity or the damping would otherwise pass
    // unnoticed.
    EXPECT_FLOAT_EQ(s.value, value);
    EXPECT_FLOAT_EQ(s.velocity, velocity);
    EXPECT_FLOAT_EQ(s.target, target);
    EXPECT_FLOAT_EQ(s.stiffness, stiffness);
    EXPECT_FLOAT_EQ(s.damping, damping);
}

// The tolerance is inclusive and covers alpha too. A NaN channel makes the comparison false, so it
// cannot pass as equal.
bool SameColour(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b, float tolerance = 1e-6f) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance && std::fabs(a.a - b.a) <= tolerance;
}

// Splits 0xRRGGBB into opaque float channels: 0x527D70 gives 82, 125 and 112 over 255, about
// 0.322, 0.490 and 0.439.
D2D1_COLOR_F Rgb(uint32_t rgb) {
    return D2D1_COLOR_F{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1};
}

// These defaults are the starting point the other tests count on: no bounds, no hover or press,
// the fade finished at progress 1, and the springs with their targets equal to their values, so
// that the first Advance has nothing to move.
TEST(MotionState, StartsAtRestWithTheRainbow) {
    const MotionState m;
    EXPECT_EQ(m.size, 0.0f);
    EXPECT_FALSE(m.pointerInside);
    EXPECT_EQ(m.hoveredSwatch, -1);
    EXPECT_EQ(m.pressedSwatch, -1);
    EXPECT_TRUE(m.rainbow);
    EXPECT_EQ(m.accentRgb, 0u);
    EXPECT_EQ(m.paletteProgress, 1.0f);
    for (int i = 0; i < kAccentSwatchCount; ++i) {
        SCOPED_TRACE("swatch " + std::to_string(i));
        ExpectSpring(m.swatchOffsetX[i], 0, 0, 0, 100, 30);
        ExpectSpring(m.swatchOffsetY[i], 0, 0, 0, 100, 30);
        ExpectSpring(m.swatchScale[i], 1, 0, 1, 200, 30);
        ExpectSpring(m.swatchRing[i], 0, 0, 0, 200, 30);
    }
    ExpectSpring(m.ringOuter, 1, 0, 1, 986.96f, 62.83f);
    ExpectSpring(m.ringInner, 0.98f, 0, 0.98f, 986.96f, 50.27f);
    for (int i = 0; i < kAccentPaletteCount; ++i) {
        const D2D1_COLOR_F rainbow = AccentPaletteColor(static_cast<uint32_t>(i));
        EXPECT_TRUE(SameColour(m.paletteFrom[i], rainbow));
        EXPECT_TRUE(SameColour(m.paletteTo[i], rainbow));
        EXPECT_TRUE(SameColour(m.paletteCurrent[i], rainbow));
    }
    // Nothing moves at rest.
    MotionState idle;
    EXPECT_FALSE(idle.Advance(0.016f));
}

TEST(MotionState, BoundsPointerAndPressed) {
    MotionState m;
    m.SetBounds(D2D1_RECT_F{10, 20, 290, 300});
    EXPECT_EQ(m.size, 280.0f);
    EXPECT_EQ(m.bounds.top, 20.0f);
    m.SetPointer(5, 6, true);
    EXPECT_EQ(m.pointerX, 5.0f);
    EXPECT_EQ(m.pointerY, 6.0f);
    EXPECT_TRUE(m.pointerInside);
    m.SetPointer(0, 0, false);
    EXPECT_FALSE(m.pointerInside);

    struct Case {
        uint32_t index;
        int pressed;
    };
    const Case cases[] = {{5, 5}, {0, 0}, {18, 18}, {19, -1}, {0xFFFFFFFFu, -1}};
    for (const auto& c : cases) {
        // Pressing swatch 3 first makes the outcome depend on the second call: an index past 18
        // has to clear the press to -1, not leave 3 in place. The hover test below uses 0xFFFFFFFF
        // in this way to release a swatch.
        m.SetPressed(3);
        m.SetPressed(c.index);
        EXPECT_EQ(m.pressedSwatch, c.pressed) << "index " << c.index;
    }
}

TEST(MotionState, HitTestFindsTheNearestSwatchWithinItsReach) {
    MotionState m;
    EXPECT_EQ(m.HitTest(0, 0), -1) << "no bounds yet";
    m.SetBounds(D2D1_RECT_F{0, 0, 1, 1});
    EXPECT_EQ(m.HitTest(0.5f, 0.5f), -1) << "a picker one DIP wide is not hit";

    // 280 DIPs across: 2 DIPs per design unit, centre (240, 190).
    m.SetBounds(D2D1_RECT_F{100, 50, 380, 330});
    struct Case {
        const char* name;
        float dx, dy;  // design units from the centre
        int swatch;
    };
    // Swatches have a reach of 16 units. Swatch 16 rests at (0, -40), so -56 is exactly on its
    // edge and still counts, while -56.5 misses. The points at 10 and 30 lie midway between
    // centres at 0, 20 and 40, and the lower index wins.
    const Case cases[] = {
        {"centre", 0, 0, 0},
        {"outer swatch 7", 40, 0, 7},
        {"tie between 0 and 1 goes to the lower index", 10, 0, 0},
        {"tie between 1 and 7 goes to the lower index", 30, 0, 1},
        {"reach edge of outer swatch 16 counts", 0, -56, 16},
        {"just past the reach", 0, -56.5f, -1},
        {"far outside", 100, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.HitTest(240 + 2 * c.dx, 190 + 2 * c.dy), c.swatch);
    }

    // Hit testing follows a swatch's drift and its scale.
    m.swatchOffsetX[16].value = 0;
    // The drift moves swatch 16 to (0, -45). The point 60 units up is 15 from there but 20 from
    // the rest position, so it is hit only if the offset is taken into account. The fields are set
    // directly because HitTest reads current spring values and needs no Advance.
    m.swatchOffsetY[16].value = -5;
    EXPECT_EQ(m.HitTest(240, 190 - 2 * 60), 16);
    // The floor is 13.6 units, so 13.5 hits and 14 misses. A reach scaled plainly by 0.2 would be
    // 3.2 units and would miss both.
    m.swatchScale[16].value = 0.2f;  // the reach never shrinks below 0.85 * 16
    EXPECT_EQ(m.HitTest(240, 190 - 2 * (45 + 13.5f)), 16);
    EXPECT_EQ(m.HitTest(240, 190 - 2 * (45 + 14)), -1);
}

// Captures everything SetAccent may change, to show when it changes nothing.
struct AccentSnapshot {
    explicit AccentSnapshot(const MotionState& m)
        : rainbow(m.rainbow), rgb(m.accentRgb), progress(m.paletteProgress), outer(m.ringOuter), inner(m.ringInner) {
        std::memcpy(from, m.paletteFrom, sizeof(from));
        std::memcpy(to, m.paletteTo, sizeof(to));
        std::memcpy(current, m.paletteCurrent, sizeof(current));
    }
    // Compares bytes, so even a colour recalculated to within one bit counts as a change. The
    // rainbow flag and the colour value are left out, because SetAccent may store those while the
    // picture stays as it is. A padded member added to Spring would make memcmp unreliable here.
    bool SamePaletteAndRings(const AccentSnapshot& o) const {
        return progress == o.progress && std::memcmp(from, o.from, sizeof(from)) == 0 &&
               std::memcmp(to, o.to, sizeof(to)) == 0 && std::memcmp(current, o.current, sizeof(current)) == 0 &&
               std::memcmp(&outer, &o.outer, sizeof(outer)) == 0 && std::memcmp(&inner, &o.inner, sizeof(inner)) == 0;
    }
    bool rainbow;
    uint32_t rgb;
    float progress;
    Spring outer, inner;
    D2D1_COLOR_F from[kAccentPaletteCount], to[kAccentPaletteCount], current[kAccentPaletteCount];
};

TEST(MotionState, SetAccentWithTheSameRainbowChangesNothingUnlessImmediate) {
    MotionState m;
    // Odd values are planted in the shown palette and the outer ring, since on a fresh state a
    // needless restart could leave everything looking untouched.
    m.paletteCurrent[3] = D2D1_COLOR_F{0.1f, 0.2f, 0.3f, 1};
    m.ringOuter.value = 1.2f;
    m.ringOuter.velocity = 0.5f;
    const AccentSnapshot before(m);
    m.SetAccent(true, 0x123456, false);
    EXPECT_TRUE(AccentSnapshot(m).SamePaletteAndRings(before));
    EXPECT_EQ(m.accentRgb, 0x123456u) << "both values are stored";

    // The immediate call does its work even though the accent is unchanged: it ends the fade at
    // progress 1, shows the target colours and puts both ring springs at rest on their targets.
    m.SetAccent(true, 0x123456, true);
    EXPECT_EQ(m.paletteProgress, 1.0f);
    EXPECT_TRUE(SameColour(m.paletteFrom[3], D2D1_COLOR_F{0.1f, 0.2f, 0.3f, 1})) << "from is what was shown";
    for (int i = 0; i < kAccentPaletteCount; ++i) {
        const D2D1_COLOR_F rainbow = AccentPaletteColor(static_cast<uint32_t>(i));
        EXPECT_TRUE(SameColour(m.paletteCurrent[i], rainbow)) << i;
        EXPECT_TRUE(SameColour(m.paletteTo[i], rainbow)) << i;
    }
    ExpectSpring(m.ringOuter, 1, 0, 1, 986.96f, 62.83f);
    ExpectSpring(m.ringInner, 0.98f, 0, 0.98f, 986.96f, 50.27f);
}

TEST(MotionState, SetAccentToASingleColour) {
    const D2D1_COLOR_F green = Rgb(0x527D70);
    {
        SCOPED_TRACE("animated");
        MotionState m;
        // An animated change keeps what is shown: the current palette becomes the start, progress
        // drops to 0 and the ring values stay put. Only the targets, the damping and the outward
        // speed of 2 are new.
        m.SetAccent(false, 0x527D70, false);
        EXPECT_FALSE(m.rainbow);
        EXPECT_EQ(m.accentRgb, 0x527D70u);
        EXPECT_EQ(m.paletteProgress, 0.0f);
        for (int i = 0; i < kAccentPaletteCount; ++i) {
            EXPECT_TRUE(SameColour(m.paletteFrom[i], AccentPaletteColor(static_cast<uint32_t>(i)))) << i;
            EXPECT_TRUE(SameColour(m.paletteCurrent[i], AccentPaletteColor(static_cast<uint32_t>(i)))) << i;
            EXPECT_TRUE(SameColour(m.paletteTo[i], green)) << i;
        }
        // A kick outward, an under-damped outer spring and the thicker band as targets.
        ExpectSpring(m.ringOuter, 1, 2, 1.1f, 986.96f, 12.566f);
        ExpectSpring(m.ringInner, 0.98f, 0, 0.9f, 986.96f, 50.27f);

        const AccentSnapshot before(m);
        m.SetAccent(false, 0x527D70, false);
        EXPECT_TRUE(AccentSnapshot(m).SamePaletteAndRings(before)) << "the same colour again changes nothing";
    }
    {
        SCOPED_TRACE("immediate");
        MotionState m;
        // The immediate form skips the kick as well, so the ring is already at rest on the thick
        // band and the following Advance reports no motion.
        m.SetAccent(false, 0x527D70, true);
        EXPECT_EQ(m.paletteProgress, 1.0f);
        for (int i = 0; i < kAccentPaletteCount; ++i) EXPECT_TRUE(SameColour(m.paletteCurrent[i], green)) << i;
        ExpectSpring(m.ringOuter, 1.1f, 0, 1.1f, 986.96f, 12.566f);
        ExpectSpring(m.ringInner, 0.9f, 0, 0.9f, 986.96f, 50.27f);
        EXPECT_FALSE(m.Advance(0.016f));
    }
    {
        SCOPED_TRACE("back to the rainbow, animated");
        MotionState m;
        m.SetAccent(false, 0x527D70, true);
        // Going back to the rainbow gives the outer ring no kick, and damping returns from 12.566
        // to the critical 62.83, so the band narrows from 1.1 to 1.0 without ringing.
        m.SetAccent(true, 0, false);
        EXPECT_EQ(m.paletteProgress, 0.0f);
        ExpectSpring(m.ringOuter, 1.1f, 0, 1.0f, 986.96f, 62.83f);
        ExpectSpring(m.ringInner, 0.9f, 0, 0.98f, 986.96f, 50.27f);
    }
}

TEST(MotionState, PaletteCrossFadesWithACubicEaseOverAFifthOfASecond) {
    MotionState m;
    m.SetAccent(false, 0x527D70, false);
    const D2D1_COLOR_F green = Rgb(0x527D70);
    struct Step {
        float dt;
        float progress;
    };
    // A one-second tick counts as the 0.05 s maximum.
    const Step steps[] = {{0.05f, 0.25f}, {1.0f, 0.5f}, {0.05f, 0.75f}, {0.05f, 1.0f}};
    for (const auto& step : steps) {
        SCOPED_TRACE("progress " + std::to_string(step.progress));
        // Advance returns true even on the tick that completes the fade, because its result covers
        // the springs as well as the palette.
        const bool moving = m.Advance(step.dt);
        EXPECT_TRUE(moving) << "the ring spring still moves";
        EXPECT_NEAR(m.paletteProgress, step.progress, 1e-6);
        // Ease-out cubic: progress 0.25 gives 1 - 0.75^3 = 0.578, 0.5 gives 0.875 and 0.75 gives
        // 0.984. Red of entry 0 therefore goes from 0.96 to about 0.591 on the first tick, on its
        // way to 0.322.
        const float e = 1 - std::pow(1 - step.progress, 3.0f);
        for (int i = 0; i < kAccentPaletteCount; ++i) {
            const D2D1_COLOR_F from = AccentPaletteColor(static_cast<uint32_t>(i));
            const D2D1_COLOR_F expected{from.r + (green.r - from.r) * e, from.g + (green.g - from.g) * e,
                                        from.b + (green.b - from.b) * e, 1};
            EXPECT_TRUE(SameColour(m.paletteCurrent[i], expected, 1e-5f)) << i;
        }
    }
}

TEST(MotionState, ASecondTransitionStartsFromTheColoursShown) {
    MotionState m;
    m.SetAccent(false, 0x527D70, false);
    m.Advance(0.05f);
    D2D1_COLOR_F shown[kAccentPaletteCount];
    // The shown colours have to be copied out before SetAccent, which rewrites the palettes. After
    // one tick they are a mix about 58 percent of the way to the first accent, which equals
    // neither end of that fade.
    std::memcpy(shown, m.paletteCurrent, sizeof(shown));
    m.SetAccent(false, 0xB67653, false);
    EXPECT_EQ(m.paletteProgress, 0.0f);
    for (int i = 0; i < kAccentPaletteCount; ++i) {
        EXPECT_TRUE(SameColour(m.paletteFrom[i], shown[i])) << i;
        EXPECT_FALSE(SameColour(m.paletteFrom[i], Rgb(0x527D70), 1e-3f)) << "not the old target, entry " << i;
        EXPECT_TRUE(SameColour(m.paletteTo[i], Rgb(0xB67653))) << i;
    }
}

TEST(MotionState, RingSettlesOnTheThickBandAfterOvershooting) {
    MotionState m;
    m.SetAccent(false, 0x527D70, false);
    float highest = 0;
    int ticks = 0;
    // The limit of 1000 ticks, 16 simulated seconds, keeps a spring that never rests from hanging
    // the test. The tick on which Advance returns false does not enter the body, but it is the one
    // that leaves the values exactly on their targets.
    while (m.Advance(0.016f) && ticks < 1000) {
        highest = std::max(highest, m.ringOuter.value);
        ++ticks;
    }
    EXPECT_LT(ticks, 1000) << "the picker never came to rest";
    EXPECT_GT(highest, 1.1f) << "the single-colour band overshoots";
    EXPECT_EQ(m.ringOuter.value, 1.1f);
    EXPECT_EQ(m.ringInner.value, 0.9f);
    EXPECT_EQ(m.ringOuter.velocity, 0.0f);
}

// A 140-DIP picker at the origin: one DIP per design unit, centre (70, 70).
class PickerAtUnitScale : public ::testing::Test {
protected:
    void SetUp() override { m.SetBounds(D2D1_RECT_F{0, 0, 140, 140}); }
    void PointAt(float dx, float dy) { m.SetPointer(70 + dx, 70 + dy, true); }
    // Runs 16 ms ticks without looking at the result, so a picker that settles early is simply
    // advanced further. 200 ticks make 3.2 seconds, well past the settling time of these springs.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) m.Advance(0.016f);
    }
    MotionState m;
};

TEST_F(PickerAtUnitScale, SwatchesDriftAwayFromANearPointer) {
    // The pointer 65 units out on the line through outer swatch 7 (40 units out): 25 units from it, so the
    // push is (1 - 25/80) * 5 = 3.4375 units, directed away from the pointer, which here means toward the centre.
    PointAt(65, 0);
    // The push targets are read after a tick, since Advance computes them from the stored pointer.
    // One tick is enough for the targets; the values take the run further down to arrive.
    m.Advance(0.016f);
    EXPECT_EQ(m.hoveredSwatch, -1) << "25 units is beyond the hit radius of 16";
    EXPECT_NEAR(m.swatchOffsetX[7].target, -3.4375f, 1e-5);
    EXPECT_NEAR(m.swatchOffsetY[7].target, 0.0f, 1e-5);
    // Inner swatch 1 is 45 units from the pointer.
    EXPECT_NEAR(m.swatchOffsetX[1].target, -(1 - 45.0f / 80) * 5, 1e-5);
    // Outer swatch 13 on the far side is 105 units away: no push.
    EXPECT_EQ(m.swatchOffsetX[13].target, 0.0f);
    EXPECT_EQ(m.swatchOffsetY[13].target, 0.0f);
    // Swatch 8 (30 degrees) is pushed along the line from the pointer through it.
    const D2D1_POINT_2F rest8 = AccentSwatchPosition(8);
    // Swatch 8 rests at (34.64, 20), which is (-30.36, 20) from the pointer and 36.36 units away.
    // The push is (1 - 36.36/80) * 5 = 2.73, split along that direction into about (-2.28, 1.50).
    const float d8 = std::hypot(rest8.x - 65, rest8.y);
    const float push8 = (1 - d8 / 80) * 5;
    EXPECT_NEAR(m.swatchOffsetX[8].target, push8 * (rest8.x - 65) / d8, 1e-4);
    EXPECT_NEAR(m.swatchOffsetY[8].target, push8 * rest8.y / d8, 1e-4);

    Run(200);
    EXPECT_EQ(m.swatchOffsetX[7].value, m.swatchOffsetX[7].target) << "settled on the target";
    EXPECT_EQ(m.hoveredSwatch, -1);
    EXPECT_FALSE(m.Advance(0.016f));
}

TEST_F(PickerAtUnitScale, NothingDriftsWhenThePointerIsFarOrOutside) {
    struct Case {
        const char* name;
        float dx, dy;
        bool inside;
    };
    // The limit is the pointer's distance from the picker's centre, apart from the 80-unit range
    // of a single swatch. At 71 units swatch 7 is only 31 away and would otherwise be pushed by
    // about 3. The diagonal case has 49.6 on each axis but a distance of 70.14, so a check per
    // axis would let it through.
    const Case cases[] = {
        {"71 units from the centre", 71, 0, true},
        {"diagonal just past 70", 49.6f, 49.6f, true},
        {"pointer over the centre but outside the window", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state keeps a case from inheriting drift or hover from the one before. It has no
        // size, so the bounds must be set again before the pointer means anything.
        m = MotionState();
        m.SetBounds(D2D1_RECT_F{0, 0, 140, 140});
        m.SetPointer(70 + c.dx, 70 + c.dy, c.inside);
        EXPECT_FALSE(m.Advance(0.016f));
        for (int i = 0; i < kAccentSwatchCount; ++i) {
            EXPECT_EQ(m.swatchOffsetX[i].target, 0.0f) << i;
            EXPECT_EQ(m.swatchOffsetY[i].value, 0.0f) << i;
        }
        EXPECT_EQ(m.hoveredSwatch, -1);
    }
}

TEST_F(PickerAtUnitScale, HoverGrowsTheSwatchAndFadesInItsRing) {
    PointAt(40, 0);  // over outer swatch 7
    // One tick picks the hovered swatch and starts both effects: the scale heads for 1.5 on a
    // spring, while the ring opacity moves at a constant rate of about 3.08 per second.
    EXPECT_TRUE(m.Advance(0.05f));
    EXPECT_EQ(m.hoveredSwatch, 7);
    EXPECT_EQ(m.swatchScale[7].target, 1.5f);
    EXPECT_EQ(m.swatchScale[0].target, 1.0f);
    // The ring fades linearly: 0.4 in 0.13 s.
    EXPECT_NEAR(m.swatchRing[7].value, 0.05f * 0.4f / 0.13f, 1e-6);
    EXPECT_NEAR(m.swatchRing[7].target, 0.4f, 1e-6);
    m.Advance(0.05f);
    EXPECT_NEAR(m.swatchRing[7].value, 0.1f * 0.4f / 0.13f, 1e-6);
    // The first two ticks bring the ring to 0.154 and 0.308. A third full step would reach 0.462,
    // so it stops at exactly 0.4.
    m.Advance(0.05f);
    EXPECT_EQ(m.swatchRing[7].value, 0.4f) << "snaps when within one step";
    Run(100);
    EXPECT_EQ(m.swatchScale[7].value, 1.5f);

    // Pressing wins over hovering.
    m.SetPressed(7);
    m.Advance(0.016f);
    EXPECT_EQ(m.swatchScale[7].target, 1.2f);

    // Leaving fades the ring out again.
    m.SetPressed(0xFFFFFFFFu);
    m.SetPointer(0, 0, false);
    m.Advance(0.05f);
    EXPECT_EQ(m.hoveredSwatch, -1);
    EXPECT_NEAR(m.swatchRing[7].value, 0.4f - 0.05f * 0.4f / 0.13f, 1e-6);
}

TEST_F(PickerAtUnitScale, EqualDistancesHoverTheLowerIndex) {
    struct Case {
        const char* name;
        float dx, dy;
        int hovered;
    };
    const Case cases[] = {
        {"between 0 and 1", 10, 0, 0},
        {"between 1 and 7", 30, 0, 1},
        {"between 0 and 4", -10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting over matters for the ties: drift left from an earlier case would shift the
        // swatches and make the two distances unequal.
        m = MotionState();
        m.SetBounds(D2D1_RECT_F{0, 0, 140, 140});
        PointAt(c.dx, c.dy);
        m.Advance(0.016f);
        EXPECT_EQ(m.hoveredSwatch, c.hovered);
    }
}

TEST_F(PickerAtUnitScale, AScaleOutOfRangeIsResetToItsTarget) {
    struct Case {
        const char* name;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{"not finite", nan}, {"far too large", 5.0f}, {"far too small", 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no pointer the target is 1. In 16 ms the spring could not travel from 5 or 0.1 to
        // exactly 1, so the result shows a reset and not ordinary motion. That end state is also
        // where the next case begins, so no new picker is needed.
        m.swatchScale[3].value = c.value;
        m.swatchScale[3].velocity = 0;
        m.Advance(0.016f);
        EXPECT_EQ(m.swatchScale[3].value, 1.0f);
        EXPECT_EQ(m.swatchScale[3].velocity, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Draw

struct ColourProbe {
    const char* name;
    float x, y;  // pixels
    D2D1_COLOR_F colour;
};

void ExpectColours(const OffscreenCanvas& canvas, const ColourProbe* probes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto& p = probes[i];
        SCOPED_TRACE(p.name);
        const auto c = canvas.Colour(static_cast<int>(p.x), static_cast<int>(p.y));
        // Alpha is checked first so that a probe landing on empty canvas fails clearly. The colour
        // tolerance of 0.04 is about ten levels out of 255, and the coordinates are cut down to
        // whole pixels.
        EXPECT_GT(c.a, 0.9f);
        EXPECT_NEAR(c.r, p.colour.r, 0.04);
        EXPECT_NEAR(c.g, p.colour.g, 0.04);
        EXPECT_NEAR(c.b, p.colour.b, 0.04);
    }
}

TEST(MotionStateDraw, RainbowRingAndSwatches) {
    // Declared before the canvas and so destroyed after it: whatever the canvas holds is released
    // while this scope still exists.
    quorl::test::ComScope com;
    OffscreenCanvas canvas(440, 440);
    ASSERT_TRUE(canvas.ok());
    MotionState m;
    // 400 DIPs across: R = 200, s = 400 / 140 DIPs per design unit, centre (220, 220).
    m.SetBounds(D2D1_RECT_F{20, 20, 420, 420});
    canvas.Begin();
    m.Draw(canvas.dc());
    ASSERT_HRESULT_SUCCEEDED(canvas.End());

    const float s = 400.0f / 140.0f;
    // The rainbow band is thin, from 196 to 200 DIPs, so the probes aim at its middle, 198 from
    // the centre.
    const float ring = 200 * (1 + 0.98f) / 2;  // the ring's middle circle
    // Neighbouring swatches overlap: the point 10 units out lies within 16 of both swatch 0 and
    // swatch 1. The lower index has to show, so the picture agrees with HitTest, which gives such
    // a tie to the lower index.
    const ColourProbe probes[] = {
        // The ring's colour at an angle (clockwise from the top) is the palette at angle / 30.
        {"ring top is hue 0", 220, 220 - ring, AccentPaletteColor(0)},
        {"ring right is hue 90", 220 + ring, 220, AccentPaletteColor(3)},
        {"ring bottom is hue 180", 220, 220 + ring, AccentPaletteColor(6)},
        {"ring left is hue 270", 220 - ring, 220, AccentPaletteColor(9)},
        {"centre swatch", 220, 220, Rgb(0xFFFFFF)},
        {"centre swatch drawn over swatch 1", 220 + 10 * s, 220, Rgb(0xFFFFFF)},
        {"inner swatch 1 over outer swatch 7", 220 + 30 * s, 220, Rgb(AccentSwatchColor(1))},
        {"outer swatch 7", 220 + 50 * s, 220, Rgb(AccentSwatchColor(7))},
        {"outer swatch 10 below", 220, 220 + 50 * s, Rgb(AccentSwatchColor(10))},
    };
    ExpectColours(canvas, probes, std::size(probes));
    // Between the swatches (56 design units out at most) and the ring (0.98 R) lies nothing.
    EXPECT_EQ(canvas.Alpha(220 + static_cast<int>(62 * s), 220), 0u);
    EXPECT_EQ(canvas.Alpha(220, 220 - static_cast<int>(62 * s)), 0u);
    EXPECT_EQ(canvas.InkOutside(20 - 2, 20 - 2, 420 + 2, 420 + 2), 0);
}

TEST(MotionStateDraw, SingleColourBandAndHoverRing) {
    quorl::test::ComScope com;
    // The single-colour band reaches 1.1 R = 154 DIPs from the centre, 14 beyond the bounds on
    // each side. The canvas leaves 20, so the outer edge can be probed.
    OffscreenCanvas canvas(320, 320);
    ASSERT_TRUE(canvas.ok());
    MotionState m;
    m.SetBounds(D2D1_RECT_F{20, 20, 300, 300});  // R = 140, s = 2, centre (160, 160)
    // The immediate change puts the band at 0.9 R to 1.1 R without an Advance, so the drawing does
    // not depend on timing.
    m.SetAccent(false, 0xB67653, true);
    // Set past the hover value of 0.4 to full strength, because the probe below demands an alpha
    // above 0.9 over the otherwise empty gap between swatch and band.
    m.swatchRing[7].value = 1;
    canvas.Begin();
    m.Draw(canvas.dc());
    ASSERT_HRESULT_SUCCEEDED(canvas.End());

    const ColourProbe probes[] = {
        {"band at 0.95 R", 160, 160 - 0.95f * 140, Rgb(0xB67653)},
        {"band at 1.08 R", 160 + 1.08f * 140, 160, Rgb(0xB67653)},
        {"band at 0.92 R on the left", 160 - 0.92f * 140, 160, Rgb(0xB67653)},
        // Swatch 7's ring is stroked on its edge (16 units, 32 DIPs out), 4 DIPs wide, in white.
        {"white ring outside swatch 7", 160 + 2 * 40 + 33, 160, Rgb(0xFFFFFF)},
    };
    ExpectColours(canvas, probes, std::size(probes));
    EXPECT_EQ(canvas.Alpha(160, static_cast<int>(160 - 0.86f * 140)), 0u) << "inside the band";
    EXPECT_EQ(canvas.Alpha(160, static_cast<int>(160 - 1.12f * 140)), 0u) << "outside the band";
    EXPECT_EQ(canvas.Alpha(160, static_cast<int>(160 + 2 * 40 + 33)), 0u) << "swatch 10 has no ring";
}

TEST(MotionStateDraw, NothingWithoutASize) {
    quorl::test::ComScope com;
    OffscreenCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    MotionState m;
    // The height of 50 does not help: one DIP of width leaves no picker to draw, as in the hit
    // test. The null context is passed between Begin and End to show that Draw ignores it and
    // leaves the canvas usable.
    m.SetBounds(D2D1_RECT_F{10, 10, 11, 60});  // one DIP wide
    canvas.Begin();
    m.Draw(canvas.dc());
    m.Draw(nullptr);
    ASSERT_HRESULT_SUCCEEDED(canvas.End());
    EXPECT_EQ(canvas.InkInside(0, 0, 64, 64), 0);
}

}  // namespace
}  // namespace quorl::ui
