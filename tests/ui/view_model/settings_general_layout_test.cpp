// The general settings page's rows from top to bottom, its choice controls in the wide and the
// narrow layout, the theme and window-effect tiles, and "More options" open and closed. Without a
// painter every text takes its fallback size, so the whole page is known to the pixel.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "core/ui_language.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/settings_general_layout.h"

namespace quorl::ui {
namespace {

// Narrow columns of 500 DIP (a 604 DIP window).
constexpr float kNarrowColumnDip = 500.0f;

// One expected row of the walk down the page. The rectangle is a reference into the
// SettingsLayout, so a Step must not outlive the layout it was made from.
struct Step {
    const char* name;
    const D2D1_RECT_F& rect;
    float gapDip;     // space above the row
    float heightDip;  // negative: the row's height is checked elsewhere
};

// Walks the page from its first content y: every row spans the column, follows the one before after
// its gap and has its height.
void ExpectRowsInOrder(const SettingsLayout& l, float s, bool narrow, bool expanded) {
    // A narrow choice row is 34 DIP higher than a wide one, because its control then stands across
    // the row below the text.
    const float choice = narrow ? 98.0f : 64.0f;
    // The list must be in the order of the page from top to bottom, since each row is measured
    // from the one before it. Rows inside a card touch (gap 0), and the gap of 24 sets off the
    // titles. The default manager card has -1, so only its top and its sides are checked here.
    std::vector<Step> steps = {
        {"section_titles[0]", l.section_titles[0], 24, 28},
        {"theme_card", l.theme_card, 0, narrow ? 142.0f : 112.0f},
        {"accent_row", l.accent_row, 0, 96},
        {"window_effect_row", l.window_effect_row, 0, 160},
        {"acrylic_menus_row", l.acrylic_menus_row, 0, 64},
        {"language_row", l.language_row, 0, choice},
        {"text_rendering_row", l.text_rendering_row, 0, choice},
        {"font_size_row", l.font_size_row, 0, choice},
        {"default_manager_title", l.default_manager_title, 24, 28},
        {"default_manager_card", l.default_manager_card, 0, -1},
        {"section_titles[1]", l.section_titles[1], 24, 28},
        {"launch_at_sign_in_row", l.launch_at_sign_in_row, 0, 64},
        {"start_in_tray_row", l.start_in_tray_row, 0, 64},
        {"keep_running_row", l.keep_running_row, 0, 64},
        {"tray_icon_row", l.tray_icon_row, 0, choice},
        {"default_location_row", l.default_location_row, 0, choice},
        {"startup_row", l.startup_row, 0, choice},
        {"new_tabs_row", l.new_tabs_row, 0, choice},
        {"external_folders_row", l.external_folders_row, 0, choice},
        {"close_with_last_tab_row", l.close_with_last_tab_row, 0, 64},
        {"double_click_tab_row", l.double_click_tab_row, 0, 64},
        {"section_titles[2]", l.section_titles[2], 24, 28},
        {"row_height_row", l.row_height_row, 0, choice},
        {"performance_row", l.performance_row, 0, 64},
    };
    // The loop variable has to be a reference: Step keeps a reference to the rectangle, and one to
    // a copy would dangle after each turn of the loop.
    for (const D2D1_RECT_F& row : l.file_list_switch_rows) steps.push_back({"file_list_switch_rows", row, 0, 64});
    steps.push_back({"folders_first_row", l.folders_first_row, 0, choice});
    steps.push_back({"confirm_delete_row", l.confirm_delete_row, 0, 64});
    steps.push_back({"section_expanders[0]", l.section_expanders[0], 18, 64});
    // The rows of "More options" stand apart, 10 DIP below the expander and then 8 DIP from each
    // other. Only the change days row has no gap, as it joins the change tracking row above it.
    if (expanded) {
        steps.push_back({"background_image_row", l.background_image_row, 10, 124});
        steps.push_back({"transparency_row", l.transparency_row, 8, choice});
        steps.push_back({"blur_row", l.blur_row, 8, choice});
        steps.push_back({"staging_icon_row", l.staging_icon_row, 8, choice});
        steps.push_back({"shell_tag_menu_row", l.shell_tag_menu_row, 8, 64});
        for (const D2D1_RECT_F& row : l.more_options_switch_rows) steps.push_back({"more_options_switch_rows", row, 8, 64});
        steps.push_back({"blank_double_click_row", l.blank_double_click_row, 8, choice});
        steps.push_back({"change_tracking_row", l.change_tracking_row, 8, 64});
        steps.push_back({"change_days_row", l.change_days_row, 0, choice});
    }
    // The footer follows whichever row came last: the change days row when the section is open,
    // the expander when it is closed.
    steps.push_back({"footer_text", l.footer_text, 12, 28});

    const float left = SettingsColumnLeft(l, s);
    const float right = SettingsColumnRight(l, s);
    float y = FirstContentY(l, s);
    // In the wide layout at scale 1, with y as the first content position, the title spans y + 24
    // to y + 52, the theme card ends at y + 164 and the accent row at y + 260.
    for (const Step& step : steps) {
        EXPECT_NEAR(step.rect.top, y + step.gapDip * s, kPixelTolerance) << step.name;
        // A negative height means that only the row's position is checked. The next row still
        // starts from the real bottom of this one.
        if (step.heightDip >= 0) {
            EXPECT_NEAR(Height(step.rect), step.heightDip * s, kPixelTolerance) << step.name;
        }
        EXPECT_NEAR(step.rect.left, left, kPixelTolerance) << step.name;
        EXPECT_NEAR(step.rect.right, right, kPixelTolerance) << step.name;
        // Goes on from the laid out bottom and not from the expected one, so a row of the wrong
        // height is reported once and does not fail all the rows after it.
        y = step.rect.bottom;
    }
    // The page ends 16 DIP below the footer, and the frame adds its 20 DIP margin.
    EXPECT_NEAR(l.content_height, y + 16.0f * s - l.content_origin_y + 20.0f * s, kPixelTolerance);

    // One card around each section's rows.
    ExpectRectNear(l.group_cards[0], {left, l.theme_card.top, right, l.font_size_row.bottom}, "group_cards[0]");
    // The default manager card lies between the first and the second group and belongs to neither.
    ExpectRectNear(l.group_cards[1], {left, l.launch_at_sign_in_row.top, right, l.double_click_tab_row.bottom},
                   "group_cards[1]");
    // The third card ends at the delete confirmation row, so the "More options" expander below it
    // stays outside.
    ExpectRectNear(l.group_cards[2], {left, l.row_height_row.top, right, l.confirm_delete_row.bottom}, "group_cards[2]");
}

TEST(SettingsGeneralLayoutTest, RowsFollowEachOtherInTheWideAndTheNarrowLayout) {
    for (const float s : kScales) {
        for (const float column : {kWideColumnDip, kNarrowColumnDip}) {
            for (const bool expanded : {true, false}) {
                SCOPED_TRACE("column " + std::to_string(column) + " DIP, scale " + std::to_string(s) +
                             (expanded ? ", expanded" : ", collapsed"));
                WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
                // Bit 0 opens "More options". 7 and 6 differ in that bit alone, so the two runs
                // differ only in this section.
                vm.expanded_sections = expanded ? 7u : 6u;
                // With an offset that is not 0, a row placed from the window's top and not from
                // the scrolled origin would be found out.
                vm.scroll_offset = 30.0f;
                const SettingsLayout layout = LayoutPageColumn(vm, column, 700, s);
                // The expected heights depend on the column's width, so a fixture that gave
                // another width would make all the checks below meaningless.
                ASSERT_NEAR(SettingsColumnRight(layout, s) - SettingsColumnLeft(layout, s), column * s, kPixelTolerance);
                ExpectRowsInOrder(layout, s, column < 560.0f, expanded);
            }
        }
    }
}

TEST(SettingsGeneralLayoutTest, WithMoreOptionsClosedItsRowsAreAbsentAndTheFooterFollowsTheExpander) {
    for (const float s : kScales) {
        WindowViewModel vm = SettingsModel(kSettingsPageGeneral);
        // Bit 0 is clear and bits 1 and 2 are set, so the general page's expander is closed while
        // the others count as open.
        vm.expanded_sections = 6;
        const SettingsLayout l = LayoutPage(vm, kWideWindowDip, 700, s);
        EXPECT_NEAR(l.footer_text.top, l.section_expanders[0].bottom + 12.0f * s, kPixelTolerance);
        EXPECT_NEAR(l.content_height, l.footer_text.bottom + 16.0f * s - l.content_origin_y + 20.0f * s,
                    kPixelTolerance);
        // Rows and also the parts inside them: a thumbnail or a segment left in place without its
        // row would still hold a rectangle. Of the arrays, single elements stand for the whole.
        const D2D1_RECT_F* hidden[] = {&l.background_image_row, &l.background_image_thumb, &l.background_image_buttons[0],
                                       &l.background_image_buttons[1], &l.transparency_row, &l.transparency_track[0],
                                       &l.blur_row, &l.blur_track[2], &l.staging_icon_row, &l.staging_icon_segments[0],
                                       &l.shell_tag_menu_row, &l.more_options_switch_rows[0],
                                       &l.more_options_switch_rows[5], &l.reset_tips_button, &l.blank_double_click_row,
                                       &l.blank_double_click_segments[1], &l.change_tracking_row, &l.change_days_row,
                                       &l.change_days_segments[2]};
        for (const D2D1_RECT_F* r : hidden) EXPECT_TRUE(IsZero(*r)) << Describe(*r);
        // Only the first expander belongs to this page.
        EXPECT_FALSE(IsZero(l.section_expanders[0]));
        for (size_t i = 1; i < l.section_expanders.size(); ++i) EXPECT_TRUE(IsZero(l.section_expanders[i])) << i;
    }
}

// Every choice control of the page with its segments and width in the wide layout.
struct Choice {
    const char* name;
    // Row and segments point into the layout, so a Choice is valid only as long as that layout.
    const D2D1_RECT_F& row;
    std::span<const D2D1_RECT_F> segments;
    // The width of all segments together. It counts only in the wide layout, as a narrow control
    // takes its width from the column.
    float totalDip;
};

// The result refers to l and copies no rectangles, so the caller must keep the layout in a
// variable while using it. The rows of "More options" are included, so the section has to be open.
std::vector<Choice> Choices(const SettingsLayout& l) {
    return {
        {"text rendering", l.text_rendering_row, l.text_rendering_segments, 282},
        {"font size", l.font_size_row, l.font_size_segments, 340},
        {"tray icon", l.tray_icon_row, l.tray_icon_segments, 282},
        {"startup", l.startup_row, l.startup_segments, 282},
        {"new tabs", l.new_tabs_row, l.new_tabs_segments, 282},
        {"external folders", l.external_folders_row, l.external_folders_segments, 282},
        {"row height", l.row_height_row, l.row_height_segments, 282},
        {"folders first", l.folders_first_row, l.folders_first_segments, 282},
        {"transparency", l.transparency_row, l.transparency_track, 282},
        {"blur", l.blur_row, l.blur_track, 282},
        {"staging icon", l.staging_icon_row, l.staging_icon_segments, 282},
        {"blank double-click", l.blank_double_click_row, l.blank_double_click_segments, 282},
        {"change days", l.change_days_row, l.change_days_segments, 282},
    };
}

// The two columns are 1 DIP apart, on both sides of the switch at 560 DIP. One set of formulas
// serves both layouts: only the row height and the control's left edge depend on which one
// applies.
TEST(SettingsGeneralLayoutTest, At560DipTheLayoutIsWideAndAt559EveryChoiceRowIs98DipWithItsControlAcross) {
    for (const float s : kScales) {
        for (const float column : {560.0f, 559.0f}) {
            const bool narrow = column < 560.0f;
            SCOPED_TRACE("column " + std::to_string(column) + " DIP, scale " + std::to_string(s));
            const SettingsLayout l = LayoutPageColumn(SettingsModel(kSettingsPageGeneral), column, 700, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            ASSERT_NEAR(right - left, column * s, kPixelTolerance);
            for (const Choice& c : Choices(l)) {
                EXPECT_NEAR(Height(c.row), (narrow ? 98.0f : 64.0f) * s, kPixelTolerance) << c.name;
                // A wide control of 282 DIP starts 298 DIP left of the column's right edge. In the
                // narrow layout, a 559 DIP column gives a control of 527 DIP, which is the column
                // without 16 DIP on each side.
                const float start = narrow ? left + 16.0f * s : right - (16.0f + c.totalDip) * s;
                const float end = right - 16.0f * s;
                // The segments share the width equally and touch each other, so the end of one is
                // the start of the next.
                const float step = (end - start) / static_cast<float>(c.segments.size());
                // Tops and bottoms are counted from the row's bottom, which fits both heights: the
                // 32 DIP control lies at 20 to 52 in a row of 64 DIP and at 54 to 86 in one of 98
                // DIP.
                for (size_t i = 0; i < c.segments.size(); ++i) {
                    ExpectRectNear(c.segments[i],
                                   {start + static_cast<float>(i) * step, c.row.bottom - 44.0f * s,
                                    start + static_cast<float>(i + 1) * step, c.row.bottom - 12.0f * s},
                                   std::string(c.name) + " segment " + std::to_string(i));
                }
            }
            // Choice rows without segments: the language drop-down and the default location's buttons
            // (80 DIP for "This PC" and 120 DIP for "Choose folder…" without a painter).
            EXPECT_NEAR(Height(l.language_row), (narrow ? 98.0f : 64.0f) * s, kPixelTolerance);
            // The drop-down is 176 DIP wide in the wide layout and takes the full 527 DIP in the
            // narrow one, like the segmented controls.
            ExpectRectNear(l.language_controls[1],
                           {narrow ? left + 16.0f * s : right - 192.0f * s, l.language_row.bottom - 44.0f * s,
                            right - 16.0f * s, l.language_row.bottom - 12.0f * s},
                           "language drop-down");
            EXPECT_TRUE(IsZero(l.language_controls[0]));
            EXPECT_NEAR(Height(l.default_location_row), (narrow ? 98.0f : 64.0f) * s, kPixelTolerance);
            const float band = l.default_location_row.bottom;
            // The two buttons keep their widths and their place at the right in both layouts; only
            // the higher row moves them down. The button with index 1 is the right one, and 8 DIP
            // separate it from index 0.
            ExpectRectNear(l.default_location_buttons[1],
                           {right - 96.0f * s, band - 44.0f * s, right - 16.0f * s, band - 12.0f * s}, "This PC");
            ExpectRectNear(l.default_location_buttons[0],
                           {right - 224.0f * s, band - 44.0f * s, right - 104.0f * s, band - 12.0f * s},
                           "Choose folder");
            EXPECT_NEAR(Height(l.theme_card), (narrow ? 142.0f : 112.0f) * s, kPixelTolerance);
        }
    }
}

// A slot is a third of the column without its two 16 DIP margins, but at most 96 DIP. A 500 DIP
// column would allow 156 and gets 96, while 300 DIP gives about 89.3.
TEST(SettingsGeneralLayoutTest, ThemeTilesStandRightWhenWideLeftWhenNarrowAndNeverPass96Dip) {
    const struct {
        float column;
        float slotDip;
    } cases[] = {{840, 96}, {560, 96}, {500, 96}, {300, (300.0f - 32.0f) / 3.0f}};
    for (const float s : kScales) {
        for (const auto& c : cases) {
            SCOPED_TRACE("column " + std::to_string(c.column) + " DIP, scale " + std::to_string(s));
            const SettingsLayout l = LayoutPageColumn(SettingsModel(kSettingsPageGeneral), c.column, 700, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float slot = c.slotDip * s;
            // In the wide layout, the 840 DIP column has its three slots of 96 DIP from 536 to
            // 824. In the narrow one they start 16 DIP inside the left edge.
            const float start = c.column < 560 ? left + 16.0f * s : right - 16.0f * s - 3.0f * slot;
            // The tiles hang from the card's bottom: 78 DIP high, they lie at 22 to 100 in the
            // wide card of 112 DIP and at 52 to 130 in the narrow one of 142.
            const float bottom = l.theme_card.bottom;
            for (int i = 0; i < 3; ++i) {
                ExpectRectNear(l.theme_tiles[i],
                               {start + i * slot + 4.0f * s, bottom - 90.0f * s, start + (i + 1) * slot - 4.0f * s,
                                bottom - 12.0f * s},
                               "tile " + std::to_string(i));
                // A slot of at most 96 DIP loses 4 DIP on each side, which leaves a tile of at
                // most 88.
                EXPECT_LE(Width(l.theme_tiles[i]), 88.0f * s + kPixelTolerance);
            }
            // The accent picker: 72 × 72 DIP at the accent row's right.
            ExpectRectNear(l.accent_picker,
                           {right - 88.0f * s, l.accent_row.top + 12.0f * s, right - 16.0f * s, l.accent_row.top + 84.0f * s},
                           "accent picker");
        }
    }
}

TEST(SettingsGeneralLayoutTest, Below440DipTheWindowEffectTilesTakeTwoColumnsIn242Dip) {
    for (const float s : kScales) {
        for (const float column : {440.0f, 439.0f}) {
            SCOPED_TRACE("column " + std::to_string(column) + " DIP, scale " + std::to_string(s));
            const SettingsLayout l = LayoutPageColumn(SettingsModel(kSettingsPageGeneral), column, 700, s);
            const int columns = column < 440.0f ? 2 : 4;
            // The second line of tiles adds 82 DIP, a tile of 74 and a gap of 8, which turns 160
            // into 242. In both cases 20 DIP stay free below the last line.
            EXPECT_NEAR(Height(l.window_effect_row), (columns == 2 ? 242.0f : 160.0f) * s, kPixelTolerance);
            const float left = SettingsColumnLeft(l, s);
            // The tiles share what the margins and the 8 DIP gaps leave. At 440 DIP four tiles get
            // (440 - 32 - 24) / 4 = 96 DIP each; at 439 two columns get (439 - 32 - 8) / 2 =
            // 199.5.
            const float tile = (column - 32.0f - (columns - 1) * 8.0f) / columns;
            for (int i = 0; i < 4; ++i) {
                const float x = left + (16.0f + (i % columns) * (tile + 8.0f)) * s;
                // The integer division gives the tile's line. With two columns, tile 2 goes back
                // to the left edge and starts 66 + 82 = 148 DIP below the row's top.
                const float top = l.window_effect_row.top + (66.0f + (i / columns) * 82.0f) * s;
                ExpectRectNear(l.window_effect_tiles[i], {x, top, x + tile * s, top + 74.0f * s},
                               "tile " + std::to_string(i));
            }
            // The last tile ends 16 DIP inside the row.
            EXPECT_NEAR(l.window_effect_tiles[columns - 1].right, SettingsColumnRight(l, s) - 16.0f * s, kPixelTolerance);
        }
    }
}

// The default model has to have "More options" open, because the rows measured here are zero when
// it is closed.
TEST(SettingsGeneralLayoutTest, MoreOptionsPlacesItsButtonsThumbnailAndResetButton) {
    for (const float s : kScales) {
        const SettingsLayout l = LayoutPage(SettingsModel(kSettingsPageGeneral), kWideWindowDip, 700, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        // The row is 124 DIP high. The thumbnail of 96 by 56 DIP ends at 68 and the buttons start
        // at 80, so the two do not overlap at any column width.
        const D2D1_RECT_F& row = l.background_image_row;
        ExpectRectNear(l.background_image_thumb, {left + 16.0f * s, row.top + 12.0f * s, left + 112.0f * s, row.top + 68.0f * s},
                       "thumbnail");
        // "Clear" (80 DIP) ends 16 DIP inside the column, "Choose image" (120 DIP) 8 DIP left of it.
        ExpectRectNear(l.background_image_buttons[1],
                       {right - 96.0f * s, row.bottom - 44.0f * s, right - 16.0f * s, row.bottom - 12.0f * s}, "Clear");
        ExpectRectNear(l.background_image_buttons[0],
                       {right - 224.0f * s, row.bottom - 44.0f * s, right - 104.0f * s, row.bottom - 12.0f * s},
                       "Choose image");
        // The last of these switch rows also carries the reset button, which is 32 DIP high and
        // leaves 16 DIP above and below in the row of 64.
        const D2D1_RECT_F& tips = l.more_options_switch_rows[5];
        ExpectRectNear(l.reset_tips_button, {right - 96.0f * s, tips.top + 16.0f * s, right - 16.0f * s, tips.top + 48.0f * s},
                       "Reset");
    }
}

TEST(SettingsGeneralLayoutTest, WithoutAPainterThePageIsCompleteAndInsideItsColumn) {
    // The switch on and in effect, "More options" open.
    WindowViewModel vm;
    test::GeneralSettingsSamples().states[0].fill(vm);
    const SettingsLayout l = LayoutPage(vm, kWideWindowDip, 700, 1.0f);
    test::SettingsRectList rects;
    test::AppendGeneralPageRects(l, rects);
    const float left = SettingsColumnLeft(l, 1.0f);
    const float right = SettingsColumnRight(l, 1.0f);
    // The loop skips what is not laid out, so a lost row would go unnoticed there. Comparing this
    // count with the exact number of absent rectangles catches it.
    int shown = 0;
    for (const test::NamedRect& r : rects) {
        if (IsZero(r.rect)) continue;
        ++shown;
        // A strict comparison, so a rectangle that is laid out but has no width or no height fails
        // as well.
        EXPECT_LT(r.rect.left, r.rect.right) << r.name;
        EXPECT_LT(r.rect.top, r.rect.bottom) << r.name;
        EXPECT_GE(r.rect.left, left - kPixelTolerance) << r.name;
        EXPECT_LE(r.rect.right, right + kPixelTolerance) << r.name;
        EXPECT_GE(r.rect.top, l.content_origin_y) << r.name;
        EXPECT_LE(r.rect.bottom, l.content_origin_y + l.content_height) << r.name;
    }
    // Everything but the unused expanders, the language list's first place and the attention box
    // with its two buttons, which this state does not show.
    EXPECT_EQ(shown, static_cast<int>(rects.size()) - 3 - 1 - 3);
}

// The positions in the other tests rest on fallback widths. Here a real painter measures the
// texts, and the layout must agree with the same measurement made by the test.
TEST(SettingsGeneralLayoutTest, WithTheFontsTheButtonsTakeTheWidthsOfTheirTexts) {
    UseEnglishTexts();
    for (const float s : kScales) {
        for (const float column : {kWideColumnDip, kNarrowColumnDip}) {
            SCOPED_TRACE("column " + std::to_string(column) + " DIP, scale " + std::to_string(s));
            test::TextMeasuringPainter measuring(s);
            // The painter is used right after this, so the test must stop if it could not be set
            // up.
            ASSERT_TRUE(measuring.Ready());
            const fluent::Painter* painter = measuring.Get();
            const SettingsLayout l = LayoutPageColumn(SettingsModel(kSettingsPageGeneral), column, 700, s, painter);
            const float right = SettingsColumnRight(l, s);
            // Expects the text first, because an empty one could be measured alike on both sides
            // and hide a wrong id. The result is compared without the scale, so it is in pixels.
            // EXPECT is needed here, as the ASSERT macros cannot stand in a function that returns
            // a value.
            const auto width = [&](int32_t id) {
                const std::wstring& text = LocalizedString(id);
                EXPECT_FALSE(text.empty()) << id;
                return painter->MeasureButtonWidth(text, {}, false);
            };
            // "This PC" ends 16 DIP inside the column, "Choose folder…" 8 DIP left of it.
            const D2D1_RECT_F& thisPc = l.default_location_buttons[1];
            const D2D1_RECT_F& choose = l.default_location_buttons[0];
            EXPECT_NEAR(thisPc.right, right - 16.0f * s, kPixelTolerance);
            EXPECT_NEAR(Width(thisPc), width(1048), kPixelTolerance);
            // The left button is placed from the measured left edge of the right one, so a longer
            // "This PC" text pushes it further left.
            EXPECT_NEAR(choose.right, thisPc.left - 8.0f * s, kPixelTolerance);
            EXPECT_NEAR(Width(choose), width(2362), kPixelTolerance);
            // "Clear" and "Choose image" on the background image row, "Reset" on the tips row.
            EXPECT_NEAR(Width(l.background_image_buttons[1]), width(1031), kPixelTolerance);
            EXPECT_NEAR(Width(l.background_image_buttons[0]), width(1030), kPixelTolerance);
            EXPECT_NEAR(l.background_image_buttons[0].right, l.background_image_buttons[1].left - 8.0f * s,
                        kPixelTolerance);
            EXPECT_NEAR(Width(l.reset_tips_button), width(2232), kPixelTolerance);
            EXPECT_NEAR(l.reset_tips_button.right, right - 16.0f * s, kPixelTolerance);
            // The measured texts change no row's place: the rows still follow each other.
            ExpectRowsInOrder(l, s, column < 560.0f, true);
        }
    }
}

}  // namespace
}  // namespace quorl::ui
