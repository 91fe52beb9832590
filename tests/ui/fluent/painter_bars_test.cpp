// The message bar with its layout and colours, status icons, progress and usage bars, input frames and
// fields, scroll bars, panels, splitters, tooltips and the empty-state block: geometry as numbers,
// drawing as read-back pixels against the theme colours it stands for.

#include "ui/fluent/painter.h"

#include "tests/ui/painter_canvas.h"
#include "ui/graphics/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace quorl::ui::fluent {
namespace {

using paint_test::CountDiffering;
using paint_test::InkColumns;
using paint_test::kTestAccent;
using paint_test::OverRgb;
using paint_test::ToRgb;

using ColourOf = std::function<D2D1_COLOR_F(const Theme&)>;

// Overlay helpers for the tints used below. The alpha is a 0 to 1 value, so a tint given in 8-bit
// steps is written as n / 255.0f and then blended with OverRgb before it is compared with a pixel.
D2D1_COLOR_F White(float a) { return {1, 1, 1, a}; }
D2D1_COLOR_F Black(float a) { return {0, 0, 0, a}; }
// The colour channels are 0 to 255 but the alpha stays 0 to 1: Rgb255(44, 44, 44, 0.9608f) is a
// nearly opaque grey. Passing an 8-bit alpha here would give a value far above 1.
D2D1_COLOR_F Rgb255(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
// Rec. 709 weights applied straight to the stored channel values, with no gamma step. The weights
// add up to 1, so white gives 1 and black gives 0, and the 0.3 and 0.5 limits in the tests are on
// that scale.
float Luminance(const D2D1_COLOR_F& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The default tolerance of 0.002 is about half of one 8-bit step (1 / 255 is roughly 0.0039), so a
// colour that is one whole step off in any channel fails.
void ExpectColour(const D2D1_COLOR_F& actual, const D2D1_COLOR_F& expected, float tolerance = 0.002f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Pins the fixed colours of the success, warning and error kinds, and checks that fill and outline
// are opaque mixes of the accent into the base colour the caller passes in.
TEST(InfoBarColorsTest, KindColoursMixAgainstTheBase) {
    const Theme light = BuildTheme(false, kTestAccent);
    const Theme dark = BuildTheme(true, kTestAccent);
    // The three channels differ, so a swapped channel or a mix against some other colour cannot
    // pass by chance.
    const D2D1_COLOR_F base{0.2f, 0.4f, 0.6f, 1};
    // Linear mix from the base (k = 0) to c (k = 1), with alpha forced to 1. For success dark, red
    // is 0.2 + (95 / 255 - 0.2) * 0.13, about 0.222.
    const auto mix = [&](const D2D1_COLOR_F& c, float k) {
        return D2D1_COLOR_F{base.r + (c.r - base.r) * k, base.g + (c.g - base.g) * k, base.b + (c.b - base.b) * k, 1};
    };
    struct Case {
        const char* name;
        const Theme* theme;
        bool dark;
        int kind;
        D2D1_COLOR_F c, c2;
        // Mix weights: f is the share of the accent in the fill, o its share in the outline. The
        // outline weight is the larger one in each row, which keeps the edge visible against the
        // fill.
        float f, o;
    } const cases[] = {
        {"success dark", &dark, true, kInfoBarSuccess, Rgb255(95, 212, 160), Rgb255(95, 212, 160), 0.13f, 0.3f},
        {"success light", &light, false, kInfoBarSuccess, Rgb255(15, 123, 79), Rgb255(15, 123, 79), 0.08f, 0.24f},
        {"warning light", &light, false, kInfoBarWarning, Rgb255(201, 138, 0), Rgb255(154, 91, 0), 0.12f, 0.24f},
        {"warning dark", &dark, true, kInfoBarWarning, Rgb255(242, 193, 78), Rgb255(242, 193, 78), 0.13f, 0.3f},
        {"error light", &light, false, kInfoBarError, Rgb255(196, 43, 28), Rgb255(196, 43, 28), 0.08f, 0.24f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dark flag is passed separately from the theme, so the two have to agree, as they do
        // in each row of the table. The fourth argument is high contrast, which is off here.
        const InfoBarColors colours = InfoBarColorsFor(*c.theme, c.kind, c.dark, false, base);
        ExpectColour(colours.accentColour, c.c);
        ExpectColour(colours.secondaryColour, c.c2);
        ExpectColour(colours.fill, mix(c.c, c.f));
        ExpectColour(colours.outline, mix(c.c, c.o));
    }
}

// The information kind takes the theme's accent, which may be too pale or too dark to read. It is
// moved in steps of 0.16 until its luminance is at most 0.3 on light or at least 0.5 on dark; an
// accent already within the limit is left alone.
TEST(InfoBarColorsTest, InformationAccentIsMovedUntilItReads) {
    struct Case {
        const char* name;
        bool dark;
        D2D1_COLOR_F accent;
        int steps;  // of 0.16 toward white (dark) or black (light)
    } const cases[] = {
        {"white accent on light darkens seven steps", false, {1, 1, 1, 1}, 7},
        {"dark enough accent on light stays", false, {0.1f, 0.2f, 0.5f, 1}, 0},
        {"black accent on dark lightens four steps", true, {0, 0, 0, 1}, 4},
        {"bright accent on dark stays", true, {0.6f, 0.8f, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, c.accent);
        D2D1_COLOR_F want = c.accent;
        const float target = c.dark ? 1.0f : 0.0f;
        // Repeats the stepping independently of the painter. Each step leaves 0.84 of the distance
        // to the target, so white on light is 0.84^6 = 0.351 after six steps, still too bright,
        // and 0.84^7 = 0.295 after seven. Black on dark reaches 0.407 after three steps and 0.502
        // after four.
        for (int i = 0; i < c.steps; ++i) {
            want.r += (target - want.r) * 0.16f;
            want.g += (target - want.g) * 0.16f;
            want.b += (target - want.b) * 0.16f;
        }
        const InfoBarColors colours = InfoBarColorsFor(theme, kInfoBarInformation, c.dark, false, theme.background);
        ExpectColour(colours.accentColour, want, 0.001f);
        // Checks the limit itself as well as the step count, so a wrong number in the table cannot
        // hide a colour that fails to read.
        if (c.dark) {
            EXPECT_GE(Luminance(colours.accentColour), 0.5f);
        } else {
            EXPECT_LE(Luminance(colours.accentColour), 0.3f);
        }
    }
}

// The neutral kind has no hue of its own: its accent is the secondary text colour mixed 72% into
// the base, while fill and outline are the base scaled down, so both come out slightly darker than
// the surface.
TEST(InfoBarColorsTest, NeutralAndHighContrast) {
    const Theme light = BuildTheme(false, kTestAccent);
    const D2D1_COLOR_F base = light.background;
    const InfoBarColors neutral = InfoBarColorsFor(light, kInfoBarNeutral, false, false, base);
    const D2D1_COLOR_F& ts = light.textSecondary;
    ExpectColour(neutral.accentColour, {base.r + (ts.r - base.r) * 0.72f, base.g + (ts.g - base.g) * 0.72f,
                                        base.b + (ts.b - base.b) * 0.72f, 1});
    ExpectColour(neutral.fill, {base.r * 0.965f, base.g * 0.965f, base.b * 0.965f, 1});
    ExpectColour(neutral.outline, {base.r * 0.9f, base.g * 0.9f, base.b * 0.9f, 1});

    const Theme hc = BuildHighContrastTheme();
    // Asks for the error kind on purpose. With high contrast on, the expected colours are plain
    // theme colours and nothing of the error red remains.
    const InfoBarColors high = InfoBarColorsFor(hc, kInfoBarError, false, true, hc.background);
    ExpectColour(high.accentColour, hc.text);
    ExpectColour(high.secondaryColour, hc.textOnAccent);
    ExpectColour(high.fill, hc.flyoutBackground);
    ExpectColour(high.outline, hc.border);
}

// Thumb length is track * viewport / content, and its top is offset / (content - viewport) of the
// free track. With a track of 200, viewport 100 and content 400 the thumb is 50 long, and offset
// 150 puts it at 150 / 300 * 150 = 75.
TEST(ScrollThumbTest, ThumbGeometry) {
    struct Case {
        const char* name;
        // Initialiser order: track rectangle, offset, viewport, content, hover progress, opacity,
        // visible.
        ScrollBarSpec spec;
        float scale;
        // Forces the wide thumb without any hover. The thumb is 2.5 wide at rest and 5 when
        // hovered or full width, times the scale, and its right edge stays 2.5 scaled units inside
        // the track, so it grows to the left.
        bool fullWidth;
        D2D1_RECT_F want;  // all zero for none
    } const cases[] = {
        {"viewport as large as the content", {{0, 0, 12, 200}, 0, 300, 300, 0, 1, true}, 1, false, {}},
        {"hidden", {{0, 0, 12, 200}, 0, 100, 300, 0, 1, false}, 1, false, {}},
        {"no track height", {{0, 0, 12, 0}, 0, 100, 300, 0, 1, true}, 1, false, {}},
        {"at the top, narrow", {{0, 0, 12, 200}, 0, 100, 400, 0, 1, true}, 1, false, {7, 0, 9.5f, 50}},
        {"at the end, hovered", {{0, 0, 12, 200}, 300, 100, 400, 1, 1, true}, 1, false, {4.5f, 150, 9.5f, 200}},
        {"full width at scale 2", {{0, 0, 24, 200}, 150, 100, 400, 0, 1, true}, 2, true, {9, 75, 19, 125}},
        {"never shorter than 20s", {{0, 0, 12, 200}, 0, 1, 10000, 0, 1, true}, 1.5f, false, {4.5f, 0, 8.25f, 30}},
        {"offset past the end clamps", {{0, 0, 12, 200}, 9999, 100, 400, 0, 1, true}, 1, false, {7, 150, 9.5f, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The minimum length scales too: 200 * 1 / 10000 would be 0.02, so at scale 1.5 the thumb
        // becomes 20 * 1.5 = 30. An offset of 9999 is limited to 400 - 100 = 300, which gives the
        // same top of 150 as the true end.
        const D2D1_RECT_F r = ScrollThumbRect(c.spec, c.scale, c.fullWidth);
        EXPECT_NEAR(r.left, c.want.left, 0.01f);
        EXPECT_NEAR(r.top, c.want.top, 0.01f);
        EXPECT_NEAR(r.right, c.want.right, 0.01f);
        EXPECT_NEAR(r.bottom, c.want.bottom, 0.01f);
    }
}

// Adds nothing to the shared canvas fixture; it only gives the drawing tests a suite name of their
// own. The tests above it need no canvas and so use plain TEST.
class PainterBarsTest : public paint_test::PainterCanvas {};

// The layout is chosen by the height in unscaled units, so the same three heights must give the
// same three layouts at both scales. At 1.5 the 56 high bar is 84 pixels and still has to count as
// 56.
TEST_F(PainterBarsTest, InfoBarLayoutByHeight) {
    const Theme theme = BuildTheme(false, kTestAccent);
    for (const float s : {1.0f, 1.5f}) {
        struct Case {
            const char* name;
            float height;
            bool tall, below;
        } const cases[] = {
            {"40 high: message follows the title", 40, false, false},
            {"50 high: message on its own line", 50, false, true},
            {"56 high: tall layout", 56, true, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s > 1 ? " at 1.5" : " at 1"));
            InfoBarSpec spec;
            spec.rect = {10, 10, 10 + 340 * s, 10 + c.height * s};
            spec.title = L"Copied";
            spec.message = L"3 items";
            spec.hasClose = true;
            InfoBarLayout layout;
            // Layout is asked for inside the Paint callback, where a painter exists, and copied
            // out by reference so the numbers can be checked afterwards.
            Paint(theme, false, s, [&](Painter& painter) { layout = painter.LayoutInfoBar(spec); });
            // Top of the title row. For the tall bar at scale 1 it is 20, the icon starts at 10 +
            // 14 = 24 and ends at 40, and the title starts at 40 + 10 = 50.
            const float y0 = 10 + (c.tall ? 10 : 6) * s;
            const float inset = (c.tall ? 14 : 12) * s;
            EXPECT_EQ(layout.messageBelow, c.below);
            EXPECT_NEAR(layout.iconRect.left, 10 + inset, 0.01f);
            EXPECT_NEAR(layout.iconRect.top, y0 + 2 * s, 0.01f);
            EXPECT_NEAR(layout.iconRect.right - layout.iconRect.left, 16 * s, 0.01f);
            EXPECT_NEAR(layout.titleRect.top, y0, 0.01f);
            EXPECT_NEAR(layout.titleRect.left, layout.iconRect.right + (c.tall ? 10 : 8) * s, 0.01f);
            EXPECT_GT(layout.titleRect.right, layout.titleRect.left);
            // The close button: 24 square, 2 from the right edge.
            EXPECT_NEAR(layout.closeRect.right, spec.rect.right - 2 * s, 0.01f);
            EXPECT_NEAR(layout.closeRect.right - layout.closeRect.left, 24 * s, 0.01f);
            // Three places for the message: a fixed 32 below the bar's top when tall, 20 below the
            // title row when it has its own line, or on the title row between the title and the
            // close button.
            if (c.tall) {
                EXPECT_NEAR(layout.messageRect.top, 10 + 32 * s, 0.01f);
                EXPECT_NEAR(layout.messageRect.bottom, spec.rect.bottom - 4 * s, 0.01f);
            } else if (c.below) {
                EXPECT_NEAR(layout.messageRect.top, y0 + 20 * s, 0.01f);
                EXPECT_NEAR(layout.messageRect.left, layout.titleRect.left, 0.01f);
            } else {
                EXPECT_NEAR(layout.messageRect.top, y0, 0.01f);
                EXPECT_NEAR(layout.messageRect.left, layout.titleRect.right + 10 * s, 0.01f);
                // The inline message has to stop short of the close button. At scale 1 the button
                // spans 324 to 348, so the message ends at 322.
                EXPECT_NEAR(layout.messageRect.right, layout.closeRect.left - 2 * s, 0.01f);
            }
        }
    }
}

// Actions are placed from the right edge inwards: margin and trailing reserve first, then the
// secondary action, then the primary one to its left. The title gets what remains.
TEST_F(PainterBarsTest, InfoBarActionsStandRightToLeft) {
    const Theme theme = BuildTheme(true, kTestAccent);
    InfoBarSpec spec;
    spec.rect = {0, 0, 340, 40};
    spec.title = L"Update ready";
    spec.primaryAction = L"Restart";
    spec.secondaryAction = L"Later";
    spec.trailingReserve = 10;
    InfoBarLayout layout;
    Paint(theme, false, 1.0f, [&](Painter& painter) { layout = painter.LayoutInfoBar(spec); });
    // 340 - 4 - 10 = 326: the caller's reserve comes on top of the bar's own margin of 4.
    EXPECT_NEAR(layout.secondaryActionRect.right, 340 - 4 - 10, 0.01f);
    EXPECT_NEAR(layout.primaryActionRect.right, layout.secondaryActionRect.left - 2, 0.01f);
    EXPECT_GT(layout.secondaryActionRect.right - layout.secondaryActionRect.left, 18);
    EXPECT_LE(layout.titleRect.right, layout.primaryActionRect.left - 6 + 0.01f);
    // A bar without a close button or message leaves those rectangles at zero, which is how a
    // caller can tell that the part is absent.
    EXPECT_EQ(layout.closeRect.right, 0);
    EXPECT_EQ(layout.messageRect.right, 0);
}

// Layout and drawing run on the same spec in one pass, so the probes can be placed from the
// layout's own rectangles.
TEST_F(PainterBarsTest, InfoBarDrawsItsFillIconAndTitle) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme theme = BuildTheme(dark, kTestAccent);
        InfoBarSpec spec;
        spec.rect = {10, 10, 350, 50};
        spec.title = L"Saved";
        spec.kind = kInfoBarSuccess;
        spec.hasClose = true;
        InfoBarLayout layout;
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) {
            layout = painter.LayoutInfoBar(spec);
            painter.DrawInfoBar(spec);
        });
        const InfoBarColors colours = InfoBarColorsFor(theme, kInfoBarSuccess, dark, false, theme.background);
        // The probe sits below the title row and left of the close button, where nothing but the
        // fill is painted. The expected fill is computed with the theme background as base, since
        // that is what the canvas holds.
        EXPECT_TRUE(test::NearRgb(p.At(250, 44), ToRgb(colours.fill), 1)) << std::hex << test::Rgb(p.At(250, 44));
        // Moves off the icon's centre, up and to the left, to a point that is still on the disc
        // but clear of the mark drawn in its middle.
        const int ix = int((layout.iconRect.left + layout.iconRect.right) / 2) - 5;
        const int iy = int((layout.iconRect.top + layout.iconRect.bottom) / 2) - 4;
        EXPECT_TRUE(test::NearRgb(p.At(ix, iy), ToRgb(colours.accentColour), 4)) << std::hex << test::Rgb(p.At(ix, iy));
        const D2D1_RECT_F& t = layout.titleRect;
        // The flag before the tolerance selects the region: true counts differing pixels inside
        // the rectangle, false counts those outside it. The tolerance of 30 leaves out faint edge
        // pixels, so what is counted is real text ink.
        EXPECT_GT(CountDiffering(p, ToRgb(colours.fill), int(t.left), int(t.top), int(t.right), int(t.bottom), true, 30),
                  10);
        EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 10, 10, 350, 50, false, 1), 0);
    }
}

TEST_F(PainterBarsTest, ProgressBarColoursAndFill) {
    struct Case {
        const char* name;
        bool dark, highContrast;
        // Initialiser order: rectangle, value, indeterminate, paused, error, phase. In the high
        // contrast row both the value 0.9 and the phase 0.3 must be ignored, because the bar
        // stands still at half.
        ProgressSpec spec;
        ColourOf bar;
        float filledTo;  // fraction of the width
    } const cases[] = {
        {"determinate accent", false, false, {{20, 20, 220, 28}, 0.5f, false, false, false, 0},
         [](auto& t) { return t.accent; }, 0.5f},
        {"paused dark", true, false, {{20, 20, 220, 28}, 0.25f, false, true, false, 0},
         [](auto&) { return Rgb255(252, 225, 0); }, 0.25f},
        {"error light", false, false, {{20, 20, 220, 28}, 0.75f, false, false, true, 0},
         [](auto&) { return Rgb255(196, 43, 28); }, 0.75f},
        {"indeterminate in high contrast is half filled", false, true, {{20, 20, 220, 28}, 0.9f, true, false, false, 0.3f},
         [](auto& t) { return t.accent; }, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = c.highContrast ? BuildHighContrastTheme() : BuildTheme(c.dark, kTestAccent);
        const test::Pixels p =
            Paint(theme, c.highContrast, 1.0f, [&](Painter& painter) { painter.DrawProgressBar(c.spec); });
        // The fill of a 200 wide bar starting at 20 ends at 20 + 200 * fraction, so 0.25 ends at
        // 70. The probes stay 10 pixels to either side of that end, away from its rounded edge.
        const int end = int(20 + 200 * c.filledTo);
        EXPECT_TRUE(test::NearRgb(p.At(end - 10, 24), ToRgb(c.bar(theme)), 2)) << std::hex << test::Rgb(p.At(end - 10, 24));
        EXPECT_FALSE(test::NearRgb(p.At(end + 10, 24), ToRgb(c.bar(theme)), 30));
        // The band is 4 high about the centre line 24 (the track line's round caps may touch the
        // columns just beyond the ends).
        EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 19, 22, 221, 26, false, 1), 0);
    }
}

TEST_F(PainterBarsTest, IndeterminateProgressMovesWithThePhase) {
    const Theme theme = BuildTheme(false, kTestAccent);
    ProgressSpec spec{{20, 20, 220, 28}, 0, true, false, false, 0};
    // Changes the shared spec, paints it and returns the first and last inked column. A first
    // column of -1 means that nothing was drawn.
    const auto ink = [&](float phase) {
        spec.phase = phase;
        return InkColumns(Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawProgressBar(spec); }),
                          ToRgb(theme.background));
    };
    // At the start of a cycle both segments are still left of the bar: no track, nothing drawn.
    EXPECT_EQ(ink(0).first, -1);
    const auto early = ink(0.15f);
    const auto later = ink(1.3f);
    ASSERT_GE(early.first, 0);
    ASSERT_GE(later.first, 0);
    EXPECT_GT(later.second, early.second) << "the segment moved right";
    // Compares whole pixel columns, so the tiny float difference between 0.3 and the fraction of
    // 1.3 does not matter.
    EXPECT_EQ(ink(0.3f), later) << "only the fractional part of the phase counts";
}

// The caller's colour is used until the bar is nearly full, when the theme's danger colour
// replaces it. The tested fractions only place the switch somewhere between 0.5 and 0.95.
TEST_F(PainterBarsTest, UsageBarTurnsToDangerWhenNearlyFull) {
    const Theme theme = BuildTheme(true, kTestAccent);
    const D2D1_COLOR_F blue = Rgb255(40, 90, 250);
    const D2D1_COLOR_F track = White(20 / 255.0f);
    struct Case {
        const char* name;
        float fraction;
        ColourOf used;
    } const cases[] = {
        {"half", 0.5f, [&](auto&) { return blue; }},
        {"nearly full", 0.95f, [](auto& t) { return t.danger; }},
        {"empty", 0, [&](auto&) { return track; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Pixels p =
            Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawUsageBar({20, 20, 220, 26}, c.fraction, blue); });
        // Two probes per bar: x 30 lies in the used part unless the bar is empty, and x 214 lies
        // beyond even the 95% fill, which ends at 20 + 200 * 0.95 = 210, so it must show the
        // track.
        EXPECT_TRUE(test::NearRgb(p.At(30, 23), OverRgb(c.used(theme), theme.background), 2))
            << std::hex << test::Rgb(p.At(30, 23));
        EXPECT_TRUE(test::NearRgb(p.At(214, 23), OverRgb(track, theme.background), 2));
    }
}

TEST_F(PainterBarsTest, InputFrameFillAndUnderline) {
    struct Case {
        const char* name;
        bool dark;
        // Initialiser order: enabled, hovered, focused. Two rows set more than one condition to
        // fix the precedence: focus wins over hover, and disabled wins over hover. The active flag
        // borrows the focused fill but keeps the resting underline.
        InputState state;
        bool active;
        ColourOf fill;
        ColourOf underline;  // the bottom row in the middle
    } const cases[] = {
        {"light at rest", false, {true, false, false}, false, [](auto& t) { return t.controlFill; },
         [](auto& t) { return t.strongStroke; }},
        {"light hovered", false, {true, true, false}, false, [](auto& t) { return t.controlFillHover; },
         [](auto& t) { return t.strongStroke; }},
        {"light focused", false, {true, false, true}, false, [](auto& t) { return t.controlFillFocused; },
         [](auto& t) { return t.accent; }},
        {"dark focused", true, {true, true, true}, false, [](auto& t) { return t.controlFillFocused; },
         [](auto& t) { return t.accent; }},
        {"dark disabled", true, {false, true, false}, false, [](auto& t) { return t.controlFillDisabled; },
         [](auto&) { return White(0.0698f); }},
        {"light active", false, {true, false, false}, true, [](auto& t) { return t.controlFillFocused; },
         [](auto& t) { return t.strongStroke; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        const test::Pixels p = Paint(theme, false, 1.0f,
                                     [&](Painter& painter) { painter.DrawInputFrame({20, 20, 220, 52}, c.state, c.active); });
        const uint32_t fill = OverRgb(c.fill(theme), theme.background);
        EXPECT_TRUE(test::NearRgb(p.At(120, 36), fill, 1)) << std::hex << test::Rgb(p.At(120, 36));
        // The bottom row carries the outline and, over it, the underline (accent when focused, the
        // strong stroke otherwise, none when disabled).
        const D2D1_COLOR_F outline = c.dark ? White(c.state.enabled ? 0.08f : 0.0698f) : Black(13 / 255.0f);
        // The colours are translucent, so the expected value is built in painting order: fill over
        // background, outline over fill, underline over outline. Each layer is rounded to 8 bits
        // here, hence the wider tolerance of 3 in the final check.
        const uint32_t edge = OverRgb(outline, paint_test::FromRgb(fill));
        const uint32_t want = c.state.enabled ? OverRgb(c.underline(theme), paint_test::FromRgb(edge)) : edge;
        const uint32_t bottom = test::Rgb(p.At(120, 51));
        EXPECT_TRUE(test::NearRgb(bottom, want, 3)) << std::hex << bottom << " expected " << want;
    }
}

TEST_F(PainterBarsTest, InputFieldTextPlaceholderAndChips) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t fill = OverRgb(theme.controlFill, theme.background);
    InputFieldSpec spec;
    spec.rect = {20, 20, 320, 52};
    spec.placeholder = L"Search";
    spec.chip = L"Type";
    float chipWidth = 0;
    const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) {
        // The chip is measured by the same painter that draws it, because its width depends on the
        // text and decides where the probes go.
        chipWidth = painter.MeasureChipWidth(spec.chip);
        painter.DrawInputField(spec);
    });
    ASSERT_GT(chipWidth, 0);
    // Placeholder ink in the text box, left of the chip.
    const int chipLeft = int(320 - 8 - chipWidth);
    // The region is inset from the frame and ends 6 before the chip, so neither the border nor the
    // pill can be counted as placeholder ink.
    EXPECT_GT(CountDiffering(p, fill, 30, 24, chipLeft - 6, 48, true, 30), 10);
    // The chip's outlined pill: its fill is white at 190/255 over the field.
    EXPECT_TRUE(test::NearRgb(p.At(chipLeft + 3, 36), OverRgb(White(190 / 255.0f), paint_test::FromRgb(fill)), 3))
        << std::hex << test::Rgb(p.At(chipLeft + 3, 36));

    spec.hideText = true;
    const test::Pixels hidden = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawInputField(spec); });
    EXPECT_EQ(CountDiffering(hidden, fill, 30, 24, chipLeft - 6, 48, true, 30), 0) << "hideText draws no text";

    // The spec is reused, so the text is switched back on before focus is tested. The ring is
    // looked for at x 19, one pixel outside the field, which starts at 20.
    spec.hideText = false;
    spec.focusVisible = true;
    const test::Pixels focused = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawInputField(spec); });
    EXPECT_TRUE(test::NearRgb(focused.At(19, 36), ToRgb(theme.accent), 12));
}

TEST_F(PainterBarsTest, ScrollBarDrawsThumbAndTrackByHover) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme theme = BuildTheme(dark, kTestAccent);
        ScrollBarSpec spec{{300, 0, 312, 160}, 0, 100, 400, 0, 1, true};
        const D2D1_COLOR_F thumbColour = dark ? White(139 / 255.0f) : Black(114 / 255.0f);
        const test::Pixels rest = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawScrollBar(spec); });
        // Thumb (307, 0, 309.5, 40): the pixel column 307..308 is covered.
        EXPECT_TRUE(test::NearRgb(rest.At(308, 20), OverRgb(thumbColour, theme.background), 3))
            << std::hex << test::Rgb(rest.At(308, 20));
        EXPECT_TRUE(test::NearRgb(rest.At(303, 20), ToRgb(theme.background), 1)) << "no track at rest";

        spec.hoverProgress = 1;
        const test::Pixels hovered = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawScrollBar(spec); });
        const D2D1_COLOR_F track = dark ? Rgb255(44, 44, 44, 0.9608f) : Rgb255(252, 252, 252, 0.851f);
        // The hovered thumb widens to 304.5 and ends at y 40, so the point (303, 100) shows the
        // track alone.
        EXPECT_TRUE(test::NearRgb(hovered.At(303, 100), OverRgb(track, theme.background), 2))
            << std::hex << test::Rgb(hovered.At(303, 100));

        // Hover progress is still 1 here, so this proves that zero opacity removes the track as
        // well as the thumb, down to the last pixel.
        spec.opacity = 0;
        const test::Pixels faded = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawScrollBar(spec); });
        EXPECT_EQ(CountDiffering(faded, ToRgb(theme.background), 0, 0, kWidth, kHeight, true, 0), 0);
    }
}

TEST_F(PainterBarsTest, PanelTooltipAndSplitter) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme theme = BuildTheme(dark, kTestAccent);
        const uint32_t background = ToRgb(theme.background);
        const test::Pixels panel = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawPanel({20, 20, 120, 120}); });
        EXPECT_TRUE(test::NearRgb(panel.At(70, 70), dark ? 0x2B2B2B : 0xEDF1EA, 1));

        const D2D1_RECT_F tip{20, 20, 220, 48};
        const test::Pixels tooltip =
            Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawTooltip(tip, L"Show hidden files"); });
        const uint32_t tipFill = dark ? 0x2B2B2B : 0xF9F9F9;
        // Probed near the right end, past the text, so the plain fill is read.
        EXPECT_TRUE(test::NearRgb(tooltip.At(214, 34), tipFill, 1));
        EXPECT_GT(CountDiffering(tooltip, tipFill, 28, 28, 212, 40, true, 30), 10) << "text inside";
        EXPECT_EQ(CountDiffering(tooltip, background, 20, 20, 220, 48, false, 1), 0) << "nothing outside";

        // The last two flags are hover and dragging. They are switched on one after the other, so
        // the drag picture has both set and must show the stronger drag tint, 23 / 255 against 15
        // / 255.
        SplitterSpec splitter{{100, 0, 110, 160}, true, false, false};
        const test::Pixels rest = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawSplitter(splitter); });
        EXPECT_EQ(CountDiffering(rest, background, 0, 0, kWidth, kHeight, true, 0), 0) << "a resting splitter is invisible";
        splitter.hover = true;
        const test::Pixels hover = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawSplitter(splitter); });
        splitter.dragging = true;
        const test::Pixels drag = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawSplitter(splitter); });
        const D2D1_COLOR_F ink = dark ? White(1) : Black(1);
        // The point (102, 10) is inside the band but far from the grip, which sits at the centre
        // of the splitter, (105, 80).
        EXPECT_TRUE(test::NearRgb(hover.At(102, 10), OverRgb({ink.r, ink.g, ink.b, 15 / 255.0f}, theme.background), 1));
        EXPECT_TRUE(test::NearRgb(drag.At(102, 10), OverRgb({ink.r, ink.g, ink.b, 23 / 255.0f}, theme.background), 1));
        EXPECT_TRUE(test::NearRgb(drag.At(105, 80), dark ? 0x9F9F9F : 0x8A8A8A, 2)) << "grip";
        // The rectangle is 10 wide, from 100 to 110, but the band is inset by one pixel on both
        // sides and covers 101 to 109.
        EXPECT_EQ(CountDiffering(drag, background, 101, 0, 109, 160, false, 0), 0) << "an 8 wide band";
    }
}

TEST_F(PainterBarsTest, EmptyStateBlockIsCentred) {
    const Theme theme = BuildTheme(true, kTestAccent);
    EmptyStateSpec spec{{0, 0, 360, 160}, std::wstring_view(), L"This folder is empty", L"Drop files here"};
    const uint32_t background = ToRgb(theme.background);
    const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawIconTile(spec); });
    // Block 52 + 10 + 24 + 20 = 106 high from y 27; the disc's centre is (180, 53).
    EXPECT_TRUE(test::NearRgb(p.At(180, 53), OverRgb(theme.hoverFill, theme.background), 1));
    // The text rows follow from the block's height: (160 - 106) / 2 = 27 is the top, the disc ends
    // at 79, the title takes 89 to 113 and the subtitle 113 to 133.
    EXPECT_GT(CountDiffering(p, background, 60, 89, 300, 113, true, 30), 10) << "title";
    EXPECT_GT(CountDiffering(p, background, 60, 113, 300, 133, true, 20), 10) << "subtitle";
    EXPECT_EQ(CountDiffering(p, background, 60, 27, 300, 133, false, 1), 0);
}

TEST_F(PainterBarsTest, StatusIconsDrawDiscAndMark) {
    const Theme theme = BuildTheme(false, kTestAccent);
    for (const int kind : {kInfoBarInformation, kInfoBarSuccess, kInfoBarWarning, kInfoBarError}) {
        SCOPED_TRACE(kind);
        // Scale 4 turns the 16 unit icon into 64 pixels, which leaves room to probe the disc and
        // the mark separately.
        const test::Pixels p = Paint(theme, false, 4.0f, [&](Painter& painter) {
            // The colour argument is all zero, yet the disc is expected in the accent of its kind,
            // so a zero colour leaves the choice to the painter.
            painter.DrawStatusIcon(kind, {20, 20, 84, 84}, D2D1_COLOR_F{});
        });
        const D2D1_COLOR_F disc = InfoBarColorsFor(theme, kind, false, false, theme.background).accentColour;
        // The mark is dark on a bright disc and white otherwise. In the light theme the warning
        // disc has a luminance of about 0.55 and gets the dark mark; the error disc is about 0.29
        // and gets the white one.
        const uint32_t mark = Luminance(disc) > 0.5f ? 0x1C1C1C : 0xFFFFFF;
        // Horizontally centred and 10 pixels below the top edge: on the disc, above the mark.
        EXPECT_TRUE(test::NearRgb(p.At(52, 30), ToRgb(disc), 3))
            << std::hex << test::Rgb(p.At(52, 30));
        int markPixels = 0;
        for (int y = 20; y < 84; ++y)
            for (int x = 20; x < 84; ++x) markPixels += test::NearRgb(p.At(x, y), mark, 20) ? 1 : 0;
        EXPECT_GT(markPixels, 30);
    }
}

// The final false passed to Paint makes the painter detached. Drawing calls must then return
// without touching the canvas, while layout and colour queries must still give usable answers.
TEST_F(PainterBarsTest, DetachedPainterDrawsNothing) {
    const Theme theme = BuildTheme(true, kTestAccent);
    const test::Pixels p = Paint(
        theme, false, 1.0f,
        [&](Painter& painter) {
            InfoBarSpec bar;
            bar.rect = {0, 0, 300, 40};
            bar.title = L"Title";
            bar.message = L"Message";
            bar.hasClose = true;
            painter.DrawInfoBar(bar);
            const InfoBarLayout layout = painter.LayoutInfoBar(bar);
            // Checks only that the title rectangle is not inverted; exact positions are covered by
            // the layout tests with an attached painter.
            EXPECT_GE(layout.titleRect.right, layout.titleRect.left);
            painter.DrawStatusIcon(kInfoBarError, {0, 0, 16, 16}, D2D1_COLOR_F{});
            painter.DrawProgressBar({{0, 50, 300, 54}, 0.5f, false, false, false, 0});
            painter.DrawUsageBar({0, 60, 300, 66}, 0.5f, {1, 0, 0, 1});
            painter.DrawInputFrame({0, 70, 300, 100}, {true, true, true}, true);
            InputFieldSpec field;
            field.rect = {0, 70, 300, 100};
            field.text = L"abc";
            field.chip = L"chip";
            painter.DrawInputField(field);
            painter.DrawScrollBar({{340, 0, 352, 160}, 0, 10, 100, 1, 1, true});
            painter.DrawPanel({0, 100, 100, 150});
            // Hover and dragging are both set because a resting splitter is invisible anyway and
            // would prove nothing. The scroll bar above is fully hovered and opaque for the same
            // reason.
            painter.DrawSplitter({{150, 0, 160, 160}, true, true, true});
            painter.DrawTooltip({200, 100, 300, 130}, L"tip");
            painter.DrawIconTile({{0, 0, 360, 160}, std::wstring_view(), L"Empty", L"Nothing"});
            // Without an attached target the accent query answers with a fully transparent colour.
            EXPECT_EQ(painter.InfoBarAccent(kInfoBarError).a, 0);
        },
        false);
    // Zero tolerance over the whole canvas: a single changed pixel from any of the calls above
    // fails the test.
    EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 0, 0, kWidth, kHeight, true, 0), 0);
}

}  // namespace
}  // namespace quorl::ui::fluent
