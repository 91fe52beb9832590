// The duplicate files page: the scan card in each scope, the drive chips' flow, the progress box and
// the result line, the group cards with their files and buttons, the band outside which a group has
// no file rectangles, "Delete all extras", and the elements the window hit test gives "Scan" and
// "Cancel". Without a painter every button is 88 DIP wide, so the page is known to the pixel.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ui_language.h"
#include "tests/ui/view_model/hit_test/settings_hit_fixture.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "tests/ui/view_model/string_table_checks.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/settings_duplicates_layout.h"
#include "ui/view_model/hit_test/window_hit_test.h"

namespace quorl::ui {
namespace {

constexpr float kSettingsDuplicatesLayoutWindowHeightDip = 900.0f;
constexpr float kColumnDip = 600.0f;

// The button texts come from the English string table.
class DuplicatesPageLayout : public EnglishTextsTest {};

DuplicateGroupRow Group(size_t files) {
    DuplicateGroupRow group;
    group.header = L"1.5 KB · " + std::to_wstring(files) + L" copies";
    for (size_t f = 0; f < files; ++f) {
        const std::wstring path = L"C:\\Photos\\copy " + std::to_wstring(f) + L".jpg";
        group.files.push_back({path, path, path + L" · 2026-10-16 00:50", f == 0});
    }
    return group;
}

WindowViewModel DuplicatesModel(int32_t scope, size_t groups = 0, size_t files = 0) {
    WindowViewModel vm = SettingsModel(kSettingsPageDuplicates);
    vm.duplicate_scan_scope = scope;
    for (size_t g = 0; g < groups; ++g) vm.duplicate_groups.push_back(Group(files));
    return vm;
}

std::string At(float s) { return " at s " + std::to_string(s); }

// The three columns that the scope tabs and the size chips share.
D2D1_RECT_F Column(const SettingsLayout& l, size_t i, float top, float heightDip, float s) {
    const float left = SettingsColumnLeft(l, s);
    const float segment = (SettingsColumnRight(l, s) - left - 48 * s) / 3;
    const float x = left + 16 * s + static_cast<float>(i) * (segment + 8 * s);
    return {x, top, x + segment, top + heightDip * s};
}

// The scope tabs 40 DIP below the page's first y and the card 12 DIP above them; then, by scope, the
// folder's "Browse" row (44 DIP), the drive chips (one line and 40 DIP) or nothing, the size chips
// 48 DIP lower, Scan and Cancel 44 DIP below those, and the card's bottom 48 DIP below the buttons.
TEST_F(DuplicatesPageLayout, ScanCardInEachScope) {
    struct Case {
        const char* name;
        int32_t scope;
        size_t drives;
        float sizesBelowTabsDip;
    };
    const Case cases[] = {
        {"folder", kDuplicateScopeFolder, 0, 140.0f},
        {"drive, two drives", kDuplicateScopeDrive, 2, 136.0f},
        {"drive, no drive", kDuplicateScopeDrive, 0, 136.0f},
        {"all local disks", kDuplicateScopeAllDisks, 2, 96.0f},
        {"a scope out of range", 7, 2, 96.0f},
    };
    for (const float s : kScales) {
        for (const Case& c : cases) {
            WindowViewModel vm = DuplicatesModel(c.scope);
            for (size_t d = 0; d < c.drives; ++d) {
                const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'C' + d)) + L":\\";
                vm.duplicate_drives.push_back({root.substr(0, 2) + L" System", root, d == 0});
            }
            const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
            const std::string what = std::string(c.name) + At(s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float tabs = FirstContentY(l, s) + 40 * s;
            for (size_t i = 0; i < 3; ++i) {
                ExpectRectNear(l.scope_tabs[i], Column(l, i, tabs, 36, s), "scope_tabs[" + std::to_string(i) + "], " + what);
            }
            if (c.scope == kDuplicateScopeFolder) {
                ExpectRectNear(l.browse_folder_button, {right - 104 * s, tabs + 48 * s, right - 16 * s, tabs + 80 * s},
                               "browse_folder_button, " + what);
            } else {
                EXPECT_TRUE(IsZero(l.browse_folder_button)) << what;
            }
            EXPECT_EQ(l.drive_chips.size(), c.scope == kDuplicateScopeDrive ? c.drives : 0u) << what;

            const float sizes = tabs + c.sizesBelowTabsDip * s;
            for (size_t i = 0; i < 3; ++i) {
                ExpectRectNear(l.min_size_chips[i], Column(l, i, sizes, 32, s),
                               "min_size_chips[" + std::to_string(i) + "], " + what);
            }
            const float buttons = sizes + 44 * s;
            ExpectRectNear(l.scan_button, {left + 16 * s, buttons, left + 104 * s, buttons + 32 * s}, "scan_button, " + what);
            ExpectRectNear(l.cancel_scan_button, {left + 112 * s, buttons, left + 200 * s, buttons + 32 * s},
                           "cancel_scan_button, " + what);
            ExpectRectNear(l.duplicates_scan_card, {left, tabs - 12 * s, right, buttons + 48 * s},
                           "duplicates_scan_card, " + what);
            // Nothing else on the page: it ends 84 DIP below the buttons' line.
            EXPECT_NEAR(l.content_height, buttons + (84 + 20) * s - l.content_origin_y, kPixelTolerance) << what;
        }
    }
}

// The drive chips flow from 16 DIP inside the card, 8 DIP apart, and a chip that would pass 16 DIP
// inside the right edge starts a line 36 DIP lower; the size chips follow 40 + 48 DIP below the last
// line. In a 320 DIP column three 88 DIP chips fit a line.
TEST_F(DuplicatesPageLayout, DriveChipsFlowInLines) {
    for (const float s : kScales) {
        for (const size_t drives : {1u, 3u, 4u, 7u}) {
            WindowViewModel vm = DuplicatesModel(kDuplicateScopeDrive);
            for (size_t d = 0; d < drives; ++d) vm.duplicate_drives.push_back({L"X: Data", L"X:\\", false});
            const SettingsLayout l = LayoutPageColumn(vm, 320.0f, kSettingsDuplicatesLayoutWindowHeightDip, s);
            const std::string what = std::to_string(drives) + " drives" + At(s);
            ASSERT_EQ(l.drive_chips.size(), drives) << what;
            const float left = SettingsColumnLeft(l, s);
            const float first = l.scope_tabs[0].top + 48 * s;
            for (size_t d = 0; d < drives; ++d) {
                const float line = first + static_cast<float>(d / 3) * 36 * s;
                const float x = left + (16 + static_cast<float>(d % 3) * 96) * s;
                ExpectRectNear(l.drive_chips[d], {x, line, x + 88 * s, line + 32 * s}, "drive_chips[" + std::to_string(d) + "], " + what);
            }
            const float lastLine = first + static_cast<float>((drives - 1) / 3) * 36 * s;
            EXPECT_NEAR(l.min_size_chips[0].top, lastLine + (40 + 48) * s, kPixelTolerance) << what;
        }
    }
}

// With the fonts a chip is as wide as its label's button, at least 48 DIP, and a label longer than
// the line keeps to the line.
TEST_F(DuplicatesPageLayout, DriveChipsAreAtLeast48DipAndKeepToTheLine) {
    for (const float s : kScales) {
        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready()) << "the prefix's fonts are missing";
        const fluent::Painter* painter = measuring.Get();
        WindowViewModel vm = DuplicatesModel(kDuplicateScopeDrive);
        const std::wstring longLabel = L"D: " + std::wstring(80, L'W');
        vm.duplicate_drives = {{L"C:", L"C:\\", true}, {L"E: Backup disk", L"E:\\", false}, {longLabel, L"D:\\", false}};
        const SettingsLayout l = LayoutPageColumn(vm, 400.0f, kSettingsDuplicatesLayoutWindowHeightDip, s, painter);
        const std::string what = At(s);
        ASSERT_EQ(l.drive_chips.size(), 3u);
        ASSERT_LT(painter->MeasureButtonWidth(L"C:", {}, false), 48 * s) << what;
        EXPECT_NEAR(Width(l.drive_chips[0]), 48 * s, kPixelTolerance) << what;
        EXPECT_NEAR(Width(l.drive_chips[1]), painter->MeasureButtonWidth(L"E: Backup disk", {}, false), kPixelTolerance)
            << what;
        EXPECT_NEAR(l.drive_chips[1].left, l.drive_chips[0].right + 8 * s, kPixelTolerance) << what;
        // The long label gets a line of its own, as wide as the line.
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        ExpectRectNear(l.drive_chips[2],
                       {left + 16 * s, l.drive_chips[0].top + 36 * s, right - 16 * s, l.drive_chips[0].top + 68 * s},
                       "drive_chips[2]" + what);
    }
}

// Elements 136 (DuplicatesScanFolder) and 137 (DuplicatesStart) are the page's "Scan" and "Cancel"
// buttons: the layout puts the button measured for "Scan" first and the one for "Cancel" 8 DIP to
// its right.
TEST_F(DuplicatesPageLayout, ScanAndCancelButtonsTakeTheirTextsWidths) {
    for (const float s : kScales) {
        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready()) << "the prefix's fonts are missing";
        const fluent::Painter* painter = measuring.Get();
        const SettingsLayout l = LayoutPageColumn(DuplicatesModel(kDuplicateScopeFolder), kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s, painter);
        const float scan = painter->MeasureButtonWidth(LocalizedString(kDuplicatesScanId), {}, false);
        const float cancel = painter->MeasureButtonWidth(LocalizedString(kDuplicatesCancelId), {}, false);
        ASSERT_NE(scan, cancel) << At(s);
        EXPECT_NEAR(Width(l.scan_button), scan, kPixelTolerance) << At(s);
        EXPECT_NEAR(l.cancel_scan_button.left, l.scan_button.right + 8 * s, kPixelTolerance) << At(s);
        EXPECT_NEAR(Width(l.cancel_scan_button), cancel, kPixelTolerance) << At(s);
        EXPECT_NEAR(Width(l.browse_folder_button), painter->MeasureButtonWidth(LocalizedString(kDuplicatesBrowseId), {}, false),
                    kPixelTolerance)
            << At(s);
    }
}

// The groups start 84 DIP below the buttons' line, after the 72 DIP progress box and its gap while a
// scan runs and the 36 DIP of the result's text when there is one. A group of one file is 128 DIP
// high, its file row 48 DIP below its top and "Delete extras" 8 DIP below the row.
TEST_F(DuplicatesPageLayout, ProgressResultAndAOneFileGroup) {
    struct Case {
        const char* name;
        bool running;
        bool result;
        float groupsBelowButtonsDip;
    };
    const Case cases[] = {
        {"idle", false, false, 84.0f},
        {"running", true, false, 168.0f},
        {"with a result", false, true, 120.0f},
        {"running with a result", true, true, 204.0f},
    };
    for (const float s : kScales) {
        for (const Case& c : cases) {
            WindowViewModel vm = DuplicatesModel(kDuplicateScopeAllDisks, 1, 1);
            vm.duplicate_running = c.running;
            if (c.result) vm.duplicate_result_text = L"Results truncated; only some groups are shown.";
            const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
            const std::string what = std::string(c.name) + At(s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float buttons = l.scan_button.top;
            if (c.running) {
                ExpectRectNear(l.progress_box, {left, buttons + 84 * s, right, buttons + 156 * s}, "progress_box, " + what);
            } else {
                EXPECT_TRUE(IsZero(l.progress_box)) << what;
            }
            const float y = buttons + c.groupsBelowButtonsDip * s;
            ASSERT_EQ(l.duplicate_group_cards.size(), 1u) << what;
            ExpectRectNear(l.duplicate_group_cards[0], {left, y, right, y + 128 * s}, "duplicate_group_cards[0], " + what);
            ASSERT_EQ(l.group_delete_buttons.size(), 1u) << what;
            ExpectRectNear(l.group_delete_buttons[0], {right - 104 * s, y + 88 * s, right - 16 * s, y + 120 * s},
                           "group_delete_buttons[0], " + what);
            ASSERT_EQ(l.item_keep_boxes.size(), 1u) << what;
            ExpectRectNear(l.item_keep_boxes[0], {left + 16 * s, y + 48 * s, left + 104 * s, y + 80 * s}, "item_keep_boxes[0], " + what);
            ASSERT_EQ(l.item_rows.size(), 1u) << what;
            ExpectRectNear(l.item_rows[0], {left + 108 * s, y + 48 * s, right - 16 * s, y + 80 * s}, "item_rows[0], " + what);
            // Without "Delete all extras" the page ends 12 DIP below the last card.
            EXPECT_TRUE(IsZero(l.delete_all_button)) << what;
            EXPECT_NEAR(l.content_height, y + (128 + 12 + 20) * s - l.content_origin_y, kPixelTolerance) << what;
        }
    }
}

// Each group's card holds a 48 DIP header, one 32 DIP line per file and the 48 DIP line of its
// button; the cards are 12 DIP apart, and the parallel vectors name each file's group and index.
TEST_F(DuplicatesPageLayout, GroupCardsAndTheirFileRows) {
    for (const float s : kScales) {
        WindowViewModel vm = DuplicatesModel(kDuplicateScopeFolder);
        for (const size_t files : {2u, 3u, 0u, 1u}) vm.duplicate_groups.push_back(Group(files));
        const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, 2000.0f, s);
        const std::string what = At(s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        ASSERT_EQ(l.duplicate_group_cards.size(), 4u) << what;
        ASSERT_EQ(l.group_delete_buttons.size(), 4u) << what;
        ASSERT_EQ(l.item_keep_boxes.size(), 6u) << what;
        ASSERT_EQ(l.item_keep_groups.size(), 6u) << what;
        ASSERT_EQ(l.item_keep_files.size(), 6u) << what;
        ASSERT_EQ(l.item_rows.size(), 6u) << what;
        ASSERT_EQ(l.item_row_groups.size(), 6u) << what;
        ASSERT_EQ(l.item_row_files.size(), 6u) << what;
        float y = l.scan_button.top + 84 * s;
        size_t k = 0;
        for (size_t g = 0; g < vm.duplicate_groups.size(); ++g) {
            const float n = static_cast<float>(vm.duplicate_groups[g].files.size());
            const std::string group = "group " + std::to_string(g) + what;
            ExpectRectNear(l.duplicate_group_cards[g], {left, y, right, y + (96 + 32 * n) * s}, "card, " + group);
            ExpectRectNear(l.group_delete_buttons[g],
                           {right - 104 * s, y + (56 + 32 * n) * s, right - 16 * s, y + (88 + 32 * n) * s},
                           "delete button, " + group);
            for (size_t f = 0; f < vm.duplicate_groups[g].files.size(); ++f, ++k) {
                const float top = y + (48 + 32 * static_cast<float>(f)) * s;
                EXPECT_EQ(l.item_keep_groups[k], static_cast<int32_t>(g)) << group;
                EXPECT_EQ(l.item_keep_files[k], static_cast<int32_t>(f)) << group;
                EXPECT_EQ(l.item_row_groups[k], static_cast<int32_t>(g)) << group;
                EXPECT_EQ(l.item_row_files[k], static_cast<int32_t>(f)) << group;
                ExpectRectNear(l.item_keep_boxes[k], {left + 16 * s, top, left + 104 * s, top + 32 * s}, "keep box, " + group);
                ExpectRectNear(l.item_rows[k], {left + 108 * s, top, right - 16 * s, top + 32 * s}, "file row, " + group);
            }
            y += (96 + 32 * n + 12) * s;
        }
    }
}

// The groups whose files a layout gave rectangles, from the keep switches.
std::set<int32_t> GroupsWithFiles(const SettingsLayout& l) {
    return std::set<int32_t>(l.item_keep_groups.begin(), l.item_keep_groups.end());
}

// Thirty groups of forty files, each card 1376 DIP high: at the top of the page only the first group
// has file rectangles; every group far below has its card and "Delete extras" and nothing else.
// Scrolled to group 10, that group and group 9 (whose bottom is only 12 DIP above the viewport) get
// them, with their own group and file indexes.
TEST_F(DuplicatesPageLayout, FarGroupsHaveTheirCardAndButtonAndNoFiles) {
    for (const float s : kScales) {
        WindowViewModel vm = DuplicatesModel(kDuplicateScopeAllDisks, 30, 40);
        const SettingsLayout top = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
        const std::string what = At(s);
        ASSERT_EQ(top.duplicate_group_cards.size(), 30u) << what;
        ASSERT_EQ(top.group_delete_buttons.size(), 30u) << what;
        EXPECT_EQ(GroupsWithFiles(top), (std::set<int32_t>{0})) << what;
        EXPECT_EQ(top.item_keep_boxes.size(), 40u) << what;
        EXPECT_EQ(top.item_rows.size(), 40u) << what;
        EXPECT_EQ(top.item_row_groups.size(), 40u) << what;
        EXPECT_NEAR(Height(top.duplicate_group_cards[20]), 1376 * s, kPixelTolerance) << what;
        EXPECT_FALSE(IsZero(top.group_delete_buttons[20])) << what;

        vm.scroll_offset = top.duplicate_group_cards[10].top - top.viewport.top;
        const SettingsLayout scrolled = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
        EXPECT_EQ(GroupsWithFiles(scrolled), (std::set<int32_t>{9, 10})) << what;
        ASSERT_EQ(scrolled.item_keep_boxes.size(), 80u) << what;
        ASSERT_EQ(scrolled.item_rows.size(), 80u) << what;
        for (size_t k = 0; k < 80; ++k) {
            const int32_t g = scrolled.item_row_groups[k];
            const int32_t f = scrolled.item_row_files[k];
            EXPECT_EQ(g, k < 40 ? 9 : 10) << what;
            EXPECT_EQ(f, static_cast<int32_t>(k % 40)) << what;
            EXPECT_EQ(scrolled.item_keep_groups[k], g) << what;
            EXPECT_EQ(scrolled.item_keep_files[k], f) << what;
            const float rowTop = scrolled.duplicate_group_cards[g].top + (48 + 32 * static_cast<float>(f)) * s;
            EXPECT_NEAR(scrolled.item_rows[k].top, rowTop, kPixelTolerance) << what;
            EXPECT_NEAR(scrolled.item_keep_boxes[k].top, rowTop, kPixelTolerance) << what;
        }
        EXPECT_NEAR(scrolled.duplicate_group_cards[10].top, scrolled.viewport.top, kPixelTolerance) << what;
        EXPECT_NEAR(scrolled.content_height, top.content_height, kPixelTolerance) << what;
    }
}

// A card gets its files while its bottom lies below 64 DIP above the viewport and its top above
// 64 DIP below the content column's bottom; a card that only touches either edge gets none.
TEST_F(DuplicatesPageLayout, TheBandOfLaidOutFilesEndsStrictly64DipOutside) {
    for (const float s : kScales) {
        WindowViewModel vm = DuplicatesModel(kDuplicateScopeAllDisks, 12, 1);
        const SettingsLayout still = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
        const std::string what = At(s);
        // Scrolled so that group 0's bottom lies exactly 64 DIP above the viewport, and one pixel less.
        const float upper = still.duplicate_group_cards[0].bottom - (still.viewport.top - 64 * s);
        for (const auto& [offset, expected] : {std::pair{upper, false}, std::pair{upper - 1.0f, true}}) {
            vm.scroll_offset = offset;
            const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
            EXPECT_EQ(GroupsWithFiles(l).count(0) == 1, expected) << "upper edge, offset " << offset << what;
        }
        // Not scrolled: the first group whose top lies at or beyond 64 DIP below the column has no
        // files, the one before it has.
        const float lower = still.content_column.bottom + 64 * s;
        size_t firstOut = 0;
        while (firstOut < still.duplicate_group_cards.size() && still.duplicate_group_cards[firstOut].top < lower) ++firstOut;
        ASSERT_LT(firstOut, still.duplicate_group_cards.size()) << what;
        ASSERT_GT(firstOut, 0u) << what;
        std::set<int32_t> expected;
        for (size_t g = 0; g < firstOut; ++g) expected.insert(static_cast<int32_t>(g));
        EXPECT_EQ(GroupsWithFiles(still), expected) << what;
        // Scrolled so that the first group out has its top exactly on the edge, and one pixel above it.
        const float edge = still.duplicate_group_cards[firstOut].top - lower;
        for (const auto& [offset, inside] : {std::pair{edge, false}, std::pair{edge + 1.0f, true}}) {
            vm.scroll_offset = offset;
            const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s);
            EXPECT_EQ(GroupsWithFiles(l).count(static_cast<int32_t>(firstOut)) == 1, inside)
                << "lower edge, offset " << offset << what;
        }
    }
}

// "Delete all extras" starts at the column's left 12 DIP below the last card, takes its label's
// width (the frame record's text, or string 1358 while that is empty) and ends the page 48 DIP
// lower.
TEST_F(DuplicatesPageLayout, DeleteAllExtrasEndsThePage) {
    for (const float s : kScales) {
        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready()) << "the prefix's fonts are missing";
        for (const bool labelled : {false, true}) {
            WindowViewModel vm = DuplicatesModel(kDuplicateScopeFolder, 2, 3);
            vm.duplicate_can_delete_all = true;
            if (labelled) vm.duplicate_delete_all_text = L"Delete all extras · 12,345";
            const std::wstring& label = DuplicateDeleteAllLabel(vm);
            EXPECT_EQ(label, labelled ? vm.duplicate_delete_all_text : LocalizedString(kDeleteAllExtrasId));
            EXPECT_FALSE(label.empty());
            const std::string what = std::string(labelled ? "labelled" : "unlabelled") + At(s);
            for (const fluent::Painter* painter : {static_cast<const fluent::Painter*>(nullptr), measuring.Get()}) {
                const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, s, painter);
                const float left = SettingsColumnLeft(l, s);
                const float y = l.duplicate_group_cards.back().bottom + 12 * s;
                const float width = painter ? painter->MeasureButtonWidth(label, {}, false) : 88 * s;
                ExpectRectNear(l.delete_all_button, {left, y, left + width, y + 32 * s}, "delete_all_button, " + what);
                EXPECT_NEAR(l.content_height, y + (48 + 20) * s - l.content_origin_y, kPixelTolerance) << what;
            }
        }
    }
}

// Elements 136 (DuplicatesScanFolder) and 137 (DuplicatesStart) are "Scan" and "Cancel", wherever
// the scope and the scroll offset put the two buttons; the 8 DIP between them is the page's
// background.
// A 1280 × 900 pixel window, the page laid out as the hit test lays it out.
class DuplicatesScanButtonsHit : public test_settings_hit::SettingsHitFixture {};

TEST_F(DuplicatesScanButtonsHit, ScanIsElement136AndCancelIsElement137) {
    using test_settings_hit::MidX;
    using test_settings_hit::MidY;
    const float s = renderer_.scale;
    for (const int32_t scope : {kDuplicateScopeFolder, kDuplicateScopeDrive, kDuplicateScopeAllDisks}) {
        for (const float scroll : {0.0f, 90.0f}) {
            WindowViewModel vm = DuplicatesModel(scope, 2, 3);
            vm.duplicate_drives = {{L"C: System", L"C:\\", true}, {L"D: Data", L"D:\\", false}};
            vm.scroll_offset = scroll;
            const SettingsLayout l = Layout(vm);
            const std::string what = "scope " + std::to_string(scope) + ", scrolled " + std::to_string(scroll);
            ASSERT_GT(Width(l.scan_button), 0.0f) << what;
            const float y = MidY(l.scan_button);
            const HitResult scan = Hit(vm, MidX(l.scan_button), y);
            EXPECT_EQ(static_cast<int32_t>(scan.element), 136) << what;
            EXPECT_EQ(scan.element, ElementId::DuplicatesScanFolder) << what;
            const HitResult cancel = Hit(vm, MidX(l.cancel_scan_button), y);
            EXPECT_EQ(static_cast<int32_t>(cancel.element), 137) << what;
            EXPECT_EQ(cancel.element, ElementId::DuplicatesStart) << what;
            const HitResult gap = Hit(vm, l.scan_button.right + 4.0f * s, y);
            EXPECT_EQ(gap.element, ElementId::PaneBackground) << what;
        }
    }
}

// The page's tabs, chips and buttons are in all three tables; the size chips read the same in each.
TEST(DuplicatesPageTexts, EveryTableHoldsThePagesTexts) {
    const int32_t translated[] = {1346, 1347, 1348, 1349, 1350, 1331, 1357, 1358};
    ExpectTextsInEveryTable(translated, ChineseText::kTranslated);
    const std::pair<int32_t, const wchar_t*> sizes[] = {{1353, L"1 KB"}, {1354, L"1 MB"}, {1355, L"10 MB"}};
    for (const auto& [id, text] : sizes) {
        for (const LANGID table : kStringTables) {
            EXPECT_EQ(LoadResourceString(id, table), text) << id << " in table " << table;
        }
    }
    EXPECT_EQ(LoadResourceString(1350, kLangIdEnUs), L"Scan");
    EXPECT_EQ(LoadResourceString(1350, kLangIdZhCn), L"扫描");
    EXPECT_EQ(LoadResourceString(1357, kLangIdZhTw), L"刪除多餘複本");
}

// Another page writes none of the duplicates page's rectangles.
TEST_F(DuplicatesPageLayout, OtherPagesLeaveTheDuplicatesFieldsEmpty) {
    for (const int page : {kSettingsPageGeneral, kSettingsPageAbout, -1}) {
        WindowViewModel vm = DuplicatesModel(kDuplicateScopeDrive, 3, 2);
        vm.settings_page = page;
        vm.duplicate_drives = {{L"C:", L"C:\\", true}};
        vm.duplicate_running = true;
        vm.duplicate_can_delete_all = true;
        const SettingsLayout l = LayoutPageColumn(vm, kColumnDip, kSettingsDuplicatesLayoutWindowHeightDip, 1.0f);
        const std::string what = "page " + std::to_string(page);
        for (const D2D1_RECT_F& r : {l.duplicates_scan_card, l.scope_tabs[0], l.browse_folder_button, l.scan_button,
                                     l.cancel_scan_button, l.min_size_chips[2], l.progress_box, l.delete_all_button}) {
            EXPECT_TRUE(IsZero(r)) << what << " " << Describe(r);
        }
        EXPECT_TRUE(l.drive_chips.empty()) << what;
        EXPECT_TRUE(l.duplicate_group_cards.empty()) << what;
        EXPECT_TRUE(l.item_keep_boxes.empty()) << what;
        EXPECT_TRUE(l.item_rows.empty()) << what;
        EXPECT_TRUE(l.group_delete_buttons.empty()) << what;
    }
}

}  // namespace
}  // namespace quorl::ui
