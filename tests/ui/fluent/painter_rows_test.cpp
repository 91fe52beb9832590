// The row drawers on a real window: list items, icon buttons, drive, place and section-header rows and
// popup-menu items, checked on the pixels they leave in light, dark and high-contrast frames and at
// scale 1.5.

#include "ui/fluent/painter.h"

#include "tests/support/render_harness.h"
#include "tests/ui/fluent/row_painter_fixture.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/theme.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace quorl::ui::fluent {
namespace {

using namespace row_test;

// The icon checks look for ink, so they use a glyph that is drawn from built-in strokes and does
// not depend on an icon font being installed.
constexpr wchar_t kFolderGlyph[] = L"\uE8B7";  // has a built-in geometry

// The tests share one pattern: fill a spec, let Frame hand a painter to the lambda, then judge the
// returned pixels. The look goes in through Frame, so theme_ and BackgroundRgb() are read after
// that call, not before. The frame is 420 by 120, and every rectangle and sample point below has
// to fit in it.
class RowPainterTest : public PainterFrameTest<420, 120> {};

// ---- List items ------------------------------------------------------------------------------------

TEST_F(RowPainterTest, ListItemFillFollowsStateAndTheme) {
    struct Case {
        const char* name;
        Look look;
        bool enabled, hover, pressed, selected, current, compact;
        // The fill is a function of the theme because the table is built before the frame that
        // selects the look. Fixed overlays ignore the argument, while the other cases pick a
        // colour from whichever theme is then current.
        std::function<D2D1_COLOR_F(const Theme&)> fill;  // null: the background shows
    };
    // The rows also pin precedence. "dark pressed" sets hover as well and expects the pressed
    // fill, and "disabled hover" expects the bare background, so a disabled item ignores its hover
    // state.
    const Case cases[] = {
        {"light selected", Look::kLight, true, false, false, true, false, false,
         [](const Theme&) { return D2D1_COLOR_F{1, 1, 1, 214 / 255.0f}; }},
        {"dark selected", Look::kDark, true, false, false, true, false, false,
         [](const Theme&) { return D2D1_COLOR_F{1, 1, 1, 22 / 255.0f}; }},
        {"dark current compact", Look::kDark, true, false, false, false, true, true,
         [](const Theme&) { return D2D1_COLOR_F{1, 1, 1, 40 / 255.0f}; }},
        {"high contrast selected", Look::kHighContrast, true, false, false, true, false, false,
         [](const Theme& t) { return t.selectionFill; }},
        {"light hover", Look::kLight, true, true, false, false, false, false,
         [](const Theme& t) { return t.hoverFill; }},
        {"dark pressed", Look::kDark, true, true, true, false, false, false,
         [](const Theme& t) { return t.pressedFill; }},
        {"disabled hover", Look::kLight, false, true, false, false, false, false, nullptr},
        {"at rest", Look::kDark, true, false, false, false, false, false, nullptr},
    };
    const D2D1_RECT_F rect{20, 20, 220, 60};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spec has no text or icon, so the pixel in the middle of the item can only show its
        // fill.
        ListItemSpec spec;
        spec.rect = rect;
        spec.enabled = c.enabled;
        spec.hover = c.hover;
        spec.pressed = c.pressed;
        spec.selected = c.selected;
        spec.current = c.current;
        spec.compact = c.compact;
        const Pixels pixels = Frame(c.look, [&](Painter& p) { p.DrawListItem(spec); });
        // The fills are mostly translucent, so the expected pixel is the fill blended over the
        // background, not the fill itself. For example, white at 22/255 over the dark background
        // lifts it only slightly.
        const uint32_t expected = c.fill ? ToRgb(Over(c.fill(theme_), theme_.background)) : BackgroundRgb();
        EXPECT_LE(Distance(pixels.At(120, 40), expected), 3) << std::hex << pixels.At(120, 40) << " vs " << expected;
        if (c.compact) {
            // Compact items are inset by 3 DIPs; their edge shows the background.
            EXPECT_LE(Distance(pixels.At(21, 40), BackgroundRgb()), 3);
        }
        // The area ends at y = 18, two pixels above the item's top, so antialiasing along the edge
        // itself is not counted.
        EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, kWidth, 18, 3), 0) << "paint above the item";
    }
}

TEST_F(RowPainterTest, ListItemStyleTwoHasSquareCornersUnlessCompact) {
    struct Case {
        const char* name;
        int style;
        bool compact;
        bool squareCorner;
    };
    // Style 2 alone gives square corners. The third row shows that compact overrides it and the
    // corner is rounded again.
    const Case cases[] = {
        {"rounded", 0, false, false},
        {"square", 2, false, true},
        {"square style but compact", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListItemSpec spec;
        spec.rect = D2D1_RECT_F{20, 20, 220, 60};
        // An item at rest has no fill, so hover is set to give the corner something to show.
        spec.hover = true;
        spec.compact = c.compact;
        spec.style = c.style;
        const Pixels pixels = Frame(Look::kDark, [&](Painter& p) { p.DrawListItem(spec); });
        const uint32_t hover = ToRgb(Over(theme_.hoverFill, theme_.background));
        // The corner to sample moves with the fill: pixel (20, 20) for a normal item and (23, 23)
        // for a compact one. Without the inset the compact case would sample plain background and
        // pass whatever the corner looked like.
        const float inset = c.compact ? 3.0f : 0.0f;
        const uint32_t corner = pixels.At(static_cast<int>(20 + inset), static_cast<int>(20 + inset));
        // With a radius near zero the fill would cover the corner pixel even when rounding is on,
        // and the two outcomes could not be told apart. This stops the test before that misleads.
        ASSERT_GT(theme_.metrics[Theme::controlCornerRadius], 1.5f);
        if (c.squareCorner) {
            EXPECT_GT(Distance(corner, BackgroundRgb()), 3) << "the corner pixel is filled";
        } else {
            // An antialiased corner pixel may be a mix of fill and background, so no exact colour
            // is expected. It only has to be at least as close to the background as to the hover
            // fill.
            EXPECT_LE(Distance(corner, BackgroundRgb()), Distance(corner, hover)) << "the corner is rounded off";
        }
    }
}

TEST_F(RowPainterTest, ListItemDrawsIconAndTextInsideItsRectangle) {
    const D2D1_RECT_F rect{40, 30, 240, 70};
    ListItemSpec spec;
    spec.rect = rect;
    spec.text = L"Documents";
    spec.icon = kFolderGlyph;
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawListItem(spec); });
    // The divider outline is faint; text and icon are textSecondary and stand out far more.
    const uint32_t bg = BackgroundRgb();
    // The content is inset by 6 DIPs, so the icon box runs from 40 + 6 = 46 to 64. The tolerance
    // of 60 keeps the faint outline from being counted as icon ink.
    EXPECT_GT(InkIn(pixels, bg, 46, 36, 64, 64, 60), 10) << "icon in its 18-DIP box";
    // The text area starts 4 DIPs after the icon box and ends at 240 - 6 = 234, the right edge of
    // the content.
    EXPECT_GT(InkIn(pixels, bg, 68, 36, 234, 64, 60), 20) << "text after the icon";
    // Outside the item the tolerance drops to 3, so that even the faint outline would be noticed
    // if it spilled over. One DIP around the edge is left unchecked.
    EXPECT_EQ(InkIn(pixels, bg, 0, 0, kWidth, 29, 3), 0);
    EXPECT_EQ(InkIn(pixels, bg, 0, 71, kWidth, kHeight, 3), 0);
    EXPECT_EQ(InkIn(pixels, bg, 241, 0, kWidth, kHeight, 3), 0);
}

TEST_F(RowPainterTest, SelectedListItemUsesAccentAndDisabledUsesTertiary) {
    struct Case {
        const char* name;
        bool enabled, selected;
        // A pointer to a Theme member names the colour without reading it, so the table can exist
        // before Frame has set the theme. It is resolved with theme_.*c.colour after the drawing.
        D2D1_COLOR_F Theme::*colour;
    };
    const Case cases[] = {
        {"selected", true, true, &Theme::accent},
        {"enabled", true, false, &Theme::textSecondary},
        {"disabled", false, false, &Theme::textTertiary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListItemSpec spec;
        spec.rect = D2D1_RECT_F{40, 30, 240, 70};
        spec.icon = kFolderGlyph;  // an icon alone fills the content box and is drawn as solid strokes
        spec.enabled = c.enabled;
        spec.selected = c.selected;
        const Pixels pixels = Frame(Look::kDark, [&](Painter& p) { p.DrawListItem(spec); });
        // A selected item paints its fill first, so its strokes blend over white at 22/255 on the
        // background. The other two cases have no fill and blend over the background directly.
        const D2D1_COLOR_F behind = c.selected ? Over(D2D1_COLOR_F{1, 1, 1, 22 / 255.0f}, theme_.background)
                                               : theme_.background;
        const uint32_t ink = ToRgb(Over(theme_.*c.colour, behind));
        // The item runs from 40 to 240, so a lone icon is centred on x = 140 and the search covers
        // 20 DIPs to each side. Thin strokes are antialiased, which is why the limit is 30 and not
        // the 3 used for flat fills.
        EXPECT_LE(BestMatch(pixels, 120, 36, 160, 64, ink), 30) << "the icon's strokes in the foreground colour";
    }
}

// ---- Icon buttons ----------------------------------------------------------------------------------

TEST_F(RowPainterTest, IconButtonFillsAndColoursItsGlyph) {
    struct Case {
        const char* name;
        bool enabled, hover, checked;
        D2D1_COLOR_F Theme::*fill;  // null: no fill
        D2D1_COLOR_F Theme::*glyph;
    };
    // Fill and glyph colour are decided separately. With hover and checked both set, the fill is
    // the hover one while the glyph keeps the accent. The disabled row sets both flags too, yet
    // gets no fill and the tertiary colour.
    const Case cases[] = {
        {"hover", true, true, false, &Theme::hoverFill, &Theme::textSecondary},
        {"checked", true, false, true, &Theme::selectionFill, &Theme::accent},
        {"hover wins over checked", true, true, true, &Theme::hoverFill, &Theme::accent},
        {"disabled", false, true, true, nullptr, &Theme::textTertiary},
    };
    const D2D1_RECT_F rect{100, 40, 132, 72};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconButtonSpec spec;
        spec.rect = rect;
        spec.icon = L"\uE710";  // add: a plus through the centre
        spec.enabled = c.enabled;
        spec.hover = c.hover;
        spec.checked = c.checked;
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawIconButton(spec); });
        // The glyph is compared against its colour blended over the button's own fill, so the fill
        // has to be worked out first. A null member pointer means that nothing lies between glyph
        // and background.
        const D2D1_COLOR_F behind = c.fill ? Over(theme_.*c.fill, theme_.background) : theme_.background;
        // Pixel (103, 43) is 3 in from the left and top edges: far enough to clear the corner
        // rounding, and well away from the plus at the centre.
        EXPECT_LE(Distance(pixels.At(103, 43), ToRgb(behind)), 3) << "fill near the corner";
        // The button's centre is (116, 56), and the search box reaches from 3 before it to 4 after
        // it, enough to hold the crossing of the plus.
        EXPECT_LE(BestMatch(pixels, 113, 53, 120, 60, ToRgb(Over(theme_.*c.glyph, behind))), 30) << "glyph at the centre";
        EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, kWidth, 39, 3), 0);
    }
}

// ---- Sidebar rows ------------------------------------------------------------------------------------

TEST(RowIconRects, FollowTheScale) {
    struct Case {
        const char* name;
        float scale;
    };
    const Case cases[] = {{"scale 1", 1.0f}, {"scale 1.5", 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These rectangles are plain arithmetic on the scale, so a painter with nothing but
        // SetScale called on it is enough, and the test needs no window.
        Painter painter;
        painter.SetScale(c.scale);
        const float s = c.scale;
        // Only the offsets are multiplied by the scale; the row's origin is taken as it is. At 1.5
        // the box runs from 5 + 15 = 20 to 5 + 39 = 44 across and from 7 + 9 = 16 to 7 + 36 = 43
        // down.
        const D2D1_RECT_F drive = painter.DriveRowIconRect(D2D1::Point2F(5, 7));
        EXPECT_FLOAT_EQ(drive.left, 5 + 10 * s);
        EXPECT_FLOAT_EQ(drive.top, 7 + 6 * s);
        EXPECT_FLOAT_EQ(drive.right, 5 + 26 * s);
        EXPECT_FLOAT_EQ(drive.bottom, 7 + 24 * s);
        const D2D1_RECT_F row{10, 20, 200, 52};
        const D2D1_RECT_F place = painter.PlaceRowIconRect(row, false);
        // Passing true makes room for a leading dot: the place keeps its width of 16 but moves
        // right by 10, both scaled. At 1.5 it goes from 25..49 to 40..64.
        const D2D1_RECT_F dotted = painter.PlaceRowIconRect(row, true);
        EXPECT_FLOAT_EQ(place.left, 10 + 10 * s);
        EXPECT_FLOAT_EQ(place.right, place.left + 16 * s);
        // The height follows the row and is not a fixed size: it is the row less 4 scaled DIPs at
        // each end, which at 1.5 gives 26..46 for a row of 20..52.
        EXPECT_FLOAT_EQ(place.top, 20 + 4 * s);
        EXPECT_FLOAT_EQ(place.bottom, 52 - 4 * s);
        EXPECT_FLOAT_EQ(dotted.left, place.left + 10 * s);
        EXPECT_FLOAT_EQ(dotted.right, dotted.left + 16 * s);
        // The header's icon box has the same numbers as a place row without a dot, so the icons of
        // both kinds of row line up in one column.
        const D2D1_RECT_F header = painter.SectionHeaderIconRect(row);
        EXPECT_FLOAT_EQ(header.left, 10 + 10 * s);
        EXPECT_FLOAT_EQ(header.right, 10 + 26 * s);
        EXPECT_FLOAT_EQ(header.top, 20 + 4 * s);
        EXPECT_FLOAT_EQ(header.bottom, 52 - 4 * s);
    }
}

TEST_F(RowPainterTest, DriveRowBackgroundIconAndLabel) {
    struct Case {
        const char* name;
        Look look;
        float scale;
        bool selected, hover;
        // A fixed colour is enough for the selected rows. An alpha of 0 stands for "use the
        // theme's hover fill", which is not known until the frame has been drawn.
        D2D1_COLOR_F fill;  // alpha 0: hoverFill
    };
    const Case cases[] = {
        {"light selected", Look::kLight, 1.0f, true, false, {0, 0, 0, 14 / 255.0f}},
        {"dark selected", Look::kDark, 1.0f, true, false, {1, 1, 1, 18 / 255.0f}},
        {"dark hover at 1.5", Look::kDark, 1.5f, false, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float s = c.scale;
        DriveRowSpec spec;
        // The caller scales the rectangle. The painter's scale affects only the measures inside
        // the row, so each sample point below is also written as 10 plus a scaled offset. At 1.5
        // the row ends at (400, 76) and still fits the frame.
        spec.rect = D2D1_RECT_F{10, 10, 10 + 260 * s, 10 + 44 * s};
        spec.label = L"System";
        spec.icon = kFolderGlyph;
        spec.selected = c.selected;
        spec.hover = c.hover;
        spec.usage = 0.5f;
        D2D1_RECT_F iconRect{};
        const Pixels pixels = Frame(c.look, [&](Painter& p) {
            // The box is asked from the painter that draws the row, because it carries the scale
            // given to Frame, and an answer at another scale would point the ink check at the
            // wrong place.
            iconRect = p.DriveRowIconRect(D2D1::Point2F(spec.rect.left, spec.rect.top));
            p.DrawDriveRow(spec);
        }, s);
        const D2D1_COLOR_F fill = c.fill.a > 0 ? c.fill : theme_.hoverFill;
        const uint32_t behind = ToRgb(Over(fill, theme_.background));
        // Right of the label, between the first line and the bar, only the background fill shows.
        EXPECT_LE(Distance(pixels.At(static_cast<int>(10 + 200 * s), static_cast<int>(10 + 28 * s)), behind), 3);
        // The row's fill covers the whole area, so ink is counted against that fill. Against the
        // window background the fill could itself be taken for an icon.
        EXPECT_GT(InkIn(pixels, behind, iconRect.left, iconRect.top, iconRect.right, iconRect.bottom, 60), 8)
            << "icon inside its box";
        // The label starts 8 scaled DIPs after the icon and sits beside it, in the same vertical
        // span of 6 to 24. At scale 1 the area is x 44..130 and y 16..34.
        EXPECT_GT(InkIn(pixels, behind, iconRect.right + 8 * s, 10 + 6 * s, 10 + 120 * s, 10 + 24 * s, 60), 10)
            << "label on the first line";
        EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, kWidth, 9, 3), 0);
    }
}

TEST_F(RowPainterTest, PlaceRowCountIsCappedAndBoxedByItsDigits) {
    const D2D1_RECT_F rect{10, 20, 250, 52};
    auto draw = [&](int count) {
        // Only the count is set, with no label, icon or state, so any ink in the frame belongs to
        // the count.
        PlaceRowSpec spec;
        spec.rect = rect;
        spec.count = count;
        return Frame(Look::kLight, [&](Painter& p) { p.DrawPlaceRow(spec); });
    };
    // The count is aligned to the content's right edge, 10 DIPs inside the row: 250 - 10 = 240.
    const float right = rect.right - 10;
    const Pixels capped = draw(150);
    const Pixels ninetyNine = draw(99);
    // Comparing the complete buffers is stricter than checking for ink: a different digit, or a
    // box of a different width, would make them differ.
    EXPECT_EQ(capped.bgra, ninetyNine.bgra) << "150 is shown as 99";
    EXPECT_GT(InkIn(ninetyNine, BackgroundRgb(), right - 14, 24, right, 48), 0);
    // This strip, x 218..228, begins left of the 14 DIPs a single digit keeps to. Together with
    // the check on 7 below it shows that the box grows with the number of digits.
    EXPECT_GT(InkIn(ninetyNine, BackgroundRgb(), right - 22, 24, right - 12, 48), 0) << "two digits reach left";

    const Pixels seven = draw(7);
    EXPECT_GT(InkIn(seven, BackgroundRgb(), right - 14, 24, right, 48), 0);
    EXPECT_EQ(InkIn(seven, BackgroundRgb(), 0, 0, right - 14, kHeight), 0) << "one digit stays in 14 DIPs";
    EXPECT_EQ(InkIn(seven, BackgroundRgb(), right + 1, 0, kWidth, kHeight), 0);

    // A count of zero means that there is no count to show, not that the digit 0 is drawn.
    const Pixels none = draw(0);
    EXPECT_EQ(InkIn(none, BackgroundRgb(), 0, 0, kWidth, kHeight), 0) << "no count, no label: nothing";
}

TEST_F(RowPainterTest, PlaceRowDotsLabelAndDetail) {
    const D2D1_RECT_F rect{10, 20, 300, 52};
    PlaceRowSpec spec;
    spec.rect = rect;
    spec.label = L"Pictures";
    spec.detail = L"12 GB";
    spec.colourDotIcon = true;
    spec.dotColour = D2D1_COLOR_F{0.9f, 0.1f, 0.1f, 1};
    spec.leadingDot = true;
    spec.leadingDotColour = D2D1_COLOR_F{0.1f, 0.7f, 0.2f, 1};
    D2D1_RECT_F place{};
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) {
        // The flag has to match spec.leadingDot. The leading dot pushes the icon place from 20 to
        // 30, and asking without it would aim the next checks 10 DIPs too far left.
        place = p.PlaceRowIconRect(rect, true);
        p.DrawPlaceRow(spec);
    });
    // The content starts at 10 + 10 = 20 and y = 36 is the middle of the row. The limit is wider
    // than for the colour dot below, which leaves room for antialiasing on a small shape.
    EXPECT_LE(Distance(pixels.At(23, 36), ToRgb(spec.leadingDotColour)), 40) << "leading dot at content + 3";
    // The place spans 30..46 here, so the colour dot is sampled at x = 38.
    const int cx = static_cast<int>((place.left + place.right) / 2);
    EXPECT_LE(Distance(pixels.At(cx, 36), ToRgb(spec.dotColour)), 10) << "colour dot in the icon place";
    EXPECT_GT(InkIn(pixels, BackgroundRgb(), place.right + 8, 24, place.right + 80, 48, 60), 10) << "label";
    // The detail is aligned to the content's right edge at 290, and its last 60 DIPs are searched.
    // The check after this one makes sure that nothing runs past that edge.
    EXPECT_GT(InkIn(pixels, BackgroundRgb(), 300 - 10 - 60, 24, 290, 48, 40), 5) << "detail at the right";
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 291, 0, kWidth, kHeight, 3), 0);
}

TEST_F(RowPainterTest, SectionHeaderChevronFollowsExpansion) {
    const D2D1_RECT_F rect{10, 20, 250, 52};
    auto draw = [&](bool expanded, bool hover) {
        SectionHeaderSpec spec;
        spec.rect = rect;
        spec.label = L"Places";
        spec.expanded = expanded;
        spec.hover = hover;
        return Frame(Look::kDark, [&](Painter& p) { p.DrawSectionHeader(spec); });
    };
    const Pixels expanded = draw(true, false);
    const Pixels collapsed = draw(false, false);
    const uint32_t bg = BackgroundRgb();
    // The chevron is looked for in x 228..242. Both states must leave ink there, otherwise a
    // missing chevron in one of them would pass as a difference further down.
    EXPECT_GT(InkIn(expanded, bg, rect.right - 22, 20, rect.right - 8, 52), 0);
    EXPECT_GT(InkIn(collapsed, bg, rect.right - 22, 20, rect.right - 8, 52), 0);
    int differing = 0;
    // The two frames differ only in the expanded flag, so whatever differs between the buffers
    // comes from that flag. Counting over the whole frame avoids relying on the exact shape of
    // either chevron.
    for (std::size_t i = 0; i < expanded.bgra.size(); ++i) differing += expanded.bgra[i] != collapsed.bgra[i];
    EXPECT_GT(differing, 4) << "down and right chevrons differ";
    EXPECT_GT(InkIn(expanded, bg, 20, 20, 120, 52), 10) << "label from left + 10";

    const Pixels hovered = draw(true, true);
    // Pixel (200, 22) is on the row's fill but right of the label area and left of the chevron, so
    // neither can hide the hover colour.
    EXPECT_LE(Distance(hovered.At(200, 22), ToRgb(Over(theme_.hoverFill, theme_.background))), 3);
}

// ---- Menu items ------------------------------------------------------------------------------------

TEST_F(RowPainterTest, MenuItemHighlightPerThemeAndState) {
    struct Case {
        const char* name;
        Look look;
        bool hover, keyboardHot, pressed, enabled;
        std::function<D2D1_COLOR_F(const Theme&)> fill;  // null: none
    };
    // Light frames darken with black, dark ones lighten with white, and high contrast takes the
    // theme's own colours. The pressed rows also set hover and expect the pressed fill, so pressed
    // wins. A disabled item shows no highlight even under the pointer.
    const Case cases[] = {
        {"light hover", Look::kLight, true, false, false, true, [](const Theme&) { return D2D1_COLOR_F{0, 0, 0, 9 / 255.0f}; }},
        {"light keyboard", Look::kLight, false, true, false, true, [](const Theme&) { return D2D1_COLOR_F{0, 0, 0, 7 / 255.0f}; }},
        {"light pressed", Look::kLight, true, false, true, true, [](const Theme&) { return D2D1_COLOR_F{0, 0, 0, 0.06f}; }},
        {"dark hover", Look::kDark, true, false, false, true, [](const Theme&) { return D2D1_COLOR_F{1, 1, 1, 0.08f}; }},
        {"dark pressed", Look::kDark, true, false, true, true, [](const Theme&) { return D2D1_COLOR_F{1, 1, 1, 0.06f}; }},
        {"high contrast hover", Look::kHighContrast, true, false, false, true, [](const Theme& t) { return t.hoverFill; }},
        {"high contrast pressed", Look::kHighContrast, true, false, true, true, [](const Theme& t) { return t.pressedFill; }},
        {"disabled hover", Look::kDark, true, false, false, false, nullptr},
    };
    const D2D1_RECT_F rect{0, 20, 300, 52};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItemSpec spec;
        spec.rect = rect;
        spec.hover = c.hover;
        spec.keyboardHot = c.keyboardHot;
        spec.pressed = c.pressed;
        spec.enabled = c.enabled;
        const Pixels pixels = Frame(c.look, [&](Painter& p) { p.DrawMenuItem(spec); });
        const uint32_t expected = c.fill ? ToRgb(Over(c.fill(theme_), theme_.background)) : BackgroundRgb();
        // The highlights are very thin: black at 7/255 shifts a light channel by at most 7 levels.
        // The limit has to stay well below that, or a missing highlight would pass.
        EXPECT_LE(Distance(pixels.At(150, 36), expected), 2);
        EXPECT_LE(Distance(pixels.At(3, 36), BackgroundRgb()), 2) << "inset by 6 DIPs";
        // y = 20 is the first pixel row of the item, while the highlight starts only at 22.
        EXPECT_LE(Distance(pixels.At(150, 20), BackgroundRgb()), 2) << "inset by 2 DIPs";
    }
}

TEST_F(RowPainterTest, MenuItemShortcutSitsOnTheTrailingSide) {
    struct Case {
        const char* name;
        float scale;
    };
    const Case cases[] = {{"scale 1", 1.0f}, {"scale 1.5", 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float s = c.scale;
        // The height is scaled here but the width is not: 400 must stay within the 420-pixel frame
        // at both scales.
        const D2D1_RECT_F rect{0, 10, 400, 10 + 32 * s};
        MenuItemSpec spec;
        spec.rect = rect;
        spec.label = L"Copy";
        spec.shortcut = L"Ctrl+C";
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawMenuItem(spec); }, s);
        const uint32_t bg = BackgroundRgb();
        const float contentRight = rect.right - 16 * s;
        // The sum is the outer inset, the padding, the icon place and the gap after it, which
        // gives 40 at scale 1 and 60 at 1.5. The item has no icon, so this also shows that the
        // icon place is reserved even when empty.
        const float labelLeft = 6 * s + 10 * s + 16 * s + 8 * s;
        EXPECT_GT(InkIn(pixels, bg, labelLeft - 1, rect.top, labelLeft + 60 * s, rect.bottom), 10) << "label";
        EXPECT_GT(InkIn(pixels, bg, contentRight - 60 * s, rect.top, contentRight + 1, rect.bottom), 10) << "shortcut";
        // The gap runs from 100 to 314 at scale 1 and from 150 to 271 at 1.5. It must be empty,
        // which shows that the two texts are aligned to opposite sides and do not follow one
        // another.
        EXPECT_EQ(InkIn(pixels, bg, labelLeft + 60 * s, 0, contentRight - 70 * s, kHeight), 0) << "gap between them";
        EXPECT_EQ(InkIn(pixels, bg, contentRight + 2, 0, kWidth, kHeight), 0) << "nothing right of the content";
    }
}

TEST_F(RowPainterTest, MenuItemShortcutAtColumn) {
    const D2D1_RECT_F rect{0, 20, 400, 52};
    MenuItemSpec spec;
    spec.rect = rect;
    spec.label = L"Sort";
    spec.shortcut = L"Name";
    spec.shortcutAtColumn = true;
    // The column is measured from where the label starts, not from the item's edge.
    spec.shortcutColumn = 120;
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawMenuItem(spec); });
    const float start = 6 + 10 + 16 + 8;
    // Here a quarter of the width is far more than 24, so the cap applies and the shortcut starts
    // at 40 + 120 + 24 = 184.
    const float column = start + 120 + 24;  // f = min(width / 4, 24)
    const uint32_t bg = BackgroundRgb();
    EXPECT_GT(InkIn(pixels, bg, column - 1, 20, column + 50, 52), 10) << "shortcut leading from the column";
    EXPECT_EQ(InkIn(pixels, bg, start + 60, 0, column - 2, kHeight), 0);
    // Ink past 244 would mean that the shortcut was still aligned to the trailing edge near 384
    // and not to the column.
    EXPECT_EQ(InkIn(pixels, bg, column + 60, 0, kWidth, kHeight), 0);
}

TEST_F(RowPainterTest, DisabledMenuItemIsDimmer) {
    // Glyph edges are antialiased and their average depends on the font, so the text's strength is
    // judged by its single darkest pixel. One byte of the pixel, the green one at shift 8, is
    // enough for near-grey text.
    auto darkest = [&](bool enabled) {
        MenuItemSpec spec;
        spec.rect = D2D1_RECT_F{0, 20, 300, 52};
        spec.label = L"Paste";
        spec.enabled = enabled;
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawMenuItem(spec); });
        int best = 255;
        for (int y = 20; y < 52; ++y)
            for (int x = 0; x < 300; ++x) best = std::min(best, Channel(pixels.At(x, y), 8));
        return best;
    };
    const int enabled = darkest(true);
    const int disabled = darkest(false);
    // Black at 112/255 over a light background cannot get darker than about 140 of 255.
    EXPECT_LT(enabled, 90);
    // On pure white the floor is 255 - 112 = 143, and on a slightly darker background it is a
    // little lower. The limit of 120 leaves room for that, yet still fails if the label is drawn
    // at full strength.
    EXPECT_GT(disabled, 120);
}

TEST_F(RowPainterTest, MenuItemIconPlaceHoldsSwatchDotOrGlyph) {
    const D2D1_RECT_F rect{0, 20, 300, 52};
    const float placeCentre = 6 + 10 + 8;  // icon place 16 wide at the content's left
    struct Case {
        const char* name;
        std::function<void(MenuItemSpec&)> set;
        uint32_t centreRgb;  // 0xFFFFFFFF: any ink
    };
    // Each case sets one kind of content on an otherwise default item. The swatch is a flat area
    // whose exact colour can be checked; for the dot and the glyphs it is enough that the centre
    // stands out from the background.
    const Case cases[] = {
        {"swatch", [](MenuItemSpec& m) {
             m.swatch = true;
             m.swatchColour = D2D1_COLOR_F{0.8f, 0.2f, 0.6f, 1};
         }, ToRgb(D2D1_COLOR_F{0.8f, 0.2f, 0.6f, 1})},
        {"check dot", [](MenuItemSpec& m) { m.showCheckDot = true; }, 0xFFFFFFFFu},
        {"glyph", [](MenuItemSpec& m) { m.icon = L"\uE710"; }, 0xFFFFFFFFu},
        {"glyph scaled", [](MenuItemSpec& m) {
             m.icon = L"\uE710";
             // A scale just off 1 must still put the glyph's centre in the same place.
             m.iconScale = 1.0005f;
         }, 0xFFFFFFFFu},
        {"layout glyph", [](MenuItemSpec& m) { m.layoutGlyph = 2; }, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItemSpec spec;
        spec.rect = rect;
        c.set(spec);
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawMenuItem(spec); });
        const uint32_t centre = pixels.At(static_cast<int>(placeCentre), 36);
        if (c.centreRgb != 0xFFFFFFFFu) {
            EXPECT_LE(Distance(centre, c.centreRgb), 6);
        } else {
            EXPECT_GT(Distance(centre, BackgroundRgb()), 40);
        }
        // The centre is at 24 and the place ends at 32, so the check starts 3 DIPs beyond it, at
        // 35.
        EXPECT_EQ(InkIn(pixels, BackgroundRgb(), placeCentre + 11, 0, kWidth, kHeight, 3), 0) << "only the place";
    }
}

// Where the pixels that differ from the background lie.
struct InkBounds {
    int count = 0;
    // The start values lie outside any frame, so the first ink pixel replaces all four. While
    // count is 0 the bounds mean nothing, so callers check the count before using them.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
};

// The area's edges are cut to whole pixels and clamped to the image, with right and bottom
// exclusive: an area of 40..164 visits columns 40 to 163. The default tolerance leaves out the
// faint fringe of antialiased strokes, which would otherwise widen the bounds.
InkBounds FindInkBounds(const Pixels& pixels, uint32_t backgroundRgb, const D2D1_RECT_F& area, int tolerance = 40) {
    InkBounds ink;
    for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(pixels.height, static_cast<int>(area.bottom));
         ++y) {
        for (int x = std::max(0, static_cast<int>(area.left));
             x < std::min(pixels.width, static_cast<int>(area.right)); ++x) {
            // A pixel exactly at the tolerance still counts as background.
            if (Distance(pixels.At(x, y), backgroundRgb) <= tolerance) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// A scaled menu glyph is the icon a painter at that scale draws in the icon place scaled about its
// centre: the vector geometry, or the fallback drawing while the icon font is missing (as under Wine),
// never the missing font's box.
TEST_F(RowPainterTest, ScaledMenuGlyphIsTheIconAtThatSizeInsideItsPlace) {
    const D2D1_RECT_F rect{0, 20, 300, 60};
    const D2D1_RECT_F place{16, 22, 32, 58};  // 16 wide at the content's left, the content's height
    struct Case {
        const char* name;
        const wchar_t* glyph;
        float iconScale;
        float drawnScale;  // after clamping to 0.6..1.2
    };
    // The list pairs a glyph that has a geometry with one that has none, since they are drawn in
    // different ways. Each is tried at both ends of the range, and the last two rows ask for
    // scales beyond it to pin the clamping.
    const Case cases[] = {
        {"geometry glyph at 0.6", L"\uE721", 0.6f, 0.6f},
        {"geometry glyph at 1.2", L"\uE721", 1.2f, 1.2f},
        {"fallback glyph at 0.6", L"\uE756", 0.6f, 0.6f},
        {"fallback glyph at 1.2", L"\uE756", 1.2f, 1.2f},
        {"fallback glyph at 0.5 is drawn at 0.6", L"\uE756", 0.5f, 0.6f},
        {"fallback glyph at 2 is drawn at 1.2", L"\uE756", 2.0f, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItemSpec spec;
        spec.rect = rect;
        spec.icon = c.glyph;
        spec.iconScale = c.iconScale;
        const Pixels scaled = Frame(Look::kLight, [&](Painter& p) { p.DrawMenuItem(spec); });
        const D2D1_COLOR_F ink = theme_.text;
        const float k = c.drawnScale;
        const float cx = (place.left + place.right) / 2, cy = (place.top + place.bottom) / 2;
        // The place is 16 by 36 around (24, 40), so half of it is 8 by 18. At 0.6 this gives x
        // 19.2..28.8 and y 29.2..50.8. At 1.2 the box is wider than the place, but the glyph's ink
        // must still stay inside it.
        const D2D1_RECT_F scaledPlace{cx - 8 * k, cy - 18 * k, cx + 8 * k, cy + 18 * k};
        const Pixels reference = Frame(
            Look::kLight,
            [&](Painter& p) { p.DrawIcon(c.glyph, scaledPlace, ink, p.textFormats[kFormatIcon14].Get()); }, k);

        const InkBounds got = FindInkBounds(scaled, BackgroundRgb(), place);
        // Both frames are measured over the same area, so the bounds can be compared directly.
        const InkBounds want = FindInkBounds(reference, BackgroundRgb(), place);
        ASSERT_GT(want.count, 10) << "the reference icon is drawn";
        ASSERT_GT(got.count, 10) << "ink inside the icon place";
        // The two strips left and right of the place are added up, so ink in either one fails the
        // check.
        EXPECT_EQ(InkIn(scaled, BackgroundRgb(), 0, 0, place.left, kHeight, 3) +
                      InkIn(scaled, BackgroundRgb(), place.right, 0, kWidth, kHeight, 3),
                  0)
            << "nothing beside the place";
        EXPECT_NEAR(got.left, want.left, 1);
        EXPECT_NEAR(got.right, want.right, 1);
        EXPECT_NEAR(got.top, want.top, 1);
        EXPECT_NEAR(got.bottom, want.bottom, 1);
        // The allowance grows with the icon: 100 ink pixels may differ by 22. The two drawings can
        // land on different pixel fractions, which changes the antialiasing but not the shape.
        EXPECT_NEAR(got.count, want.count, want.count / 5 + 2) << "the same strokes";
    }
}

// A menu item draws its label on one line through the painter's shared body format, which wraps
// everywhere else. Whichever of the two draws the text first must not decide how the other one looks.
TEST_F(RowPainterTest, MenuLabelAndWrappedTextOfOneFormatKeepTheirOwnLayouts) {
    static constexpr wchar_t kText[] = L"Alpha beta gamma delta epsilon zeta";
    // The menu item's label box: content (16, 2) to (width - 16, height - 2), label from 16 + 16 + 8.
    const D2D1_RECT_F item{0, 0, 180, 64};
    // This must equal the box that the menu item gives its label: 16 + 16 + 8 = 40 on the left and
    // 180 - 16 = 164 on the right. At 124 DIPs it is too narrow for the text on one line and tall
    // enough for several.
    const D2D1_RECT_F label{40, 2, 164, 62};
    MenuItemSpec spec;
    spec.rect = item;
    spec.label = kText;
    const auto menu = [&](Painter& p) { p.DrawMenuItem(spec); };
    // theme_ is captured by reference and read when Frame runs the lambda, so the colour belongs
    // to the frame being drawn.
    const auto wrapped = [&](Painter& p) { p.DrawText(kText, label, p.BodyFormat(), theme_.text, 0); };
    struct Case {
        const char* name;
        bool menuFirst;
    };
    const Case cases[] = {{"menu item first", true}, {"wrapped text first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of drawing matters only from empty caches. Without this, layouts left by the
        // first case would still be there in the second and could hide the effect of the order.
        ClearLayoutCaches();
        // The two lambdas have different types, so one branch is converted to std::function
        // explicitly to give the conditional a common type.
        const Pixels first = Frame(Look::kLight, c.menuFirst ? std::function<void(Painter&)>(menu) : wrapped);
        const Pixels second = Frame(Look::kLight, c.menuFirst ? std::function<void(Painter&)>(wrapped) : menu);
        // The frames are sorted by what they show, not by when they were drawn, so the same
        // expectations serve both orders.
        const InkBounds oneLine = FindInkBounds(c.menuFirst ? first : second, BackgroundRgb(), label);
        const InkBounds twoLines = FindInkBounds(c.menuFirst ? second : first, BackgroundRgb(), label);
        ASSERT_GT(oneLine.count, 20);
        ASSERT_GT(twoLines.count, 20);
        const int oneLineHeight = oneLine.bottom - oneLine.top + 1;
        const int wrappedHeight = twoLines.bottom - twoLines.top + 1;
        // Half a line more is enough to prove a second line without knowing the font's line
        // spacing: with ink 12 pixels high on one line, the wrapped text must exceed 18.
        EXPECT_GT(wrappedHeight, oneLineHeight * 3 / 2) << "the plain text wraps onto a second line";
        // The ratio alone says nothing about the menu label's own height, so it also gets an
        // absolute limit.
        EXPECT_LT(oneLineHeight, 20) << "the menu label stays on one line";
    }
}

TEST_F(RowPainterTest, MenuItemTrailingPlacesMoveTheShortcutAndLabel) {
    const D2D1_RECT_F rect{0, 20, 400, 52};
    const float contentRight = 400 - 16;
    struct Case {
        const char* name;
        std::function<void(MenuItemSpec&)> set;
        float inkFrom, inkTo;  // where trailing ink must be
        float emptyFrom;       // and none right of this
    };
    // With the content ending at 384, the plain shortcut is looked for in 324..385 and the chevron
    // in 362..385. With a toggle the shortcut ends at 332, so its window moves to 272..333.
    const Case cases[] = {
        {"shortcut", [](MenuItemSpec& m) { m.shortcut = L"Ctrl+N"; }, contentRight - 60, contentRight + 1,
         contentRight + 2},
        // The toggle takes the last 52 DIPs, so the shortcut moves left of it; the switch itself is
        // drawn by the toggle drawer inside those 52 DIPs, and nothing lies right of the content.
        {"shortcut beside a toggle", [](MenuItemSpec& m) {
             m.shortcut = L"Ctrl+N";
             m.toggle = true;
         }, contentRight - 52 - 60, contentRight - 52 + 1, contentRight + 2},
        {"submenu chevron", [](MenuItemSpec& m) { m.submenu = true; }, contentRight - 22, contentRight + 1,
         contentRight + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItemSpec spec;
        spec.rect = rect;
        c.set(spec);
        const Pixels pixels = Frame(Look::kLight, [&](Painter& p) { p.DrawMenuItem(spec); });
        const uint32_t bg = BackgroundRgb();
        EXPECT_GT(InkIn(pixels, bg, c.inkFrom, 20, c.inkTo, 52), 5);
        EXPECT_EQ(InkIn(pixels, bg, c.emptyFrom, 0, kWidth, kHeight, 3), 0);
        EXPECT_EQ(InkIn(pixels, bg, 0, 0, c.inkFrom - 1, kHeight, 3), 0) << "no label given, nothing at the left";
        if (spec.toggle) {
            // The switch has its own check because the case's window ends where the toggle's 52
            // DIPs begin, and a missing switch would otherwise go unnoticed.
            EXPECT_GT(InkIn(pixels, bg, contentRight - 52 + 2, 20, contentRight + 1, 52), 5) << "the switch";
        }
    }
}

TEST_F(RowPainterTest, MenuItemCheckColumnDot) {
    MenuItemSpec spec;
    spec.rect = D2D1_RECT_F{0, 20, 300, 52};
    // Without this flag the check dot goes to the icon place, centred on 24. With it the dot moves
    // to the column left of that, and the empty area from x = 20 on shows that it is not drawn
    // twice.
    spec.checkColumn = true;
    spec.showCheckDot = true;
    const Pixels pixels = Frame(Look::kDark, [&](Painter& p) { p.DrawMenuItem(spec); });
    // The column starts at 6 + 4 and is 12 wide; its dot has radius 3.
    EXPECT_LE(Distance(pixels.At(16, 36), ToRgb(theme_.text)), 40);
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 20, 0, kWidth, kHeight, 3), 0);
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, 12, kHeight, 3), 0);
}

TEST_F(RowPainterTest, PlaceRowCompactColouredBadgeIsATagChip) {
    const D2D1_RECT_F rect{10, 20, 250, 52};
    PlaceRowSpec spec;
    spec.rect = rect;
    spec.badge = L"Work";
    spec.compactBadge = true;
    spec.badgeColour = D2D1_COLOR_F{0.85f, 0.2f, 0.2f, 1};
    float w = 0;
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) {
        // The chip's left edge depends on the text width, so the painter that draws the row also
        // measures it. The checks then follow the font in use and need no fixed width.
        w = p.MeasureChipWidth(spec.badge);
        p.DrawPlaceRow(spec);
    });
    // With a width of 0 the sample point would lie beyond the right edge and the area to the left
    // would take in the whole row, so the checks below would mean nothing.
    ASSERT_GT(w, 0);
    const float right = rect.right - 10;
    // The chip's background is the badge colour at an alpha of 0.13, not the solid colour that was
    // passed in.
    const D2D1_COLOR_F fill = Over(D2D1_COLOR_F{0.85f, 0.2f, 0.2f, 0.13f}, theme_.background);
    // Just inside the chip's left edge, where the outline has not reached and no text is drawn.
    EXPECT_LE(Distance(pixels.At(static_cast<int>(right - w + 3), 36), ToRgb(fill)), 4);
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, right - w - 1, kHeight, 2), 0);
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), right + 1, 0, kWidth, kHeight, 2), 0);
}

TEST_F(RowPainterTest, MenuItemSeparatorBelow) {
    MenuItemSpec spec;
    spec.rect = D2D1_RECT_F{0, 20, 300, 52};
    spec.separatorBelow = true;
    const Pixels pixels = Frame(Look::kDark, [&](Painter& p) { p.DrawMenuItem(spec); });
    const uint32_t divider = ToRgb(Over(theme_.divider, theme_.background));
    // The line lies on the item's last pixel row, 51 for a bottom of 52. Two rows higher the
    // background must show again, which keeps the line thin.
    EXPECT_LE(Distance(pixels.At(150, 51), divider), 3);
    // The line spans 12..288, so x = 6 and x = 294 fall midway between its ends and the item's
    // edges.
    EXPECT_LE(Distance(pixels.At(6, 51), BackgroundRgb()), 2) << "starts 12 DIPs in";
    EXPECT_LE(Distance(pixels.At(294, 51), BackgroundRgb()), 2) << "ends 12 DIPs before the right";
    EXPECT_LE(Distance(pixels.At(150, 49), BackgroundRgb()), 2);
}

// ---- Without a frame -------------------------------------------------------------------------------

TEST_F(RowPainterTest, DetachedPainterDrawsNothing) {
    // This painter is not the one Frame supplies, so the test draws through the window itself and
    // builds its own theme for the background instead of reading theme_.
    Painter detached;
    const Theme light = BuildTheme(false, kTestAccent);
    const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(light.background);
        ListItemSpec item;
        item.rect = D2D1_RECT_F{10, 10, 200, 40};
        item.text = L"Item";
        // The specs turn on states, labels and extras that would normally leave ink, so a drawer
        // that went ahead without a frame would show up.
        item.selected = true;
        item.focused = true;
        detached.DrawListItem(item);
        IconButtonSpec button;
        button.rect = D2D1_RECT_F{10, 10, 40, 40};
        button.icon = kFolderGlyph;
        button.hover = true;
        detached.DrawIconButton(button);
        DriveRowSpec drive;
        drive.rect = D2D1_RECT_F{10, 10, 300, 54};
        drive.label = L"C:";
        drive.usage = 0.5f;
        drive.selected = true;
        detached.DrawDriveRow(drive);
        PlaceRowSpec place;
        place.rect = drive.rect;
        place.label = L"Home";
        place.count = 5;
        place.selected = true;
        detached.DrawPlaceRow(place);
        SectionHeaderSpec header;
        header.rect = drive.rect;
        header.label = L"Drives";
        header.hover = true;
        detached.DrawSectionHeader(header);
        MenuItemSpec menu;
        menu.rect = drive.rect;
        menu.label = L"Open";
        menu.shortcut = L"Enter";
        menu.hover = true;
        menu.toggle = true;
        menu.separatorBelow = true;
        detached.DrawMenuItem(menu);
        detached.DrawMenuBackground(drive.rect, false);
    });
    ASSERT_TRUE(SUCCEEDED(hr));
    const Pixels pixels = window_->ReadBack();
    // The tolerance is 0 because the frame should hold exactly the colour it was cleared with, and
    // any change at all is a failure.
    EXPECT_EQ(InkIn(pixels, ToRgb(light.background), 0, 0, kWidth, kHeight, 0), 0);
}

TEST_F(RowPainterTest, EmptyRectangleDrawsNothing) {
    // Three kinds of empty are covered: zero width (50 to 50), zero height (60 to 60) and a
    // reversed rectangle whose left edge of 200 lies beyond its right edge of 100. The states and
    // labels would be visible if any of them were drawn.
    const Pixels pixels = Frame(Look::kLight, [&](Painter& p) {
        ListItemSpec item;
        item.rect = D2D1_RECT_F{50, 50, 50, 90};
        item.text = L"Item";
        item.selected = true;
        p.DrawListItem(item);
        MenuItemSpec menu;
        menu.rect = D2D1_RECT_F{10, 60, 300, 60};
        menu.label = L"Open";
        menu.hover = true;
        p.DrawMenuItem(menu);
        PlaceRowSpec place;
        place.rect = D2D1_RECT_F{200, 10, 100, 50};
        place.label = L"Home";
        place.selected = true;
        p.DrawPlaceRow(place);
    });
    EXPECT_EQ(InkIn(pixels, BackgroundRgb(), 0, 0, kWidth, kHeight, 0), 0);
}

}  // namespace
}  // namespace quorl::ui::fluent
