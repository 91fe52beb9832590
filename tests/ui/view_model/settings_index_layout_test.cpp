// The search and indexing settings page: the file-name rows, the storage section closed and open,
// the index actions in their wide and narrow cards, the drives, the exclusions with the flowing
// system-folder chips, the server folders, and the content section with and without roots and on
// demand. Without a painter every button is 88 DIP wide and every chip takes its fallback, so the
// page is known to the pixel; one check measures the action buttons with the fonts.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/ui_language.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "tests/ui/view_model/string_table_checks.h"
#include "ui/view_model/settings_index_layout.h"

namespace quorl::ui {
namespace {

// Every layout in this file is made with this height, so only the model, the column width, the
// scale and the painter differ between cases. No expected position below is computed from it.
constexpr float kSettingsIndexLayoutHeightDip = 800.0f;

// The English base matters because one test compares button texts and another switches to the
// Chinese tables and back.
class SettingsIndexLayoutTest : public EnglishTextsTest {};

// columnDip is the width of the content column in DIP, not of the window, while the rectangles
// that come back are in pixels, already multiplied by s. Leaving the painter null gives the fixed
// fallback widths that the expected numbers rely on: 88 DIP for a button, 120 for a chip and 76
// for "Customize".
SettingsLayout LayoutIndex(const WindowViewModel& vm, float columnDip, float s, const fluent::Painter* painter = nullptr) {
    return LayoutPageColumn(vm, columnDip, kSettingsIndexLayoutHeightDip, s, painter);
}

// The tests loop over scales and widths inside one test body, so a failure needs this label to
// tell which pass it came from.
std::string SettingsIndexLayoutCase(float columnDip, float s) {
    return "column " + std::to_string(columnDip) + " DIP, scale " + std::to_string(s);
}

// A page with everything the storage section can list: two drives, two excluded folders, the
// system exclusions reported for the Windows folder, temporary files, old installations and
// development dependencies (groups 1 + 2 + 4 + 16) with their list open, and one server folder.
WindowViewModel FullModel() {
    WindowViewModel vm = SettingsModel(kSettingsPageIndex);
    vm.index_service_connected = true;
    // The drives, like the server folder below, are default entries: the tests check how many rows
    // appear and where, not what they say.
    vm.index_volumes.resize(2);
    vm.index_excluded_paths = {L"D:\\Builds", L"C:\\Users\\Public\\Videos"};
    vm.system_exclusions_reported = true;
    vm.system_exclusions_on = true;
    // Bit j stands for category j. 23 leaves out bit 3 (value 8), so the category in the middle
    // has no chip and the flow must close the gap.
    vm.system_exclusion_groups = 23;
    vm.system_exclusions_expanded = true;
    vm.network_roots.resize(1);
    vm.content_roots.push_back({L"C:\\", L"Indexing contents", false});
    return vm;
}

TEST_F(SettingsIndexLayoutTest, TheFileNameRowsStandUnderTheirTitleAndTheClosedStorageSectionLeavesA24DipGap) {
    for (const float s : kScales) {
        for (const float column : {kWideColumnDip, 500.0f}) {
            const std::string what = SettingsIndexLayoutCase(column, s);
            WindowViewModel vm = SettingsModel(kSettingsPageIndex);
            // 5 is 1 + 4: bit 1, which belongs to the storage section and its expander at index 1,
            // is off.
            vm.expanded_sections = 5;
            // A scrolled page on purpose: the expected rows are counted from FirstContentY of the
            // same layout, so they must hold with an offset too.
            vm.scroll_offset = 40.0f;
            const SettingsLayout l = LayoutIndex(vm, column, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float y = FirstContentY(l, s);
            // Takes offsets in DIP below the first content line and spans the full column. At a
            // scale of 1.5, row(60, 148) runs from y + 90 to y + 222 pixels.
            const auto row = [&](float top, float bottom) { return D2D1_RECT_F{left, y + top * s, right, y + bottom * s}; };
            ExpectRectNear(l.section_titles[0], row(30, 58), what + " title");
            ExpectRectNear(l.global_search_row, row(60, 148), what + " global search");
            ExpectRectNear(l.hotkey_row, row(148, 256), what + " shortcut row");
            // The box lies in the lower part of its 108 DIP row: 36 high, ending 10 above the
            // row's bottom edge at 256.
            ExpectRectNear(l.hotkey_box, {left + 54.0f * s, y + 210.0f * s, right - 16.0f * s, y + 246.0f * s}, what + " box");
            ExpectRectNear(l.pinyin_row, row(256, 324), what + " pinyin");
            ExpectRectNear(l.file_name_index_row, row(324, 396), what + " file-name index");
            ExpectRectNear(l.section_expanders[1], row(396, 460), what + " expander");
            // The card encloses the rows and the expander but not the title: 88 + 108 + 68 + 72 +
            // 64 = 400 DIP, from 60 to 460.
            ExpectRectNear(l.group_cards[0], row(60, 460), what + " card");

            // Closed: nothing of the storage section, and the content title 10 + 14 DIP lower.
            EXPECT_TRUE(IsZero(l.index_status_row)) << what;
            EXPECT_TRUE(IsZero(l.index_actions_card)) << what;
            EXPECT_TRUE(l.volume_rows.empty()) << what;
            EXPECT_TRUE(IsZero(l.add_exclusion_button)) << what;
            EXPECT_TRUE(IsZero(l.server_folder_buttons[0])) << what;
            ExpectRectNear(l.section_titles[1], row(484, 512), what + " content title");
            // With two titles and one expander on this page, the remaining slots of these shared
            // arrays must stay zero.
            EXPECT_TRUE(IsZero(l.section_titles[2])) << what;
            EXPECT_TRUE(IsZero(l.section_expanders[0])) << what;
            EXPECT_TRUE(IsZero(l.section_expanders[2])) << what;
        }
    }
}

TEST_F(SettingsIndexLayoutTest, TheIndexActionsShareA64DipCardFrom650DipAndTakeA116DipCardBelow) {
    for (const float s : kScales) {
        // 650 and 649 stand on either side of the switch between the two cards, so a change of the
        // limit or of its comparison shows up here.
        for (const float column : {650.0f, 649.0f, kWideColumnDip, 400.0f}) {
            const std::string what = SettingsIndexLayoutCase(column, s);
            WindowViewModel vm = SettingsModel(kSettingsPageIndex);
            vm.index_service_connected = true;
            const SettingsLayout l = LayoutIndex(vm, column, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            // The expected shape is chosen from the requested column, so the test stops if the
            // layout did not really get that width.
            ASSERT_NEAR(right - left, column * s, kPixelTolerance) << what;
            // Below the expander come a 10 DIP gap, the status row of 58, a gap of 12, the
            // location row of 82 and another gap of 12, which puts the actions card at 164.
            const float storageTop = l.section_expanders[1].bottom + 10.0f * s;
            ExpectRectNear(l.index_status_row, {left, storageTop, right, storageTop + 58.0f * s}, what + " status");
            ExpectRectNear(l.index_location_row, {left, storageTop + 70.0f * s, right, storageTop + 152.0f * s},
                           what + " location");
            const float top = storageTop + 164.0f * s;
            const bool wide = column >= 650.0f;
            ExpectRectNear(l.index_actions_card, {left, top, right, top + (wide ? 64.0f : 116.0f) * s}, what + " card");
            if (wide) {
                // Rebuild at the right, then Open location and Change location, 8 DIP apart.
                for (int i = 0; i < 3; ++i) {
                    // The step of 96 is a button of 88 plus the gap of 8. Button 1 thus ends 108
                    // DIP from the right edge and begins 196 from it.
                    const float end = right - (12.0f + 96.0f * static_cast<float>(i)) * s;
                    ExpectRectNear(l.index_action_buttons[i], {end - 88.0f * s, top + 16.0f * s, end, top + 48.0f * s},
                                   what + " button " + std::to_string(i));
                }
            } else {
                // 48 is the 16 DIP margin on both sides plus two gaps of 8; the rest is shared by
                // three equal buttons. A column of 400 gives 352 / 3, about 117.3 DIP each.
                const float w = (column - 48.0f) / 3.0f * s;
                for (int i = 0; i < 3; ++i) {
                    // 2 - i turns the order round, so index 0 stays rightmost as in the wide card.
                    // At 400 DIP button 0 starts about 266.7 in and ends at 384, 16 short of the
                    // edge.
                    const float x = left + 16.0f * s + static_cast<float>(2 - i) * (w + 8.0f * s);
                    ExpectRectNear(l.index_action_buttons[i], {x, top + 68.0f * s, x + w, top + 100.0f * s},
                                   what + " button " + std::to_string(i));
                }
            }
            // The "Local drives" band follows the card.
            EXPECT_NEAR(l.add_exclusion_button.bottom, l.index_actions_card.bottom + (44.0f + 44.0f - 4.0f) * s,
                        kPixelTolerance)
                << what;
        }
    }
}

// The third action depends on the connection: its text id is 1156 with the service and 1157
// without it. The widths are then checked by measuring the same texts that the layout has to
// measure.
TEST_F(SettingsIndexLayoutTest, IndexActionTextsFollowTheServiceAndTheButtonsTakeTheirMeasuredWidths) {
    WindowViewModel vm = SettingsModel(kSettingsPageIndex);
    vm.index_service_connected = true;
    EXPECT_EQ(IndexActionTextId(vm, 0), 1154);
    EXPECT_EQ(IndexActionTextId(vm, 1), 1155);
    EXPECT_EQ(IndexActionTextId(vm, 2), 1156);
    // Stays false for the layout below, so the third button is measured with the longer of its
    // roles in mind: the text is "Install service", not the one for a connected service.
    vm.index_service_connected = false;
    EXPECT_EQ(IndexActionTextId(vm, 2), 1157) << "Install service";
    EXPECT_EQ(LocalizedString(1157), L"Install service");

    // The painter is made for scale 1, the same scale the layout and the measuring calls use; the
    // three have to agree for the widths to match.
    test::TextMeasuringPainter fonts(1.0f);
    ASSERT_TRUE(fonts.Ready());
    const SettingsLayout l = LayoutIndex(vm, kWideColumnDip, 1.0f, fonts.Get());
    // Walks from right to left: it starts 12 DIP inside the column, and each button moves it on by
    // its own width and a gap of 8.
    float end = SettingsColumnRight(l, 1.0f) - 12.0f;
    for (int i = 0; i < 3; ++i) {
        const float w = MeasureButtonOrDefault(fonts.Get(), LocalizedString(IndexActionTextId(vm, i)), 1.0f);
        // Expected and actual widths come from the same kind of measurement, so two zero widths
        // would agree. This bound rules that out.
        EXPECT_GT(w, 40.0f) << i;
        ExpectRectNear(l.index_action_buttons[i], {end - w, l.index_actions_card.top + 16.0f, end, l.index_actions_card.top + 48.0f},
                       "button " + std::to_string(i));
        end -= w + 8.0f;
    }
    // If the layout had ignored the painter, both buttons would have the same fallback width of
    // 88.
    EXPECT_NE(Width(l.index_action_buttons[0]), Width(l.index_action_buttons[2])) << "Rebuild and Install service";
}

// With no drive, no excluded folder and no reported system exclusions, the exclusions are the
// 168 DIP empty box below the heading's 44 DIP band; without server folders their note takes 44 DIP.
TEST_F(SettingsIndexLayoutTest, AnEmptyStorageSectionShowsItsEmptyBoxesAndBands) {
    // y is a running edge, always the bottom of what has been accounted for. Heading buttons are
    // checked against the end of their band: 32 DIP high, from y - 36 to y - 4.
    for (const float s : kScales) {
        const SettingsLayout l = LayoutIndex(SettingsModel(kSettingsPageIndex), kWideColumnDip, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        // The band of the "Local drives" heading is there even without a drive.
        float y = l.index_actions_card.bottom + 44.0f * s;
        EXPECT_TRUE(l.volume_rows.empty());
        y += 44.0f * s;
        ExpectRectNear(l.add_exclusion_button, {right - 88.0f * s, y - 36.0f * s, right, y - 4.0f * s}, "add exclusion");
        ExpectRectNear(l.exclusions_empty_box, {left, y, right, y + 168.0f * s}, "empty box");
        EXPECT_TRUE(IsZero(l.exclusions_card));
        EXPECT_TRUE(IsZero(l.system_exclusions_row));
        EXPECT_TRUE(IsZero(l.customize_chip));
        for (const D2D1_RECT_F& chip : l.system_exclusion_chips) EXPECT_TRUE(IsZero(chip)) << Describe(chip);
        // Past the empty box and then past the heading band of the server folders, whose end the
        // two buttons below refer to.
        y += (168.0f + 44.0f) * s;
        ExpectRectNear(l.server_folder_buttons[0], {right - 88.0f * s, y - 36.0f * s, right, y - 4.0f * s}, "add server folder");
        // Rescan stands left of the add button: 88 for that button and a gap of 8 put its right
        // edge 96 DIP in and its left edge 184 in.
        ExpectRectNear(l.server_folder_buttons[1], {right - 184.0f * s, y - 36.0f * s, right - 96.0f * s, y - 4.0f * s},
                       "rescan");
        EXPECT_TRUE(l.server_folder_rows.empty());
        // 44 is the note shown in place of server folders and 24 the space after the section; the
        // title begins another 14 lower.
        y += (44.0f + 24.0f) * s;
        EXPECT_NEAR(l.section_titles[1].top, y + 14.0f * s, kPixelTolerance);
    }
}

TEST_F(SettingsIndexLayoutTest, DrivesExclusionsAndServerFoldersFollowEachOtherInOneCard) {
    for (const float s : kScales) {
        const SettingsLayout l = LayoutIndex(FullModel(), kWideColumnDip, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        float y = l.index_actions_card.bottom + 44.0f * s;
        // The count is asserted before the loop, because a loop over an empty list would check
        // nothing.
        ASSERT_EQ(l.volume_rows.size(), 2u);
        for (const D2D1_RECT_F& row : l.volume_rows) {
            ExpectRectNear(row, {left, y, right, y + 58.0f * s}, "drive");
            y += 58.0f * s;
        }
        y += 44.0f * s;
        ExpectRectNear(l.add_exclusion_button, {right - 88.0f * s, y - 36.0f * s, right, y - 4.0f * s}, "add exclusion");
        // Kept for later: the card around the exclusions begins here and can only be checked once
        // the height of all its rows is known.
        const float exclusionsTop = y;
        ExpectRectNear(l.system_exclusions_row, {left, y, right, y + 64.0f * s}, "system exclusions");

        // Chips of 120 DIP, 6 apart, from 48 DIP in: categories 0, 1, 2, 4, and the two always
        // excluded ones; "Customize" (76 DIP, 28 high) no longer fits and starts the next line.
        const float minX = left + 48.0f * s;
        // The first line of chips begins 60 DIP below the top of the row above, which is 4 before
        // that row's own bottom edge.
        const float line = y + 60.0f * s;
        // k is the place in the line and shown[k] the category standing there. Category 4 takes
        // place 3, at 48 + 3 * 126 = 426 DIP, because the hidden category 3 leaves no hole.
        const int shown[] = {0, 1, 2, 4, 5, 6};
        for (int k = 0; k < 6; ++k) {
            const float x = minX + static_cast<float>(k) * 126.0f * s;
            ExpectRectNear(l.system_exclusion_chips[shown[k]], {x, line, x + 120.0f * s, line + 22.0f * s},
                           "chip " + std::to_string(shown[k]));
        }
        EXPECT_TRUE(IsZero(l.system_exclusion_chips[3])) << "program data is not reported";
        // The sixth chip ends 798 DIP from the left edge, so "Customize" would run from 804 to
        // 880. The next line is a chip height of 22 and a gap of 6 further down. Being 28 high,
        // "Customize" stands 3 above and 3 below the 22 of that line.
        const float second = line + 28.0f * s;
        ExpectRectNear(l.customize_chip, {minX, second - 3.0f * s, minX + 76.0f * s, second + 25.0f * s}, "customize");
        y = second + 36.0f * s;
        // The rows are not filtered as the chips are: category 3 has no chip here, yet its row
        // still takes 52 DIP.
        for (const D2D1_RECT_F& row : l.system_exclusion_rows) {
            ExpectRectNear(row, {left + 36.0f * s, y, right - 12.0f * s, y + 52.0f * s}, "category row");
            y += 52.0f * s;
        }
        // This space belongs to the open list. With the list closed, the next part follows
        // directly after the chip area.
        y += 8.0f * s;
        ASSERT_EQ(l.excluded_path_rows.size(), 2u);
        ASSERT_EQ(l.excluded_path_remove_buttons.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            ExpectRectNear(l.excluded_path_rows[i], {left, y, right, y + 56.0f * s}, "excluded path");
            ExpectRectNear(l.excluded_path_remove_buttons[i],
                           {right - 100.0f * s, y + 12.0f * s, right - 12.0f * s, y + 44.0f * s}, "remove path");
            y += 56.0f * s;
        }
        // One card holds the system row, the chips, the category rows and the excluded folders,
        // with 4 DIP below the last folder.
        ExpectRectNear(l.exclusions_card, {left, exclusionsTop, right, y + 4.0f * s}, "exclusions card");
        EXPECT_TRUE(IsZero(l.exclusions_empty_box));
        y += (4.0f + 44.0f) * s;
        ExpectRectNear(l.server_folder_buttons[0], {right - 88.0f * s, y - 36.0f * s, right, y - 4.0f * s}, "add server folder");
        ASSERT_EQ(l.server_folder_rows.size(), 1u);
        ExpectRectNear(l.server_folder_rows[0], {left, y, right, y + 64.0f * s}, "server folder");
        ExpectRectNear(l.server_folder_remove_buttons[0], {right - 100.0f * s, y + 16.0f * s, right - 12.0f * s, y + 48.0f * s},
                       "remove server folder");
        // The server folder row of 64 DIP takes the place of the 44 DIP note of the empty page;
        // the 24 after it stay the same.
        y += (64.0f + 24.0f) * s;
        EXPECT_NEAR(l.section_titles[1].top, y + 14.0f * s, kPixelTolerance);
    }
}

TEST_F(SettingsIndexLayoutTest, SystemExclusionChipsWiderThanTheLineAreCutAndTakeALineEach) {
    for (const float s : kScales) {
        WindowViewModel vm = SettingsModel(kSettingsPageIndex);
        vm.system_exclusions_reported = true;
        // 31 sets bits 0 to 4, which together with the two categories that are always excluded
        // gives seven chips.
        vm.system_exclusion_groups = 31;
        const SettingsLayout l = LayoutIndex(vm, 150, s);
        const float left = SettingsColumnLeft(l, s);
        const float minX = left + 48.0f * s;
        // 48 DIP on the left and 16 on the right leave a line of 86. A chip of 120 is cut to that,
        // and no second one fits beside it.
        const float lineWidth = (150.0f - 64.0f) * s;
        float line = l.system_exclusions_row.top + 60.0f * s;
        for (int j = 0; j < 7; ++j) {
            ExpectRectNear(l.system_exclusion_chips[j], {minX, line, minX + lineWidth, line + 22.0f * s},
                           "chip " + std::to_string(j));
            line += 28.0f * s;
        }
        // "Customize" fits its 76 DIP but not beside the last chip.
        ExpectRectNear(l.customize_chip, {minX, line - 3.0f * s, minX + 76.0f * s, line + 25.0f * s}, "customize");
        EXPECT_TRUE(IsZero(l.system_exclusion_rows[0])) << "the list is closed";
        EXPECT_NEAR(l.exclusions_card.bottom, line + 36.0f * s + 4.0f * s, kPixelTolerance);
    }
}

TEST_F(SettingsIndexLayoutTest, TheAlwaysExcludedCategoriesShowTheirChipsWhateverIsReported) {
    WindowViewModel vm = SettingsModel(kSettingsPageIndex);
    vm.system_exclusions_reported = true;
    // No reported bit at all, so a chip that still appears owes nothing to the mask.
    vm.system_exclusion_groups = 0;
    vm.system_exclusions_expanded = true;
    for (int j = 0; j < 7; ++j) EXPECT_EQ(SystemExclusionChipShown(vm, j), j >= 5) << j;
    // Valid categories are 0 to 6. An index past either end has to answer false, also for -1,
    // which could not be used as a bit position.
    EXPECT_FALSE(SystemExclusionChipShown(vm, 7));
    EXPECT_FALSE(SystemExclusionChipShown(vm, -1));
    const SettingsLayout l = LayoutIndex(vm, kWideColumnDip, 1.0f);
    const float minX = SettingsColumnLeft(l, 1.0f) + 48.0f;
    for (int j = 0; j < 5; ++j) EXPECT_TRUE(IsZero(l.system_exclusion_chips[j])) << j;
    // Chips 5 and 6 move up to the first two places, since the five hidden ones reserve no width.
    EXPECT_NEAR(l.system_exclusion_chips[5].left, minX, kPixelTolerance);
    EXPECT_NEAR(l.system_exclusion_chips[6].left, minX + 126.0f, kPixelTolerance);
    // Two chips with their gaps take 2 * 126 = 252 DIP, so here "Customize" fits on the same line.
    EXPECT_NEAR(l.customize_chip.left, minX + 252.0f, kPixelTolerance);
    // The rows list every category, the always excluded ones too.
    for (const D2D1_RECT_F& row : l.system_exclusion_rows) EXPECT_FALSE(IsZero(row));
    // No excluded path and the exclusions reported: the card, not the empty box.
    EXPECT_TRUE(IsZero(l.exclusions_empty_box));
    EXPECT_FALSE(IsZero(l.exclusions_card));
}

TEST_F(SettingsIndexLayoutTest, TheContentSectionFollowsItsRootsAndItsMode) {
    // The cases vary what decides the height: roots, on-demand mode and a column below 560 DIP.
    // The paused flag changes only a text, not a position.
    const struct {
        const char* name;
        bool roots;
        bool onDemand;
        bool paused;
        float columnDip;
    } cases[] = {
        {"resident", true, false, false, kWideColumnDip},
        {"resident, paused, narrow", true, false, true, 500},
        {"on demand", true, true, false, kWideColumnDip},
        {"no roots", false, false, false, kWideColumnDip},
        {"no roots, on demand, narrow", false, true, false, 500},
    };
    for (const float s : kScales) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + ", scale " + std::to_string(s);
            WindowViewModel vm = SettingsModel(kSettingsPageIndex);
            // Closes the storage section, so its many rows do not enter the positions and
            // everything can be counted from the expander.
            vm.expanded_sections = 5;
            if (c.roots) vm.content_roots.push_back({L"C:\\", L"Indexing contents", false});
            vm.content_on_demand = c.onDemand;
            vm.content_paused = c.paused;
            const SettingsLayout l = LayoutIndex(vm, c.columnDip, s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float y = l.section_expanders[1].bottom + 10.0f * s;
            ExpectRectNear(l.section_titles[1], {left, y + 14.0f * s, right, y + 42.0f * s}, what + " title");
            ExpectRectNear(l.content_summary_row, {left, y + 42.0f * s, right, y + 114.0f * s}, what + " summary");
            // Below 560 DIP the types box is 236 high instead of 160, so it ends at y + 350 in the
            // 500 DIP column and at y + 274 in the wide one.
            const float typesBottom = y + (114.0f + (c.columnDip < 560.0f ? 236.0f : 160.0f)) * s;
            ExpectRectNear(l.content_types_box, {left, y + 114.0f * s, right, typesBottom}, what + " types");
            // From here next is the bottom edge reached so far. An optional part moves it only
            // when shown, so a part that is absent must not leave a gap.
            float next = typesBottom;
            if (!c.roots) {
                ExpectRectNear(l.content_empty_box, {left, next, right, next + 84.0f * s}, what + " empty");
                next += 84.0f * s;
            } else {
                EXPECT_TRUE(IsZero(l.content_empty_box)) << what;
            }
            // Pausing, and rebuilding further down, need contents that are kept indexed: there has
            // to be a root and the mode must not be on demand. The button is 150 DIP wide in a
            // line of 52.
            if (c.roots && !c.onDemand) {
                ExpectRectNear(l.content_pause_button,
                               {left + 16.0f * s, next + 10.0f * s, left + 166.0f * s, next + 42.0f * s}, what + " pause");
                next += 52.0f * s;
            } else {
                EXPECT_TRUE(IsZero(l.content_pause_button)) << what;
            }
            ExpectRectNear(l.content_encoding_row, {left, next, right, next + 64.0f * s}, what + " encoding");
            next += 64.0f * s;
            if (c.roots && !c.onDemand) {
                ExpectRectNear(l.content_rebuild_row, {left, next, right, next + 64.0f * s}, what + " rebuild");
                next += 64.0f * s;
            } else {
                EXPECT_TRUE(IsZero(l.content_rebuild_row)) << what;
            }
            // The title stays outside the card. In the wide column the resident case adds up to 72
            // + 160 + 52 + 64 + 64 = 412 DIP, the on-demand case to 72 + 160 + 64 = 296.
            ExpectRectNear(l.group_cards[1], {left, l.content_summary_row.top, right, next}, what + " card");
            ExpectRectNear(l.footer_text, {left, next + 8.0f * s, right, next + 48.0f * s}, what + " footer");
            // The height is measured from the content origin, not from the window. After the card
            // come 8 of space, a footer of 40 and 24 more, which makes the 72, and then 20 at the
            // end of the page.
            EXPECT_NEAR(l.content_height, next + 72.0f * s - l.content_origin_y + 20.0f * s, kPixelTolerance) << what;
            // The footer depends on the mode alone, so it changes to 1940 even without roots. The
            // pause text likewise follows its flag in cases where no button is laid out.
            EXPECT_EQ(IndexFooterTextId(vm), c.onDemand ? 1940 : 1914) << what;
            EXPECT_EQ(ContentPauseTextId(vm), c.paused ? 1811 : 1810) << what;
        }
    }
}

TEST_F(SettingsIndexLayoutTest, ThePageLaysOutOnlyItsOwnFields) {
    // Uses the full model, so fields of other pages stay zero although this page has plenty to lay
    // out.
    const SettingsLayout l = LayoutIndex(FullModel(), kWideColumnDip, 1.0f);
    EXPECT_TRUE(IsZero(l.trigger_row));
    EXPECT_TRUE(IsZero(l.formats_card));
    EXPECT_TRUE(IsZero(l.theme_card));
    EXPECT_TRUE(IsZero(l.default_manager_card));
    EXPECT_TRUE(IsZero(l.group_cards[2]));
    EXPECT_TRUE(IsZero(l.media_pack_card.card));
    // A counter-check: a layout that did nothing at all would pass every zero test above.
    EXPECT_FALSE(IsZero(l.nav_items[kSettingsPageIndex]));
}

// Every text that the page shows or measures is in each of the three string tables.
TEST_F(SettingsIndexLayoutTest, ThePageTextsExistInEveryTable) {
    // Both texts of a switching pair are listed, such as 1156 and 1157, 1810 and 1811, or 1914 and
    // 1940, because a single layout would use only one of them.
    const int32_t ids[] = {1152, 1153, 1154, 1155, 1156, 1157, 1158, 1159, 1160, 1161, 1163, 1164, 1165,
                           1166, 1800, 1801, 1803, 1810, 1811, 1812, 1819, 1911, 1913, 1914, 1915, 1918,
                           1940, 1944, 1946, 1948, 1977, 2536, 2538, 2540, 2541, 2542, 2543, 2544, 2545, 2572};
    ExpectTextsInEveryTable(ids, ChineseText::kPresent);
    // The null module name gives the handle of the running test program, so the texts are looked
    // up there. The two Chinese results differ, which shows that zh-CN and zh-TW do not end in the
    // same table.
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(LocalizedString(1911), L"\u5B58\u50A8\u4E0E\u7EF4\u62A4");
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-TW");
    EXPECT_EQ(LocalizedString(1911), L"\u5132\u5B58\u8207\u7DAD\u8B77");
    // The language was set by a free function and not on a local object, so the test changes it
    // back itself before the last comparison.
    UseEnglishTexts();
    EXPECT_EQ(LocalizedString(1911), L"Storage & maintenance");
}

}  // namespace
}  // namespace quorl::ui
