// The button, check box, radio button, toggle switch, caption button, badge and focus-ring drawers,
// read back from a real window: fills per kind and state against the theme colours they stand for,
// elevation lines, content placement, focus rings, light against dark, scale, and silence when the
// painter is not attached.

#include "ui/fluent/painter.h"

#include "tests/ui/painter_canvas.h"
#include "ui/graphics/accent_shades.h"
#include "ui/graphics/theme.h"

#include <gtest/gtest.h>

#include <array>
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

// Expected colours keep their alpha separate, and the tests blend them over the theme's background
// before comparing. That lets a table row state a control's own translucent fill without knowing
// what lies beneath it.
D2D1_COLOR_F PainterControlsWhite(float a) { return {1, 1, 1, a}; }
D2D1_COLOR_F PainterControlsBlack(float a) { return {0, 0, 0, a}; }
// Takes the channels as 0 to 255 but the alpha as 0 to 1, so a call can mix both: (249, 249, 249,
// 0.5f) is a light grey at half strength.
D2D1_COLOR_F PainterControlsRgb255(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
// The index is not checked, so i must be a valid position in the accent's shades. The tables here
// use 1 to 5.
D2D1_COLOR_F Shade(const Theme& t, int i) { return AccentShades(t.accent)[size_t(i)]; }
// Alpha 0 blends to the bare background, which is how a row says that the control has no fill. The
// unused parameter lets the function stand in a table as a ColourOf.
D2D1_COLOR_F Transparent(const Theme&) { return {}; }

// Paint takes the theme, the high-contrast flag, the scale and the drawing callback, plus an
// optional last flag that leaves the painter unattached when false. CountDiffering counts the
// pixels that differ from a colour, inside the given rectangle when its bool is true and outside
// it when false. An outside count of 0 therefore means that nothing spilled.
class PainterControlsTest : public paint_test::PainterCanvas {};

constexpr D2D1_RECT_F kButton{20, 20, 140, 52};
// Centre of kButton, (20 + 140) / 2 and, below, (20 + 52) / 2. Change these together with the
// rectangle, or the fill checks will sample the wrong place.
constexpr int kButtonCentreX = 80;
constexpr int kButtonCentreY = 36;

// The colour is a function and not a value because the theme is built per case inside the loop,
// and many expectations are that theme's accent, one of its shades or its danger colours.
struct ButtonFillCase {
    const char* name;
    bool dark;
    int kind;
    bool enabled, hover, pressed, checked;
    ColourOf fill;  // composited over the background at the button's centre
};

TEST_F(PainterControlsTest, ButtonFillFollowsKindAndState) {
    // The rows also pin down which state wins. Pressed beats hover: the light standard button
    // drops to 0.3 although hover is set as well. Disabled beats hover: the disabled subtle button
    // stays transparent under the pointer. A checked toggle takes the accent button's colours, and
    // an unchecked one those of its plain counterpart.
    const ButtonFillCase cases[] = {
        {"standard light at rest", false, kButtonStandard, true, false, false, false, [](auto&) { return PainterControlsWhite(0.7f); }},
        {"standard light hovered", false, kButtonStandard, true, true, false, false,
         [](auto&) { return PainterControlsRgb255(249, 249, 249, 0.5f); }},
        {"standard light pressed", false, kButtonStandard, true, true, true, false,
         [](auto&) { return PainterControlsRgb255(249, 249, 249, 0.3f); }},
        {"standard light disabled", false, kButtonStandard, false, true, false, false,
         [](auto&) { return PainterControlsRgb255(249, 249, 249, 0.3f); }},
        {"standard dark at rest", true, kButtonStandard, true, false, false, false, [](auto&) { return PainterControlsWhite(0.0605f); }},
        {"standard dark hovered", true, kButtonStandard, true, true, false, false, [](auto&) { return PainterControlsWhite(0.0837f); }},
        {"standard dark pressed", true, kButtonStandard, true, false, true, false, [](auto&) { return PainterControlsWhite(0.0326f); }},
        {"standard dark disabled", true, kButtonStandard, false, false, false, false,
         [](auto&) { return PainterControlsWhite(0.0419f); }},
        {"accent light at rest", false, kButtonAccent, true, false, false, false, [](auto& t) { return t.accent; }},
        {"accent light hovered", false, kButtonAccent, true, true, false, false, [](auto& t) { return Shade(t, 3); }},
        {"accent light pressed", false, kButtonAccent, true, true, true, false, [](auto& t) { return Shade(t, 5); }},
        {"accent dark hovered", true, kButtonAccent, true, true, false, false, [](auto& t) { return Shade(t, 2); }},
        {"accent dark pressed", true, kButtonAccent, true, false, true, false, [](auto& t) { return Shade(t, 1); }},
        {"accent light disabled", false, kButtonAccent, false, false, false, false,
         [](auto&) { return PainterControlsRgb255(205, 205, 205); }},
        {"accent dark disabled", true, kButtonAccent, false, false, false, false, [](auto&) { return PainterControlsRgb255(52, 52, 52); }},
        {"danger at rest", false, kButtonDanger, true, false, false, false, [](auto& t) { return t.danger; }},
        {"danger hovered", true, kButtonDanger, true, true, false, false, [](auto& t) { return t.dangerPressed; }},
        {"subtle at rest", false, kButtonSubtle, true, false, false, false, Transparent},
        {"subtle light hovered", false, kButtonSubtle, true, true, false, false, [](auto&) { return PainterControlsBlack(9 / 255.0f); }},
        {"subtle dark pressed", true, kButtonSubtle, true, true, true, false, [](auto&) { return PainterControlsWhite(6 / 255.0f); }},
        {"subtle disabled hovered", false, kButtonSubtle, false, true, false, false, Transparent},
        {"toggle checked", false, kButtonToggle, true, false, false, true, [](auto& t) { return t.accent; }},
        {"toggle unchecked", false, kButtonToggle, true, false, false, false, [](auto&) { return PainterControlsWhite(0.7f); }},
        {"subtle toggle checked", true, kButtonSubtleToggle, true, true, false, true,
         [](auto& t) { return Shade(t, 2); }},
        {"subtle toggle unchecked", true, kButtonSubtleToggle, true, false, false, false, Transparent},
    };
    for (const ButtonFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        // No label, chevron or focus is set, so the centre pixel shows the fill alone.
        ButtonSpec spec;
        spec.rect = kButton;
        spec.kind = c.kind;
        spec.enabled = c.enabled;
        spec.hover = c.hover;
        spec.pressed = c.pressed;
        spec.checked = c.checked;
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
        // Stops before any pixel is looked up if nothing could be read back.
        ASSERT_FALSE(p.Empty());
        // Blending example: black at 9/255 over a white background would leave 255 - 9 = 246 in
        // each channel. The tolerance of 1 absorbs rounding.
        EXPECT_TRUE(test::NearRgb(p.At(kButtonCentreX, kButtonCentreY), OverRgb(c.fill(theme), theme.background), 1))
            << std::hex << test::Rgb(p.At(kButtonCentreX, kButtonCentreY)) << " expected "
            << OverRgb(c.fill(theme), theme.background);
        // Nothing spills beyond the button without a focus ring.
        EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 20, 20, 140, 52, false, 1), 0);
    }
}

TEST_F(PainterControlsTest, HighContrastButtonsUseTheSystemColours) {
    // Takes no accent and no dark flag, so the expected colours come straight from this theme's
    // fields.
    const Theme theme = BuildHighContrastTheme();
    struct Case {
        const char* name;
        int kind;
        bool enabled, hover;
        ColourOf fill;
    } const cases[] = {
        {"accent", kButtonAccent, true, false, [](auto& t) { return t.accent; }},
        {"danger", kButtonDanger, true, false, [](auto& t) { return t.danger; }},
        {"standard hovered", kButtonStandard, true, true, [](auto& t) { return t.hoverFill; }},
        {"standard disabled", kButtonStandard, false, true, [](auto& t) { return t.controlFill; }},
        {"subtle at rest", kButtonSubtle, true, false, Transparent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonSpec spec;
        spec.rect = kButton;
        spec.kind = c.kind;
        spec.enabled = c.enabled;
        spec.hover = c.hover;
        // The second argument puts the painter in high-contrast mode. It goes together with the
        // high-contrast theme, and a test should not set one without the other.
        const test::Pixels p = Paint(theme, true, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
        EXPECT_TRUE(test::NearRgb(p.At(kButtonCentreX, kButtonCentreY), OverRgb(c.fill(theme), theme.background), 1));
    }
}

TEST_F(PainterControlsTest, ElevationLineLiesOnTheLitEdge) {
    struct Case {
        const char* name;
        bool dark;
        int kind;
        bool lineOnTop;
        // The outline colour is expected on both edges, and the line colour is blended on top of
        // it at one edge. Only the dark standard button carries the line at the top; the accent
        // button has it at the bottom in both themes.
        ColourOf outline;
        ColourOf line;
    } const cases[] = {
        {"standard dark: line on top", true, kButtonStandard, true, [](auto&) { return PainterControlsWhite(0.053f); },
         [](auto&) { return PainterControlsWhite(0.08f); }},
        {"standard light: line at the bottom", false, kButtonStandard, false, [](auto&) { return PainterControlsBlack(0.073f); },
         [](auto&) { return PainterControlsBlack(0.183f); }},
        {"accent dark: line at the bottom", true, kButtonAccent, false, [](auto& t) { return Shade(t, 3); },
         [](auto& t) { return Shade(t, 4); }},
        {"accent light: line at the bottom", false, kButtonAccent, false, [](auto& t) { return Shade(t, 3); },
         [](auto& t) { return Shade(t, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        ButtonSpec spec;
        spec.rect = kButton;
        spec.kind = c.kind;
        spec.elevated = true;
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
        // The fill is read from the picture instead of being worked out again, so a wrong fill
        // colour fails the fill test and not this one.
        const D2D1_COLOR_F under = paint_test::FromRgb(test::Rgb(p.At(kButtonCentreX, kButtonCentreY)));
        // The outline runs round both edges; the line is composited over it on one of them.
        const D2D1_COLOR_F outline = c.outline(theme);
        const uint32_t plainEdge = OverRgb(outline, under);
        // Two blends in drawing order. On the light standard button the outline keeps 0.927 of
        // what is beneath and the line keeps 0.817 of that, about 0.757 in total, so a white fill
        // would end near 193 at the bottom and near 236 at the top.
        const uint32_t lineEdge = OverRgb(c.line(theme), paint_test::FromRgb(plainEdge));
        const uint32_t topWant = c.lineOnTop ? lineEdge : plainEdge;
        const uint32_t bottomWant = c.lineOnTop ? plainEdge : lineEdge;
        EXPECT_TRUE(test::NearRgb(p.At(kButtonCentreX, 20), topWant, 2))
            << std::hex << test::Rgb(p.At(kButtonCentreX, 20)) << " expected " << topWant;
        // The rectangle ends at 52, so row 51 is the last one inside it, as row 20 is the first.
        EXPECT_TRUE(test::NearRgb(p.At(kButtonCentreX, 51), bottomWant, 2))
            << std::hex << test::Rgb(p.At(kButtonCentreX, 51)) << " expected " << bottomWant;
    }
}

TEST_F(PainterControlsTest, LabelIsCentredAloneAndLeadingBesideAChevron) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme theme = BuildTheme(dark, kTestAccent);
        const uint32_t background = ToRgb(theme.background);
        ButtonSpec spec;
        spec.rect = {20, 20, 200, 52};
        spec.kind = kButtonSubtle;  // no fill: every differing pixel is content
        spec.label = L"Open";
        const test::Pixels centred = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
        // The content box is inset by 8 at the sides: 20 + 8 = 28 to 200 - 8 = 192.
        EXPECT_GT(CountDiffering(centred, background, 28, 20, 192, 52, true), 20);
        EXPECT_EQ(CountDiffering(centred, background, 20, 20, 200, 52, false), 0);
        const auto [first, last] = InkColumns(centred, background);
        // A negative first column means that no ink was found, and the centring sum below would
        // then be meaningless.
        ASSERT_GE(first, 0);
        // The button's middle is (20 + 200) / 2 = 110. Centring places the laid-out text and not
        // its visible ink, so the ink's middle may be a few pixels off.
        EXPECT_NEAR((first + last) / 2.0, 110.0, 3.0);
        // The ink is the theme's text colour: the darkest (light) or brightest (dark) pixel matches it.
        int best = 255;
        // Text smoothing mixes most stroke pixels with the background, so the search keeps the
        // single closest pixel. It starts from 255, the largest distance a channel can have.
        for (int y = 20; y < 52; ++y)
            for (int x = first; x <= last; ++x)
                best = std::min(best, paint_test::ChannelDistance(test::Rgb(centred.At(x, y)), ToRgb(theme.text)));
        EXPECT_LE(best, 40);

        // The same spec is drawn again with one change, so the label's move from the centre to the
        // left is due to the chevron alone.
        spec.chevron = true;
        const test::Pixels leading = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
        const auto [leadFirst, leadLast] = InkColumns(leading, background);
        EXPECT_LT(leadFirst, 36) << "the label starts at the content box";
        // The chevron's box is the last 16 of the content box, x 176 to 192, so ink beyond 170
        // must be the chevron and not the short label at the other end.
        EXPECT_GT(leadLast, 170) << "the chevron sits at the trailing edge";
        EXPECT_EQ(CountDiffering(leading, background, 20, 20, 200, 52, false), 0);
    }
}

TEST_F(PainterControlsTest, ChevronTurnFlipsTheChevron) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    ButtonSpec spec;
    spec.rect = {20, 20, 100, 60};
    // A subtle button at rest has no fill and this one has no label, so the picture holds the
    // chevron and nothing else.
    spec.kind = kButtonSubtle;
    spec.chevron = true;
    // The chevron box is the last 16 DIPs of the content box (inset 8 at the sides, 4 at the top and
    // bottom): (76, 24, 92, 56), turning about its centre (84, 40).
    const auto draw = [&](float turn) {
        // The three drawings share one spec and differ only in the turn.
        spec.chevronTurn = turn;
        return Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
    };
    const test::Pixels down = draw(0);
    const test::Pixels up = draw(1);
    const test::Pixels negative = draw(-1);
    // Without this check, an empty drawing would pass the reflection test below, because a blank
    // box matches its own reflection.
    ASSERT_GT(CountDiffering(down, background, 76, 24, 92, 56, true, 30), 4) << "the chevron is drawn";
    EXPECT_EQ(negative.bgra, down.bgra) << "a negative turn draws the chevron unrotated";
    // A half turn is a point reflection about the box centre: pixel (x, y) of the turned chevron is
    // pixel (167 - x, 79 - y) of the upright one, and the two drawings differ.
    int mismatched = 0, changed = 0;
    for (int y = 24; y < 56; ++y) {
        for (int x = 76; x < 92; ++x) {
            // The offsets come from reflecting pixel centres: x + 0.5 about 84 becomes 167.5 - x,
            // which is the centre of pixel 167 - x, and likewise 79 - y about 40. Pixel (76, 24)
            // thus pairs with (91, 55). The loop bounds match the chevron box exactly, so the
            // partner stays inside it.
            if (!test::NearRgb(up.At(x, y), test::Rgb(down.At(167 - x, 79 - y)), 48)) ++mismatched;
            // Compares the same position in both drawings. It guards against a turn that has no
            // effect, which the reflection count alone would miss for a symmetrical shape.
            if (!test::NearRgb(up.At(x, y), test::Rgb(down.At(x, y)), 48)) ++changed;
        }
    }
    // A few mismatches are allowed because edge smoothing need not come out identical after a half
    // turn.
    EXPECT_LE(mismatched, 3);
    EXPECT_GT(changed, 4);
}

TEST_F(PainterControlsTest, CheckedSubtleToggleLooksExactlyLikeAnAccentButton) {
    const Theme theme = BuildTheme(true, kTestAccent);
    ButtonSpec spec;
    spec.rect = kButton;
    // The label, the elevation and the hover state are all set so that the comparison covers text,
    // edge lines and fill together.
    spec.label = L"Pin";
    spec.elevated = true;
    spec.hover = true;
    spec.kind = kButtonAccent;
    const test::Pixels accent = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
    spec.kind = kButtonSubtleToggle;
    // Set only for the second drawing: the accent button has to reach the same picture without
    // being checked.
    spec.checked = true;
    const test::Pixels toggle = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
    // Compares the raw bytes with no tolerance, so both kinds must go through the same colours and
    // the same geometry.
    EXPECT_EQ(accent.bgra, toggle.bgra);
}

TEST_F(PainterControlsTest, FocusRingHugsTheControlOnlyWhenFocused) {
    const Theme theme = BuildTheme(false, kTestAccent);
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        ButtonSpec spec;
        // The kind is left at its default, because the ring is expected around the button and does
        // not depend on its fill.
        spec.rect = kButton;
        spec.focused = focused;
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawButton(spec); });
        // The ring lies just outside the rectangle: grown by 1, stroked 2 wide inward.
        const uint32_t left = p.At(19, kButtonCentreY);
        const uint32_t above = p.At(kButtonCentreX, 19);
        if (focused) {
            // Growing the rectangle by 1 puts the ring's outer edge at x = 19 and y = 19, so these
            // two samples fall on its outermost pixels. Those may be softened, hence the wider
            // tolerance of 12.
            EXPECT_TRUE(test::NearRgb(left, ToRgb(theme.accent), 12)) << std::hex << test::Rgb(left);
            EXPECT_TRUE(test::NearRgb(above, ToRgb(theme.accent), 12)) << std::hex << test::Rgb(above);
            // Allows the ring a margin of 3 on each side of the button, and beyond that the frame
            // must be untouched.
            EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 17, 17, 143, 55, false, 1), 0);
        } else {
            EXPECT_TRUE(test::NearRgb(left, ToRgb(theme.background), 1));
            EXPECT_TRUE(test::NearRgb(above, ToRgb(theme.background), 1));
        }
    }
}

// A check box in (20, 20, 200, 58): the 18 square box spans x 20..38 and y 30..48.
struct ToggleCase {
    const char* name;
    bool dark;
    // The rows fill this by position: enabled, hover, pressed, checked, then a fifth flag that is
    // false in all of them. A change to the member order would silently alter what the rows mean.
    ToggleState state;
    ColourOf fill;
};

TEST_F(PainterControlsTest, CheckBoxFillFollowsState) {
    // Checked rows expect accent shades while enabled, but plain translucent black or white once
    // disabled. An unchecked disabled box has no fill at all in the light theme.
    const ToggleCase cases[] = {
        {"light at rest", false, {true, false, false, false, false}, [](auto&) { return PainterControlsBlack(6 / 255.0f); }},
        {"light hovered", false, {true, true, false, false, false}, [](auto&) { return PainterControlsBlack(13 / 255.0f); }},
        {"light pressed", false, {true, true, true, false, false}, [](auto&) { return PainterControlsBlack(31 / 255.0f); }},
        {"light disabled", false, {false, false, false, false, false}, Transparent},
        {"light checked", false, {true, false, false, true, false}, [](auto& t) { return t.accent; }},
        {"light checked hovered", false, {true, true, false, true, false}, [](auto& t) { return Shade(t, 3); }},
        {"light checked pressed", false, {true, true, true, true, false}, [](auto& t) { return Shade(t, 4); }},
        {"light checked disabled", false, {false, false, false, true, false}, [](auto&) { return PainterControlsBlack(56 / 255.0f); }},
        {"dark at rest", true, {true, false, false, false, false}, [](auto&) { return PainterControlsBlack(26 / 255.0f); }},
        {"dark hovered", true, {true, true, false, false, false}, [](auto&) { return PainterControlsWhite(11 / 255.0f); }},
        {"dark checked pressed", true, {true, false, true, true, false}, [](auto& t) { return Shade(t, 1); }},
        {"dark checked disabled", true, {false, false, false, true, false}, [](auto&) { return PainterControlsWhite(41 / 255.0f); }},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) {
            // An empty label leaves just the box in the picture. The rectangle's middle is (20 +
            // 58) / 2 = 39, and the box reaches 9 above and below it.
            painter.DrawCheckBox({20, 20, 200, 58}, std::wstring_view(), c.state);
        });
        // Inside the box, away from its outline and from the check mark.
        EXPECT_TRUE(test::NearRgb(p.At(29, 33), OverRgb(c.fill(theme), theme.background), 1))
            << std::hex << test::Rgb(p.At(29, 33));
        // The box's interior is the plain fill except where the check mark crosses it.
        const int marked = CountDiffering(p, OverRgb(c.fill(theme), theme.background), 22, 32, 36, 46, true, 25);
        if (c.state.checked) {
            EXPECT_GT(marked, 10) << "check mark present";
        } else {
            EXPECT_EQ(marked, 0) << "no check mark";
        }
    }
}

TEST_F(PainterControlsTest, CheckBoxKeepsItsBoxInALowRectangleAndWritesItsLabel) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    ToggleState state;
    state.checked = true;
    const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) {
        // This rectangle is 10 high and the box 18, so the box spans y 36 to 54 and sticks out by
        // 4 at the top and at the bottom.
        painter.DrawCheckBox({20, 40, 200, 50}, L"Hidden items", state);
    });
    // The box is 18 high, centred on y 45 whatever the rectangle's height.
    EXPECT_TRUE(test::NearRgb(p.At(29, 37), ToRgb(theme.accent), 2));
    EXPECT_TRUE(test::NearRgb(p.At(29, 52), ToRgb(theme.accent), 2));
    // The label starts 8 right of the box and is clipped to the rectangle.
    EXPECT_GT(CountDiffering(p, background, 46, 40, 200, 50, true), 20);
    // The gap between box and label, x 38 to 46, is checked over the full height of the canvas, so
    // neither the box nor the label may reach into it.
    EXPECT_EQ(CountDiffering(p, background, 38, 0, 46, kHeight, true), 0);
}

TEST_F(PainterControlsTest, RadioButtonRingAndCentreFollowState) {
    struct Case {
        const char* name;
        bool dark;
        ToggleState state;
        ColourOf centre;
        ColourOf ring;  // 8.5 from the centre: the checked ring, else the inner fill
    } const cases[] = {
        {"light checked", false, {true, false, false, true, false}, [](auto&) { return PainterControlsWhite(1); },
         [](auto& t) { return t.accent; }},
        {"dark checked", true, {true, false, false, true, false}, [](auto&) { return PainterControlsBlack(1); },
         [](auto& t) { return t.accent; }},
        {"light checked disabled", false, {false, false, false, true, false}, [](auto&) { return PainterControlsWhite(1); },
         [](auto&) { return PainterControlsBlack(55 / 255.0f); }},
        {"light at rest", false, {true, false, false, false, false}, [](auto&) { return PainterControlsBlack(6 / 255.0f); },
         [](auto&) { return PainterControlsBlack(6 / 255.0f); }},
        {"light hovered", false, {true, true, false, false, false}, [](auto&) { return PainterControlsBlack(15 / 255.0f); },
         [](auto&) { return PainterControlsBlack(15 / 255.0f); }},
        {"dark hovered", true, {true, true, false, false, false}, [](auto&) { return PainterControlsWhite(11 / 255.0f); },
         [](auto&) { return PainterControlsWhite(11 / 255.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        // Circle centre (30, 40), diameter 20.
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) {
            // The circle starts at the rectangle's left edge and is centred on its height: x 20 to
            // 40, y 30 to 50.
            painter.DrawRadioButton({20, 20, 200, 60}, std::wstring_view(), c.state);
        });
        EXPECT_TRUE(test::NearRgb(p.At(30, 40), OverRgb(c.centre(theme), theme.background), 1))
            << std::hex << test::Rgb(p.At(30, 40));
        // The centre of pixel 38 is at 38.5, which is the 8.5 from the circle's centre that the
        // table speaks of.
        EXPECT_TRUE(test::NearRgb(p.At(38, 40), OverRgb(c.ring(theme), theme.background), 2))
            << std::hex << test::Rgb(p.At(38, 40));
        // The bounds are the circle's square widened by 1 on each side, which leaves room for the
        // softened rim.
        EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 19, 29, 41, 51, false, 1), 0);
    }
}

TEST_F(PainterControlsTest, ToggleSwitchThumbFollowsFlagOrKnobPosition) {
    struct Case {
        const char* name;
        bool dark;
        bool on;
        // At -1 the thumb's place follows the on/off flag. From 0 to 1 the value gives the place
        // itself, as while the thumb is moving.
        float knob;
        float travel;  // where the thumb should sit, 0..1
        ColourOf thumb;
        ColourOf track;  // at the track's end opposite the thumb
    } const cases[] = {
        {"light off at rest", false, false, -1, 0, [](auto&) { return PainterControlsBlack(156 / 255.0f); }, Transparent},
        {"light on at rest", false, true, -1, 1, [](auto&) { return PainterControlsWhite(1); }, [](auto& t) { return t.accent; }},
        {"dark on at rest", true, true, -1, 1, [](auto&) { return PainterControlsBlack(1); }, [](auto& t) { return t.accent; }},
        {"dark off at rest", true, false, -1, 0, [](auto&) { return PainterControlsWhite(201 / 255.0f); }, Transparent},
        {"on, knob halfway", false, true, 0.5f, 0.5f, [](auto&) { return PainterControlsWhite(1); }, [](auto& t) { return t.accent; }},
        {"off, knob halfway", false, false, 0.5f, 0.5f, [](auto&) { return PainterControlsBlack(156 / 255.0f); }, Transparent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        SwitchState state;
        state.checked = c.on;
        state.knobPosition = c.knob;
        // Track (20, 29, 62, 51); inner (21, 30, 61, 50), c = 10: thumb centres from x 31 to x 51.
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) {
            painter.DrawToggleSwitch({20, 20, 200, 60}, std::wstring_view(), state);
        });
        // The thumb's centre moves 20 in all, so travel 0, 0.5 and 1 give x = 31, 41 and 51.
        const int thumbX = int(31 + 20 * c.travel);
        // Under the thumb lies the track's fill: the accent when on, nothing at rest when off.
        const D2D1_COLOR_F under = c.on ? c.track(theme) : theme.background;
        EXPECT_TRUE(test::NearRgb(p.At(thumbX, 40), OverRgb(c.thumb(theme), under), 2))
            << std::hex << test::Rgb(p.At(thumbX, 40));
        // Halfway, neither end lies opposite the thumb, so the track is sampled only when the
        // thumb rests at one end.
        if (c.travel != 0.5f) {
            // Both points are 4 inside the inner track of 21 to 61: 25 when the thumb is on the
            // right, 57 when it is on the left.
            const int farX = c.travel > 0.5f ? 25 : 57;
            EXPECT_TRUE(test::NearRgb(p.At(farX, 40), OverRgb(c.track(theme), theme.background), 2))
                << std::hex << test::Rgb(p.At(farX, 40));
        }
    }
}

TEST_F(PainterControlsTest, CaptionButtonsHoverAndCheck) {
    struct Case {
        const char* name;
        bool dark;
        bool highContrast;
        int kind;
        CaptionButtonState state;
        ColourOf background;
        bool whiteGlyph;
    } const cases[] = {
        {"close hovered", false, false, kCaptionClose, {true, true, false, false},
         [](auto&) { return PainterControlsRgb255(196, 43, 28); }, true},
        {"close hovered in high contrast", false, true, kCaptionClose, {true, true, false, false},
         [](auto&) { return PainterControlsRgb255(196, 43, 28); }, true},
        {"close disabled and hovered", false, false, kCaptionClose, {false, true, false, false}, Transparent, false},
        {"minimise hovered, light", false, false, kCaptionMinimize, {true, true, false, false},
         [](auto&) { return PainterControlsBlack(10 / 255.0f); }, false},
        {"maximise pressed, dark", true, false, kCaptionMaximize, {true, false, true, false},
         [](auto&) { return PainterControlsWhite(7 / 255.0f); }, false},
        {"restore checked, dark", true, false, kCaptionRestore, {true, false, false, true},
         [](auto&) { return PainterControlsWhite(12 / 255.0f); }, false},
        {"other glyph at rest", false, false, 9, {true, false, false, false}, Transparent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's dark flag has no effect in high contrast, because that theme is built without
        // it.
        const Theme theme = c.highContrast ? BuildHighContrastTheme() : BuildTheme(c.dark, kTestAccent);
        static constexpr wchar_t kPin[] = {0xE718, 0};
        const test::Pixels p = Paint(theme, c.highContrast, 1.0f, [&](Painter& painter) {
            painter.DrawCaptionButton({100, 0, 146, 48}, c.kind, kPin, c.state);
        });
        // Two pixels in from the corner, the sample is clear of the glyph and shows the button's
        // fill alone.
        const uint32_t corner = test::Rgb(p.At(102, 2));
        EXPECT_TRUE(test::NearRgb(corner, OverRgb(c.background(theme), theme.background), 1)) << std::hex << corner;
        // The glyph is drawn inside the button's box inset by 12 (a button tall enough for the thin
        // minimise line to show at scale 1).
        const uint32_t behind = OverRgb(c.background(theme), theme.background);
        // The region is (100 + 12, 12) to (146 - 12, 48 - 12). It is compared with the blended
        // fill, so the hover colour itself does not count as a glyph.
        EXPECT_GT(CountDiffering(p, behind, 112, 12, 134, 36, true, 30), 0) << "glyph drawn";
        if (c.whiteGlyph) {
            int white = 0;
            // Searches the whole button for near-white pixels, since the exact place of the thin
            // strokes is not known. The red fill is far from white in green and blue, so a hit can
            // only come from the glyph.
            for (int y = 0; y < 48; ++y)
                for (int x = 100; x < 146; ++x) white += test::NearRgb(p.At(x, y), 0xFFFFFF, 40) ? 1 : 0;
            EXPECT_GT(white, 0);
        }
        EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 100, 0, 146, 48, false, 1), 0);
    }
}

TEST_F(PainterControlsTest, BadgeFillsByKindAndDotsCarryNoText) {
    struct Case {
        const char* name;
        bool dark;
        int kind;
        ColourOf fill;
    } const cases[] = {
        {"accent light", false, kBadgeAccent, [](auto& t) { D2D1_COLOR_F c = t.accent; c.a *= 0.16f; return c; }},
        {"accent dark", true, kBadgeAccent, [](auto& t) { D2D1_COLOR_F c = t.accent; c.a *= 0.24f; return c; }},
        {"success dark", true, kBadgeSuccess, [](auto&) { return PainterControlsRgb255(18, 61, 49); }},
        {"success light", false, kBadgeSuccess, [](auto&) { return PainterControlsRgb255(223, 246, 233); }},
        {"warning dark", true, kBadgeWarning, [](auto&) { return PainterControlsRgb255(68, 54, 22); }},
        {"error light", false, kBadgeError, [](auto&) { return PainterControlsRgb255(253, 231, 233); }},
        {"outlined dark", true, kBadgeOutlined, [](auto&) { return PainterControlsBlack(80 / 255.0f); }},
        {"plain light", false, kBadgePlain, [](auto&) { return PainterControlsBlack(14 / 255.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme theme = BuildTheme(c.dark, kTestAccent);
        BadgeSpec spec;
        spec.rect = {20, 20, 80, 40};
        spec.kind = c.kind;
        // Drawn without text first, so that the centre pixel shows the fill alone.
        const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawBadge(spec); });
        EXPECT_TRUE(test::NearRgb(p.At(50, 30), OverRgb(c.fill(theme), theme.background), 1))
            << std::hex << test::Rgb(p.At(50, 30));

        // One spec is changed step by step from here: text is added, then the dot flag, then the
        // text is removed. The order matters, as each drawing relies on what was set before.
        spec.text = L"12";
        const test::Pixels withText = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawBadge(spec); });
        // The region keeps 7 away from the pill's ends and 1 from its top and bottom, so its
        // rounded ends are not counted as text.
        EXPECT_GT(CountDiffering(withText, OverRgb(c.fill(theme), theme.background), 27, 21, 73, 39, true, 30), 0)
            << "pill text drawn";
        spec.dot = true;
        const test::Pixels dot = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawBadge(spec); });
        spec.text = std::wstring_view();
        const test::Pixels dotNoText = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawBadge(spec); });
        // An exact match of the bytes shows that the dot ignores its text entirely, including in
        // its size.
        EXPECT_EQ(dot.bgra, dotNoText.bgra) << "a dot writes no text";
        // The dot is a circle of radius 10 at (50, 30): nothing at the pill's ends.
        EXPECT_TRUE(test::NearRgb(dot.At(24, 30), ToRgb(theme.background), 1));
    }
}

TEST_F(PainterControlsTest, CustomBadgeColoursWin) {
    const Theme theme = BuildTheme(false, kTestAccent);
    BadgeSpec spec;
    spec.rect = {20, 20, 80, 40};
    // A kind with a fill of its own is chosen on purpose: if the custom colours were ignored, the
    // centre would show the error colour instead.
    spec.kind = kBadgeError;
    spec.useCustomColours = true;
    spec.customFill = PainterControlsRgb255(10, 200, 30);
    spec.customText = PainterControlsWhite(1);
    const test::Pixels p = Paint(theme, false, 1.0f, [&](Painter& painter) { painter.DrawBadge(spec); });
    // 0x0AC81E is the custom fill written as bytes: 0x0A = 10, 0xC8 = 200, 0x1E = 30. The fill is
    // opaque, so no blending is needed.
    EXPECT_TRUE(test::NearRgb(p.At(50, 30), 0x0AC81E, 1));
}

TEST_F(PainterControlsTest, LargerScaleDrawsLargerControls) {
    const Theme theme = BuildTheme(true, kTestAccent);
    const uint32_t background = ToRgb(theme.background);
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
        int extent1;   // drawn width at scale 1
        // The sizes follow from the scale: 18 x 1.5 = 27 for the box and 20 x 1.5 = 30 for the
        // circle. The switch is 42 - 2 x 1 = 40 wide at scale 1 and 63 - 2 x 2 = 59 at 1.5.
        int extent15;  // and at 1.5
    } const cases[] = {
        // The switch's visible track is inset by its stroke width (1, then 2) inside the 42 x s box.
        {"toggle switch", [](Painter& p) { SwitchState s; s.checked = true; p.DrawToggleSwitch({10, 10, 300, 80}, {}, s); }, 40, 59},
        {"check box", [](Painter& p) { ToggleState s; s.checked = true; p.DrawCheckBox({10, 10, 300, 80}, {}, s); }, 18, 27},
        {"radio button", [](Painter& p) { ToggleState s; s.checked = true; p.DrawRadioButton({10, 10, 300, 80}, {}, s); }, 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same callback and the same rectangle are used at both scales, so a difference in
        // width comes from the painter's scale. The controls are drawn checked so that their full
        // width stands out from the background.
        const auto [a0, a1] = InkColumns(Paint(theme, false, 1.0f, c.draw), background);
        const auto [b0, b1] = InkColumns(Paint(theme, false, 1.5f, c.draw), background);
        ASSERT_GE(a0, 0);
        ASSERT_GE(b0, 0);
        // Both column numbers are inclusive, hence the + 1. One pixel of slack allows for softened
        // edges.
        EXPECT_NEAR(a1 - a0 + 1, c.extent1, 1);
        EXPECT_NEAR(b1 - b0 + 1, c.extent15, 1);
    }
}

TEST_F(PainterControlsTest, DetachedPainterDrawsNothing) {
    const Theme theme = BuildTheme(false, kTestAccent);
    const test::Pixels p = Paint(
        theme, false, 1.0f,
        [&](Painter& painter) {
            // Each drawer gets input that would leave visible marks on an attached painter:
            // labels, a focus ring, a half-turned chevron and checked states. The final argument
            // to Paint, false, is what leaves this painter unattached.
            ButtonSpec button;
            button.rect = kButton;
            button.label = L"Open";
            button.kind = kButtonAccent;
            button.focused = true;
            button.chevron = true;
            button.chevronTurn = 0.5f;
            painter.DrawButton(button);
            painter.DrawFocusRing(kButton, 4);
            ToggleState toggle;
            toggle.checked = true;
            painter.DrawCheckBox({20, 60, 200, 90}, L"Check", toggle);
            painter.DrawRadioButton({20, 60, 200, 90}, L"Radio", toggle);
            SwitchState on;
            on.checked = true;
            painter.DrawToggleSwitch({20, 100, 200, 130}, L"Switch", on);
            BadgeSpec badge;
            badge.rect = {220, 20, 280, 40};
            badge.text = L"3";
            painter.DrawBadge(badge);
            painter.DrawCaptionButton({300, 0, 346, 32}, kCaptionClose, {}, {true, true, false, false});
        },
        false);
    // Covers the whole canvas with tolerance 0, so a single changed pixel fails the test.
    EXPECT_EQ(CountDiffering(p, ToRgb(theme.background), 0, 0, kWidth, kHeight, true, 0), 0);
}

}  // namespace
}  // namespace quorl::ui::fluent
