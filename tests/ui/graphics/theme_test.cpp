/*
 * Pins down the colours and sizes that a theme is built from. The first group gives base colours
 * to AccentShades and HsvToRgb and compares the results with values worked out by hand. The second
 * group builds themes from an accent and checks the colour table for light and dark, the
 * half-luminance rule, what becomes of the accent's alpha, and the metrics. The theme table takes
 * its expected accent shades from AccentShades itself, so an error in the shade arithmetic shows
 * up in the first group and not there.
 */
#include "ui/graphics/accent_shades.h"
#include "ui/graphics/theme.h"

#include "tests/ui/theme_colours.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace quorl::ui {
namespace {

using namespace theme_test;

// ---------------------------------------------------------------------------------------------------------------
// AccentShades

TEST(AccentShades, ShadesOfTable) {
    // Each row checks one entry of the returned shades, where index 0 is the darkest and 5 the
    // lightest.
    struct Case {
        const char* name;
        D2D1_COLOR_F input;
        int shade;
        D2D1_COLOR_F expected;
    };
    // The factors can be read off simple inputs. Red gives values of 0.55, 0.7 and 0.85 for shades
    // 0 to 2. Grey at 0.5 becomes 0.7 in shade 5, a factor of 1.4. Red at shade 5 is clamped to a
    // value of 1 with saturation 0.85, which leaves 1 - 0.85 = 0.15 in green and blue.
    const Case cases[] = {
        {"red darkest", Colour(1, 0, 0), 0, Colour(0.55f, 0, 0)},
        {"red shade 1", Colour(1, 0, 0), 1, Colour(0.7f, 0, 0)},
        {"red shade 2", Colour(1, 0, 0), 2, Colour(0.85f, 0, 0)},
        {"red shade 3 loses saturation, value clamped", Colour(1, 0, 0), 3, Colour(1, 0.05f, 0.05f)},
        {"red shade 4", Colour(1, 0, 0), 4, Colour(1, 0.1f, 0.1f)},
        {"red lightest", Colour(1, 0, 0), 5, Colour(1, 0.15f, 0.15f)},
        {"grey has no saturation to scale", Colour(0.5f, 0.5f, 0.5f), 0, Colour(0.275f, 0.275f, 0.275f)},
        {"grey lightest", Colour(0.5f, 0.5f, 0.5f), 5, Colour(0.7f, 0.7f, 0.7f)},
        {"black stays black", Colour(0, 0, 0), 0, Colour(0, 0, 0)},
        {"black lightest stays black", Colour(0, 0, 0), 5, Colour(0, 0, 0)},
        {"white darkest", Colour(1, 1, 1), 0, Colour(0.55f, 0.55f, 0.55f)},
        {"white lightest is clamped", Colour(1, 1, 1), 5, Colour(1, 1, 1)},
        // Shade 2 keeps hue and saturation and scales the value, so it is the colour times 0.85 in every hue
        // sector; these rows put the largest channel in each of red, green and blue.
        {"blue-violet shade 2", Colour(0.2f, 0.4f, 0.8f), 2, Colour(0.17f, 0.34f, 0.68f)},
        {"green shade 2", Colour(0.3f, 0.9f, 0.6f), 2, Colour(0.255f, 0.765f, 0.51f)},
        {"magenta-red shade 2", Colour(0.9f, 0.2f, 0.6f), 2, Colour(0.765f, 0.17f, 0.51f)},
        {"yellow shade 2", Colour(0.8f, 0.7f, 0.1f), 2, Colour(0.68f, 0.595f, 0.085f)},
        // Saturation 0.75 * 0.95, value 0.8 * 1.12, hue 220 degrees.
        {"blue-violet shade 3", Colour(0.2f, 0.4f, 0.8f), 3, Colour(0.2576f, 0.4704f, 0.896f)},
        {"alpha is dropped", Colour(1, 0, 0, 0.25f), 0, Colour(0.55f, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All the shades are computed for every row although one is compared, so each row stands
        // on its own and can be moved or removed.
        const auto shades = AccentShades(c.input);
        EXPECT_TRUE(SameColour(shades[c.shade], c.expected));
    }
}

TEST(AccentShades, HsvToRgbInEverySectorOfTheHue) {
    const struct {
        const char* name;
        float hue;
        D2D1_COLOR_F expected;
    } rows[] = {
        {"red to yellow", 30, Colour(1, 0.5f, 0)},   {"yellow to green", 90, Colour(0.5f, 1, 0)},
        {"green to cyan", 150, Colour(0, 1, 0.5f)},  {"cyan to blue", 210, Colour(0, 0.5f, 1)},
        {"blue to magenta", 270, Colour(0.5f, 0, 1)}, {"magenta to red", 330, Colour(1, 0, 0.5f)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(SameColour(HsvToRgb(row.hue, 1.0f, 1.0f), row.expected));
    }
    // With a saturation of 0 the hue of 200 must have no effect, and every channel equals the
    // value, 0.4.
    EXPECT_TRUE(SameColour(HsvToRgb(200.0f, 0.0f, 0.4f), Colour(0.4f, 0.4f, 0.4f))) << "no saturation is a grey";
}

TEST(AccentShades, OrderedFromDarkestToLightestAndOpaque) {
    // The last input is translucent, to show that the shades come out opaque. It is also the one
    // bright enough to reach the clamp: its largest channel is 0.9, and 0.9 * 1.12 is already
    // above 1 at shade 3.
    const D2D1_COLOR_F inputs[] = {Colour(0.32f, 0.49f, 0.44f), Colour(0.05f, 0.1f, 0.3f), Colour(0.6f, 0.2f, 0.9f, 0.5f)};
    for (const auto& input : inputs) {
        SCOPED_TRACE(Describe(input));
        const auto shades = AccentShades(input);
        // Starts below any possible value, so the first shade passes the growth check whatever it
        // is.
        float previous = -1;
        for (const auto& shade : shades) {
            // Values grow until they reach 1, where they are clamped.
            const float value = std::max({shade.r, shade.g, shade.b});
            // Once a shade has reached 1 the later ones cannot grow, so they must stay at exactly
            // 1. Asking for growth there would fail on bright accents.
            if (previous < 1) {
                EXPECT_GT(value, previous);
            } else {
                EXPECT_EQ(value, 1.0f);
            }
            previous = value;
            EXPECT_EQ(shade.a, 1.0f);
            for (float channel : {shade.r, shade.g, shade.b}) {
                EXPECT_GE(channel, 0.0f);
                EXPECT_LE(channel, 1.0f);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// BuildTheme

TEST(Theme, LightAndDarkColoursForAnAccent) {
    // A translucent accent shows which fields keep the accent's alpha (only `accent`).
    const D2D1_COLOR_F acc = Colour(0.2f, 0.4f, 0.6f, 0.8f);
    // Moves each channel the fraction k of its way to white and sets the alpha separately. With k
    // = 0.25 the accent's 0.2, 0.4 and 0.6 become 0.4, 0.55 and 0.7.
    const auto mix = [&](float k, float alpha) {
        return Colour(acc.r + (1 - acc.r) * k, acc.g + (1 - acc.g) * k, acc.b + (1 - acc.b) * k, alpha);
    };
    // The accent's channels with a given alpha in place of its own 0.8.
    const auto rgb = [&](float alpha) { return Colour(acc.r, acc.g, acc.b, alpha); };
    const auto shades = AccentShades(acc);
    // One row carries the expected colour for both appearances, so a field cannot be checked in
    // one and forgotten in the other.
    struct Row {
        Field field;
        D2D1_COLOR_F light;
        D2D1_COLOR_F dark;
    };
    // Rows that use rgb, mix, acc or shades follow the accent; those with Hex are fixed and must
    // not change with it. In the dark theme the strong and subtle selection fills and the
    // selection text are mixed towards white, while selectionFill keeps the plain accent channels.
    const Row rows[] = {
        {{"background", &Theme::background}, Hex(0xF3F5F1, 1), Hex(0x1A1A1A, 1)},
        {{"text", &Theme::text}, Hex(0x303B50, 1), Hex(0xFFFFFF, 1)},
        {{"textSecondary", &Theme::textSecondary}, Hex(0x66748A, 1), Hex(0xFFFFFF, 0.6063f)},
        {{"textTertiary", &Theme::textTertiary}, Hex(0x929CAE, 1), Hex(0xFFFFFF, 0.4f)},
        {{"hoverFill", &Theme::hoverFill}, Hex(0x527D70, 0.055f), Hex(0xFFFFFF, 0.08f)},
        {{"pressedFill", &Theme::pressedFill}, Hex(0x527D70, 0.09f), Hex(0xFFFFFF, 0.06f)},
        {{"selectionFill", &Theme::selectionFill}, rgb(0.095f), rgb(0.15f)},
        {{"selectionFillInactive", &Theme::selectionFillInactive}, Hex(0x71877B, 0.075f), Hex(0xFFFFFF, 0.08f)},
        {{"selectionFillStrong", &Theme::selectionFillStrong}, rgb(0.3f), mix(0.25f, 0.45f)},
        {{"selectionFillSubtle", &Theme::selectionFillSubtle}, rgb(0.08f), mix(0.25f, 0.12f)},
        {{"selectionText", &Theme::selectionText}, rgb(1), mix(0.35f, 1)},
        {{"controlFill", &Theme::controlFill}, Hex(0xFFFFFF, 0.9f), Hex(0xFFFFFF, 0.0605f)},
        {{"controlFillHover", &Theme::controlFillHover}, Hex(0xFFFFFF, 1), Hex(0xFFFFFF, 0.0837f)},
        {{"controlFillFocused", &Theme::controlFillFocused}, Hex(0xFFFFFF, 1), Hex(0x1E1E1E, 1)},
        {{"controlFillDisabled", &Theme::controlFillDisabled}, Hex(0xF2F5F0, 0.65f), Hex(0xFFFFFF, 0.0419f)},
        {{"border", &Theme::border}, Hex(0xDCE3D9, 1), Hex(0xFFFFFF, 0.045f)},
        {{"divider", &Theme::divider}, Hex(0xE5EAE3, 1), Hex(0xFFFFFF, 0.06f)},
        {{"strongStroke", &Theme::strongStroke}, Hex(0xA6B5A9, 0.65f), Hex(0xFFFFFF, 0.5442f)},
        {{"flyoutBackground", &Theme::flyoutBackground}, Hex(0xFFFFFF, 1), Hex(0x2B2B2B, 1)},
        {{"textSecondaryTranslucent", &Theme::textSecondaryTranslucent}, Hex(0x000000, 0.61f), Hex(0xFFFFFF, 0.72f)},
        {{"chromeBackground", &Theme::chromeBackground}, Hex(0xF1F3EE, 1), Hex(0x1A1A1A, 1)},
        {{"layerBackground", &Theme::layerBackground}, Hex(0xF7F8F4, 1), Hex(0x202020, 1)},
        {{"cardBackground", &Theme::cardBackground}, Hex(0xFFFFFF, 1), Hex(0x272727, 1)},
        {{"accent", &Theme::accent}, acc, acc},
        {{"accentLight", &Theme::accentLight}, shades[3], shades[3]},
        {{"accentDark", &Theme::accentDark}, shades[2], shades[2]},
        {{"textOnAccent", &Theme::textOnAccent}, Hex(0xFFFFFF, 1), Hex(0xFFFFFF, 1)},
        {{"danger", &Theme::danger}, Hex(0xC42B1C, 1), Hex(0xC42B1C, 1)},
        {{"dangerPressed", &Theme::dangerPressed}, Hex(0xC42B1C, 0.85f), Hex(0xC42B1C, 0.85f)},
        {{"surfaceAlt", &Theme::surfaceAlt}, Hex(0xF7F8F4, 1), Hex(0x1E1E1E, 1)},
        {{"dividerAlt", &Theme::dividerAlt}, Hex(0xE5EAE3, 1), Hex(0xFFFFFF, 0.08f)},
        {{"hoverFillAlt", &Theme::hoverFillAlt}, Hex(0x527D70, 0.055f), Hex(0xFFFFFF, 0.08f)},
        {{"selectionFillAlt", &Theme::selectionFillAlt}, rgb(0.095f), rgb(0.15f)},
        {{"scrollThumb", &Theme::scrollThumb}, Hex(0x9BAF9E, 0.48f), Hex(0xFFFFFF, 0.35f)},
        {{"chromeBackgroundAlt", &Theme::chromeBackgroundAlt}, Hex(0xF1F3EE, 1), Hex(0x1E1E1E, 1)},
        {{"surfaceRaised", &Theme::surfaceRaised}, Hex(0xF7F8F4, 1), Hex(0x2C2C2C, 1)},
        {{"surfaceBase", &Theme::surfaceBase}, Hex(0xFFFFFF, 1), Hex(0x202020, 1)},
        {{"surfaceSunken", &Theme::surfaceSunken}, Hex(0xF7F8F4, 1), Hex(0x151515, 1)},
        {{"markAmber", &Theme::markAmber}, Hex(0xBCA270, 1), Hex(0xFFCD70, 1)},
        {{"markBlue", &Theme::markBlue}, Hex(0x839FC4, 1), Hex(0x78B0E8, 1)},
        {{"overlayBackground", &Theme::overlayBackground}, Hex(0x303B50, 0.85f), Hex(0x000000, 0.6f)},
        {{"overlayText", &Theme::overlayText}, Hex(0xFFFFFF, 1), Hex(0xFFFFFF, 1)},
    };
    // When kThemeColourCount changes, the test stops compiling until the table has as many rows
    // again.
    static_assert(std::size(rows) == kThemeColourCount);

    const Theme light = BuildTheme(false, acc);
    const Theme dark = BuildTheme(true, acc);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field.name);
        // The member access row.field.member binds before .*, so this reads the field of the theme
        // that the row points to.
        EXPECT_TRUE(SameColour(light.*row.field.member, row.light)) << "light";
        EXPECT_TRUE(SameColour(dark.*row.field.member, row.dark)) << "dark";
    }
}

// A colour is dark when its weighted brightness is strictly below 0.5. The two built backgrounds
// lie far on either side; the table then tests the limit itself.
TEST(Theme, BackgroundsFollowTheDarkFrameRule) {
    const D2D1_COLOR_F acc = Hex(0x527D70, 1);
    EXPECT_TRUE(SameColour(BuildTheme(false, acc).background, Hex(0xF3F5F1, 1)));
    EXPECT_TRUE(SameColour(BuildTheme(true, acc).background, Hex(0x1A1A1A, 1)));
    EXPECT_FALSE(IsDarkColour(BuildTheme(false, acc).background));
    EXPECT_TRUE(IsDarkColour(BuildTheme(true, acc).background));

    struct Case {
        const char* name;
        D2D1_COLOR_F colour;
        bool dark;
    };
    // 0.49999997f is the closest float below 0.5, so the first two rows fix the limit to the last
    // bit: a comparison that counts 0.5 as dark, or weights whose sum rounds below 1, would fail.
    // Red at full strength is still dark, so its weight alone is under one half.
    const Case cases[] = {
        {"mid grey is exactly 0.5", Colour(0.5f, 0.5f, 0.5f), false},
        {"just below mid grey", Colour(0.49999997f, 0.49999997f, 0.49999997f), true},
        {"pure green counts most", Colour(0, 0.7f, 0), false},
        {"pure red counts little", Colour(1, 0, 0), true},
        {"pure blue counts least", Colour(0, 0, 1), true},
        {"alpha is ignored", Colour(1, 1, 1, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDarkColour(c.colour), c.dark);
    }
}

// Text on the accent switches at the same limit as IsDarkColour, and the choice must not depend on
// the appearance, so every row is built both ways.
TEST(Theme, TextOnAccentIsWhiteBelowHalfLuminanceAndBlackFromIt) {
    struct Case {
        const char* name;
        D2D1_COLOR_F accent;
        D2D1_COLOR_F expected;
    };
    const D2D1_COLOR_F white = Hex(0xFFFFFF, 1);
    const D2D1_COLOR_F black = Hex(0x000000, 1);
    // The two green rows enclose the weight of green: 0.7 must reach 0.5 and 0.69 must not, so it
    // lies between about 0.714 and 0.725. Converting from sRGB gamma first would turn 0.7 into
    // about 0.45, and the text would come out white.
    const Case cases[] = {
        {"luminance exactly 0.5", Colour(0.5f, 0.5f, 0.5f), black},
        {"luminance just below 0.5", Colour(0.49999997f, 0.49999997f, 0.49999997f), white},
        {"luminance 0.49", Colour(0.49f, 0.49f, 0.49f), white},
        {"default green accent", Hex(0x527D70, 1), white},
        {"yellow accent", Colour(1, 1, 0), black},
        {"translucent light accent, alpha ignored", Colour(0.9f, 0.9f, 0.9f, 0.1f), black},
        {"no gamma: pure green at 0.7", Colour(0, 0.7f, 0), black},
        {"no gamma: pure green at 0.69", Colour(0, 0.69f, 0), white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameColour(BuildTheme(false, c.accent).textOnAccent, c.expected)) << "light";
        EXPECT_TRUE(SameColour(BuildTheme(true, c.accent).textOnAccent, c.expected)) << "dark";
    }
}

TEST(Theme, AccentAlphaStaysOnlyInAccent) {
    // An alpha of 0.4 differs from 1 and from 0.095, so a field that wrongly carries it over is
    // noticed.
    const D2D1_COLOR_F acc = Colour(0.8f, 0.3f, 0.1f, 0.4f);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme t = BuildTheme(dark, acc);
        EXPECT_TRUE(SameColour(t.accent, acc));
        EXPECT_EQ(t.accentLight.a, 1.0f);
        EXPECT_EQ(t.accentDark.a, 1.0f);
        EXPECT_EQ(t.selectionText.a, 1.0f);
        EXPECT_EQ(t.textOnAccent.a, 1.0f);
    }
    // The fill's alpha replaces the accent's and is not multiplied by it; a product would give 0.4
    // * 0.095 = 0.038.
    EXPECT_TRUE(SameColour(BuildTheme(false, acc).selectionFill, Colour(0.8f, 0.3f, 0.1f, 0.095f)));
}

// selectionFillStrong goes a quarter of the way to white and selectionText 35 hundredths. A
// channel of 0.5 becomes 0.5 + 0.5 * 0.25 = 0.625 in the first and 0.675 in the second, while a
// channel already at 1 stays there.
TEST(Theme, DarkMixTowardWhite) {
    struct Case {
        const char* name;
        D2D1_COLOR_F accent;
        D2D1_COLOR_F strong;
        D2D1_COLOR_F text;
    };
    const Case cases[] = {
        {"white stays white", Colour(1, 1, 1), Colour(1, 1, 1, 0.45f), Colour(1, 1, 1, 1)},
        {"black becomes grey", Colour(0, 0, 0), Colour(0.25f, 0.25f, 0.25f, 0.45f), Colour(0.35f, 0.35f, 0.35f, 1)},
        {"each channel steps on its own", Colour(1, 0.5f, 0), Colour(1, 0.625f, 0.25f, 0.45f),
         Colour(1, 0.675f, 0.35f, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme t = BuildTheme(true, c.accent);
        EXPECT_TRUE(SameColour(t.selectionFillStrong, c.strong));
        EXPECT_TRUE(SameColour(t.selectionText, c.text));
        // The light theme does not mix: its selection text is the accent itself, made opaque.
        const Theme light = BuildTheme(false, c.accent);
        EXPECT_TRUE(SameColour(light.selectionText, Colour(c.accent.r, c.accent.g, c.accent.b, 1)));
    }
}

// Uses EXPECT, so one run reports every metric that differs; the caller's trace names the
// appearance.
void ExpectMetrics(const Theme& t) {
    // The values stand in index order. If kMetricCount grows, the added entries here are 0 and the
    // loop fails unless the new metrics are 0 too; if it shrinks, the list is too long to compile.
    const float expected[Theme::kMetricCount] = {12, 12, 8, 4, 28, 32, 36, 12, 48, 40, 24, 224, 2, 6, 2};
    for (size_t i = 0; i < Theme::kMetricCount; ++i) EXPECT_EQ(t.metrics[i], expected[i]) << "metric " << i;
    // The loop knows only indices. These three checks tie names to places, so moving one of these
    // names to an index with another value fails even when the array itself is unchanged.
    EXPECT_EQ(t.metrics[Theme::cardCornerRadius], 12.0f);
    EXPECT_EQ(t.metrics[Theme::controlCornerRadius], 8.0f);
    EXPECT_EQ(t.metrics[Theme::focusStrokeWidth], 2.0f);
}

TEST(Theme, MetricsAreTheSameInAllAppearances) {
    {
        // Each trace lives in its own block, so it is gone before the next appearance is checked
        // and a failure carries one label.
        SCOPED_TRACE("light");
        ExpectMetrics(BuildTheme(false, Hex(0x527D70, 1)));
    }
    {
        SCOPED_TRACE("dark");
        ExpectMetrics(BuildTheme(true, Hex(0x527D70, 1)));
    }
    {
        SCOPED_TRACE("high contrast");
        // The high contrast theme takes neither an accent nor a dark flag, yet its sizes must
        // match the other two, so that switching appearance does not move the layout.
        ExpectMetrics(BuildHighContrastTheme());
    }
}

}  // namespace
}  // namespace quorl::ui
