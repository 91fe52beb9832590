// The values behind the staging tray's drawing, without a device: the comparison's height and rows,
// its verdicts, the painting order of the card stack, the empty state's fade, the throw particles over
// a burst, the footer's total text, the card's parts and shadows, and the colours of cards and pills in
// dark, light and high contrast.

#include "ui/renderer/tray_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "tests/ui/theme_colours.h"
#include "tests/ui/renderer/tray_canvas.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/tray_view.h"

namespace quorl::ui {
namespace {

using fluent::paint_colours::Rgb;
using theme_test::SameColour;

using tray_test::kTestAccent;

// A fixture is needed because the total's words come from the UI language, which has to be set up
// before text is built. The tests that use plain TEST compare numbers, colours and rectangles and
// do without it.
class TrayPanelValues : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The language is fixed to en-US so that
    // literals such as "1.5K total" and "3 batches" match whatever language the machine uses; a
    // null name gives the handle of the running executable.
    static void SetUpTestSuite() { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
};

// The expected heights follow from the icon plus 2 DIP, held between 40 and 66, plus 42, and never
// less than 98. Icon 56 gives 58 + 42 = 100, while icon 32 gives 40 + 42 = 82 and is raised to 98.
// The row heights fit (height - 8) / 5, so 100 gives 18.4.
TEST(TrayCompareHeightTest, HeightAndRowsByIconSize) {
    struct Row {
        float icon;
        float height;
        float rowHeight;
    } rows[] = {
        {48, 98, 18},     // the default size: 50 + 42 is below the least height
        {64, 108, 20},    // 66 + 42; the rows reach their largest height
        {32, 98, 18},     // the card's least 40 DIP
        {56, 100, 18.4f},
        {100, 108, 20},   // the card stops at 66 DIP
    };
    // The area stays in pixels while the lengths inside it scale. At 1.5 the panel starts at 590 +
    // 57 = 647 and a 98 DIP panel ends at 794, past the area's bottom of 760, so the expected
    // height is not cut to the area.
    const D2D1_RECT_F area{8, 590, 352, 760};
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(TrayCompareHeight(row.icon), row.height) << row.icon;
        // TrayCompareHeight takes no scale and answers in DIP; the layout returns pixels, so each
        // expected length is multiplied here. The fractional scale catches a length that was left
        // unscaled.
        for (const float s : {1.0f, 1.5f}) {
            const TrayCompareLayout layout = LayoutTrayCompare(area, row.icon, s);
            EXPECT_NEAR(layout.panel.bottom - layout.panel.top, row.height * s, 1e-3f) << row.icon << " at " << s;
            EXPECT_NEAR(layout.row_height, row.rowHeight * s, 1e-3f) << row.icon << " at " << s;
            EXPECT_NEAR(layout.panel.top, area.top + 38.0f * s, 1e-3f);
        }
    }
}

// The kind of content counts only once the state is 3: there 1 and 0 have their own texts, and
// every other kind tried falls back to 2271. Identical content ignores the kind, and a state
// outside the known range is shown like a failure.
TEST(TrayCompareVerdictTest, TextColourAndHoverByState) {
    struct Row {
        const char* name;
        int32_t state;
        int32_t kind;
        int32_t text;
        TrayVerdictColour colour;
        // The hover index is -1 where the verdict offers nothing to point at. In this table only
        // "not compared" (1) and "different text" (2) carry one, so a change that makes another
        // verdict clickable has to change its row.
        int32_t hover;
    } rows[] = {
        {"not compared", 0, -1, 2268, TrayVerdictColour::kAccent, 1},
        {"comparing", 1, -1, 2269, TrayVerdictColour::kSecondary, -1},
        {"identical", 2, 1, 2270, TrayVerdictColour::kAccent, -1},
        {"different text", 3, 1, 2325, TrayVerdictColour::kAccent, 2},
        {"different binary", 3, 0, 2326, TrayVerdictColour::kDanger, -1},
        {"different, kind undecided", 3, -1, 2271, TrayVerdictColour::kDanger, -1},
        {"different, another kind", 3, 7, 2271, TrayVerdictColour::kDanger, -1},
        {"failed", 4, 1, 2272, TrayVerdictColour::kSecondary, -1},
        {"unknown state", -2, 1, 2272, TrayVerdictColour::kSecondary, -1},
    };
    for (const Row& row : rows) {
        TrayCompareView compare;
        compare.content_state = row.state;
        compare.text_verdict = row.kind;
        const TrayCompareVerdict verdict = TrayCompareVerdictFor(compare);
        EXPECT_EQ(verdict.text, row.text) << row.name;
        EXPECT_EQ(verdict.colour, row.colour) << row.name;
        EXPECT_EQ(verdict.hoverIndex, row.hover) << row.name;
    }
}

// The result is a painting order, so the last index ends up on top. Deeper cards come first:
// depths 0, 1, 2, 3 give 3, 2, 1, 0.
TEST(TrayCardDrawOrderTest, BackCardsFirstFrontOrDraggedLast) {
    struct Card {
        float depth;
        bool leaving;
        bool lifted;
    };
    struct Row {
        const char* name;
        std::vector<Card> cards;
        // Holds indices into the cards, not depths. In the dragged case index 1 (depth 2) comes
        // first, then index 2 (depth 1), and the lifted index 0 comes last.
        std::vector<int32_t> order;
    } rows[] = {
        {"no cards", {}, {}},
        {"a resting stack of four",
         {{0, false, false}, {1, false, false}, {2, false, false}, {3, false, false}},
         {3, 2, 1, 0}},
        {"a dragged front card stays on top while another is deeper",
         {{0, false, true}, {2, false, false}, {1, false, false}},
         {1, 2, 0}},
        {"a departing card at the front depth goes under the front card",
         {{0, false, false}, {1, false, false}, {0, true, false}},
         {1, 2, 0}},
        {"depths within 0.001 are equal: the later index first",
         {{1.0f, false, false}, {1.0005f, false, false}, {0, false, false}},
         {1, 0, 2}},
        {"a lifted card is drawn after deeper lifted ones",
         {{0, false, true}, {0.5f, false, true}, {2, false, false}},
         {2, 1, 0}},
    };
    for (const Row& row : rows) {
        std::vector<TrayCardView> cards;
        for (const Card& c : row.cards) {
            TrayCardView view;
            view.depth = c.depth;
            view.leaving = c.leaving;
            view.lifted = c.lifted;
            cards.push_back(view);
        }
        // Comparing whole vectors also checks the length, so a card that is dropped or listed
        // twice fails, and no cards must give an empty order.
        EXPECT_EQ(TrayCardDrawOrder(cards), row.order) << row.name;
    }
}

// The result is the largest opacity among leaving cards, not their sum: 0.35 and 0.6 give 0.6, not
// 0.95. Cards that are not leaving are passed over even at full opacity.
TEST(TrayDepartingVisibilityTest, LargestVisibilityOfDepartingCards) {
    TrayView tray;
    EXPECT_FLOAT_EQ(TrayDepartingVisibility(tray), 0.0f) << "no cards";
    TrayCardView shown;
    shown.opacity = 1.0f;
    tray.cards.push_back(shown);
    EXPECT_FLOAT_EQ(TrayDepartingVisibility(tray), 0.0f) << "shown cards do not fade the empty state";
    TrayCardView leaving;
    leaving.leaving = true;
    leaving.opacity = 0.35f;
    tray.cards.push_back(leaving);
    // push_back stored a copy, so the first departing card keeps 0.35 while this variable is
    // reused for the second.
    leaving.opacity = 0.6f;
    tray.cards.push_back(leaving);
    EXPECT_FLOAT_EQ(TrayDepartingVisibility(tray), 0.6f);
    tray.cards.back().opacity = 3.0f;
    EXPECT_FLOAT_EQ(TrayDepartingVisibility(tray), 1.0f) << "clamped";
}

// The burst over its run: the test steps a clock through a 600 ms burst, and the progress it hands
// the particle is the part of the burst that has passed.
TEST(TrayParticleTest, ShapeOverTheBurst) {
    // The origin lies 17 DIP in from the card's top right corner: 342 - 17 = 325 and 634 + 17 =
    // 651. That is the same point the card parts test expects as the centre of the remove button.
    const D2D1_POINT_2F origin = TrayParticleOrigin(D2D1_RECT_F{18, 634, 342, 704}, 1.0f);
    EXPECT_FLOAT_EQ(origin.x, 325.0f);
    EXPECT_FLOAT_EQ(origin.y, 651.0f);
    TrayParticleView particle;
    particle.angle = 0.0f;  // straight to the right
    particle.distance = 40.0f;
    particle.scale = 1.2f;
    constexpr uint64_t kStartMs = 10'000;
    constexpr uint64_t kDurationMs = 600;
    // e is the eased progress 1 - (1 - p)^3, fast at first and slowing towards the end: at 150 ms
    // p is 0.25 and e is about 0.578. The opacity follows p itself: it sinks from 0.95 to 0.8 by p
    // = 0.7, then runs linearly to 0, so p = 0.85 gives 0.4.
    struct Step {
        uint64_t nowMs;
        bool drawn;
        float e;
        float opacity;
    } steps[] = {
        {kStartMs, false, 0, 0},  // not yet moving
        {kStartMs + 150, true, 1.0f - 0.75f * 0.75f * 0.75f, 0.95f - 0.15f * 0.25f / 0.7f},
        {kStartMs + 300, true, 0.875f, 0.95f - 0.15f * 0.5f / 0.7f},
        {kStartMs + 420, true, 1.0f - 0.3f * 0.3f * 0.3f, 0.8f},  // the fade begins
        {kStartMs + 510, true, 1.0f - 0.15f * 0.15f * 0.15f, 0.4f},
        {kStartMs + 600, false, 0, 0},  // over
        {kStartMs + 900, false, 0, 0},
    };
    float lastRadius = 0.0f;
    for (const Step& step : steps) {
        // The progress is not clamped here: the last step hands over 1.5, and the particle must
        // stay undrawn past the end as well as at exactly 0 and 1.
        particle.progress = static_cast<float>(step.nowMs - kStartMs) / static_cast<float>(kDurationMs);
        const TrayParticleShape shape = TrayParticleShapeAt(particle, origin, 1.0f);
        EXPECT_EQ(shape.drawn, step.drawn) << step.nowMs;
        // A shape that is not drawn has no promised position, radius or opacity, so the remaining
        // checks are skipped.
        if (!step.drawn) continue;
        EXPECT_NEAR(shape.opacity, step.opacity, 1e-4f) << step.nowMs;
        // The size factor grows from 0.2 to the particle's own scale, times 9 DIP. Halfway, e =
        // 0.875 gives (1.0 * 0.875 + 0.2) * 9 = 9.675.
        EXPECT_NEAR(shape.radius, ((1.2f - 0.2f) * step.e + 0.2f) * 9.0f, 1e-3f) << step.nowMs;
        EXPECT_NEAR(shape.centre.x, 325.0f + 40.0f * step.e, 1e-3f) << step.nowMs;
        // Drifting upwards by 6 DIP over the whole burst.
        EXPECT_NEAR(shape.centre.y, 651.0f - 6.0f * step.e, 1e-3f) << step.nowMs;
        EXPECT_GT(shape.radius, lastRadius) << "grows while it flies, at " << step.nowMs;
        lastRadius = shape.radius;
    }

    // The opacity runs on across the start of the fade, and the scale multiplies every length.
    particle.progress = 0.6999f;
    // The two branches of the opacity must meet at 0.7. Just before it the value is about 0.80002
    // and just after about 0.79973, well within the tolerance; a jump there would show as a
    // flicker.
    const float before = TrayParticleShapeAt(particle, origin, 1.0f).opacity;
    particle.progress = 0.7001f;
    EXPECT_NEAR(TrayParticleShapeAt(particle, origin, 1.0f).opacity, before, 1e-3f);
    // Screen y grows downwards, so a quarter turn points down and the upward drift now works
    // against the flight: (40 - 6) * 0.875 * 2 = 59.5 pixels below the origin.
    particle.angle = std::numbers::pi_v<float> / 2.0f;  // straight down
    particle.progress = 0.5f;
    const TrayParticleShape scaled = TrayParticleShapeAt(particle, D2D1::Point2F(100, 100), 2.0f);
    EXPECT_NEAR(scaled.centre.x, 100.0f, 1e-3f);
    EXPECT_NEAR(scaled.centre.y, 100.0f + (40.0f - 6.0f) * 0.875f * 2.0f, 1e-3f);
    EXPECT_NEAR(scaled.radius, (1.0f * 0.875f + 0.2f) * 18.0f, 1e-3f);
    // A size factor that leaves no radius draws nothing.
    particle.scale = -5.0f;
    // The progress is still 0.5, so the radius would be (-5.2 * 0.875 + 0.2) * 9, about -39.
    EXPECT_FALSE(TrayParticleShapeAt(particle, origin, 1.0f).drawn);
}

// The text falls back in steps: the full text, then the bare size, then nothing. The batch count
// appears for three groups but not for one or none, and a pager in front adds a leading dot. At
// 100 px the shorter "· 25M total" (66 px) would fit, yet the bare size is expected; at 12 px even
// "25M" (18 px) is too wide.
TEST_F(TrayPanelValues, TotalTextByGroupsPagerAndRoom) {
    // Every character is 6 px wide.
    const TextWidthMeasure measure = [](std::wstring_view text) { return 6.0f * static_cast<float>(text.size()); };
    struct Row {
        const char* name;
        uint64_t bytes;
        int32_t groups;
        bool pager;
        float width;
        const wchar_t* text;
    } rows[] = {
        {"one group", 1536, 1, false, 200, L"1.5K total"},
        {"no groups yet", 0, 0, false, 200, L"0B total"},
        {"three groups", 25 * 1024 * 1024, 3, false, 200, L"25M total \u00B7 3 batches"},
        {"after the pager", 1536, 1, true, 200, L"\u00B7 1.5K total"},
        // "· 25M total · 3 batches" is 23 characters (138 px): too wide, so the plain size shows.
        {"the pager leaves too little room", 25 * 1024 * 1024, 3, true, 100, L"25M"},
        {"not even the size fits", 25 * 1024 * 1024, 3, true, 12, L""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TrayTotalText(row.bytes, row.groups, row.pager, row.width, measure), std::wstring(row.text))
            << row.name;
    }
}

TEST(TrayCardPartsTest, IconBoxPillRemoveAndTextRoom) {
    // The card is 324 by 70 pixels with its middle at y = 669. An icon of 48 gets a 50 DIP box
    // from 644 to 694, starting 10 DIP from the left edge; an icon of 10 is raised to 40 DIP, from
    // 649 to 689.
    const D2D1_RECT_F card{18, 634, 342, 704};
    ExpectRect(TrayCardIconBox(card, 48, 1.0f), {28, 644, 78, 694}, "the 50 DIP icon box, centred");
    ExpectRect(TrayCardIconBox(card, 10, 1.0f), {28, 649, 68, 689}, "at least 40 DIP");
    ExpectRect(TrayCardPillRect(card, 1.0f), {294, 678, 334, 696}, "pill 8 DIP inside the corner");
    const D2D1_POINT_2F centre = TrayCardRemoveCentre(card, 1.0f);
    EXPECT_FLOAT_EQ(centre.x, 325.0f);
    EXPECT_FLOAT_EQ(centre.y, 651.0f);
    const D2D1_RECT_F box = TrayCardIconBox(card, 48, 1.0f);
    // The room runs from the icon box to the card's right edge less 20 DIP: 342 - 78 - 20 = 244.
    // Hovering an interactive card takes up to 20 more, in step with the hover value, which is
    // capped at 1, so 4.0 gives the same 224 as 1.0. Other cards ignore the hover value.
    struct Row {
        bool interactive;
        float hover;
        float width;
    } rows[] = {
        {false, 1.0f, 244}, {true, 0.0f, 244}, {true, 0.5f, 234}, {true, 1.0f, 224}, {true, 4.0f, 224},
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(TrayCardTextWidth(card, box, row.interactive, row.hover, 1.0f), row.width)
            << row.interactive << " " << row.hover;
    }
    // The box ends at 78, beyond this card's right edge at 60, so the plain subtraction would give
    // -38.
    EXPECT_FLOAT_EQ(TrayCardTextWidth(D2D1_RECT_F{0, 0, 60, 70}, box, false, 0, 1.0f), 0.0f) << "never negative";
}

TEST(TrayCardShadowsTest, ThreeLayersOutermostFirst) {
    const D2D1_RECT_F card{18, 634, 342, 704};
    for (const bool dark : {true, false}) {
        const std::array<TrayCardShadow, 3> shadows = TrayCardShadows(card, 2.0f, dark);
        const float base = dark ? 0.11f : 0.05f;
        for (int i = 0; i < 3; ++i) {
            // Index 0 is the widest layer, n = 3. At scale 2 it spreads by 9.6 and moves down by
            // 13, with 0.56 of the base alpha; the innermost, n = 1, spreads by 3.2, moves down by
            // 7 and has the full base. Painted in this order, the tighter and stronger layers lie
            // over the wide faint one.
            const int n = 3 - i;
            const float v = 1.6f * n * 2.0f;
            const float down = (1.5f * n + 2.0f) * 2.0f;
            ExpectRect(shadows[i].rect, {card.left - v, card.top - v + down, card.right + v, card.bottom + v + down},
                       dark ? "dark" : "light");
            EXPECT_FLOAT_EQ(shadows[i].radius, 24.0f + v);
            EXPECT_NEAR(shadows[i].alpha, (1.0f - (n - 1) * 0.22f) * base, 1e-6f);
        }
    }
}

TEST(TrayColoursTest, CardColoursInDarkLightAndHighContrast) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const Theme light = BuildTheme(false, kTestAccent);
    const Theme contrast = tray_test::ContrastTheme();

    // The second argument is the dark flag and the third is high contrast.
    TrayCardColours c = TrayCardColoursFor(dark, true, false);
    EXPECT_TRUE(SameColour(c.fill, Rgb(29, 38, 53)));
    EXPECT_TRUE(SameColour(c.border, D2D1_COLOR_F{1, 1, 1, 0.07f}));
    EXPECT_TRUE(SameColour(c.primary, Rgb(238, 243, 249)));
    EXPECT_TRUE(SameColour(c.secondary, Rgb(159, 176, 196)));
    EXPECT_TRUE(SameColour(c.tertiary, Rgb(113, 130, 154)));

    c = TrayCardColoursFor(light, false, false);
    EXPECT_TRUE(SameColour(c.fill, Rgb(255, 255, 255)));
    EXPECT_TRUE(SameColour(c.border, D2D1_COLOR_F{0, 0, 0, 0.06f}));
    EXPECT_TRUE(SameColour(c.primary, Rgb(27, 31, 36)));
    EXPECT_TRUE(SameColour(c.secondary, Rgb(91, 102, 117)));
    EXPECT_TRUE(SameColour(c.tertiary, Rgb(138, 149, 163)));

    // High contrast takes the theme's own colours, whatever the dark flag says; the texts too, so that
    // a black-on-white or yellow-on-black scheme keeps its contrast on the cards.
    for (const bool flag : {true, false}) {
        c = TrayCardColoursFor(contrast, flag, true);
        EXPECT_TRUE(SameColour(c.fill, contrast.flyoutBackground));
        EXPECT_TRUE(SameColour(c.border, contrast.text));
        EXPECT_TRUE(SameColour(c.primary, contrast.text));
        EXPECT_TRUE(SameColour(c.secondary, contrast.textSecondary));
        // High contrast has no third text level: the tertiary text shares the secondary colour
        // instead of a fainter shade.
        EXPECT_TRUE(SameColour(c.tertiary, contrast.textSecondary));
    }
}

// Hovering changes only the fill, by a stronger alpha such as 0.18 to 0.30 for a dark move;
// outline and label stay as they were. A move pill has fixed amber shades for dark and light,
// while a copy pill takes outline and label from the theme's secondary text.
TEST(TrayColoursTest, PillColoursByModeHoverAndTheme) {
    const Theme dark = BuildTheme(true, kTestAccent);
    const Theme light = BuildTheme(false, kTestAccent);
    struct Row {
        const char* name;
        // Points at the themes built above, which outlive the table.
        const Theme* theme;
        bool move;
        bool hovered;
        bool isDark;
        D2D1_COLOR_F fill;
        D2D1_COLOR_F outline;
        D2D1_COLOR_F label;
    } rows[] = {
        {"dark move", &dark, true, false, true, Rgb(255, 170, 60, 0.18f), Rgb(255, 180, 84, 0.55f), Rgb(255, 180, 84)},
        {"dark move hovered", &dark, true, true, true, Rgb(255, 170, 60, 0.30f), Rgb(255, 180, 84, 0.55f),
         Rgb(255, 180, 84)},
        {"light move", &light, true, false, false, Rgb(214, 120, 0, 0.12f), Rgb(178, 94, 0, 0.45f), Rgb(178, 94, 0)},
        {"light move hovered", &light, true, true, false, Rgb(214, 120, 0, 0.22f), Rgb(178, 94, 0, 0.45f),
         Rgb(178, 94, 0)},
        {"dark copy", &dark, false, false, true, D2D1_COLOR_F{1, 1, 1, 0.08f}, dark.textSecondary, dark.textSecondary},
        {"dark copy hovered", &dark, false, true, true, D2D1_COLOR_F{1, 1, 1, 0.16f}, dark.textSecondary,
         dark.textSecondary},
        {"light copy", &light, false, false, false, D2D1_COLOR_F{0, 0, 0, 0.05f}, light.textSecondary,
         light.textSecondary},
        {"light copy hovered", &light, false, true, false, D2D1_COLOR_F{0, 0, 0, 0.10f}, light.textSecondary,
         light.textSecondary},
    };
    for (const Row& row : rows) {
        const TrayPillColours pill = TrayPillColoursFor(*row.theme, row.move, row.hovered, row.isDark, false);
        EXPECT_TRUE(SameColour(pill.fill, row.fill)) << row.name;
        EXPECT_TRUE(SameColour(pill.outline, row.outline)) << row.name;
        EXPECT_TRUE(SameColour(pill.label, row.label)) << row.name;
    }
    // In high contrast the move label is written in the theme's text colour.
    const Theme contrast = tray_test::ContrastTheme();
    EXPECT_TRUE(SameColour(TrayPillColoursFor(contrast, true, false, true, true).label, contrast.text));
    // The copy label keeps the secondary text colour, as in the dark and light themes, so the two
    // modes still differ in high contrast.
    EXPECT_TRUE(SameColour(TrayPillColoursFor(contrast, false, false, true, true).label, contrast.textSecondary));
}

}  // namespace
}  // namespace quorl::ui
