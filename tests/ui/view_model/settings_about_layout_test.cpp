// The about and diagnostics page: the program card's info lines in one or two columns, the
// diagnostics card stacked or on one line, the update card with and without an update service and
// with its buttons on one or two lines, and "What's new" with its versions and the expanded notes.
// Without a painter every button is 88 DIP wide, so the page is known to the pixel.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/about.h"
#include "core/ui_language.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "tests/ui/view_model/string_table_checks.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/settings_about_layout.h"

namespace quorl::ui {
namespace {

constexpr float kSettingsAboutLayoutWindowHeightDip = 900.0f;

WindowViewModel AboutModel(size_t lines) {
    WindowViewModel vm = SettingsModel(kSettingsPageAbout);
    vm.about_expanded_item = -1;
    for (size_t i = 0; i < lines; ++i) vm.about_lines.push_back({L"Label " + std::to_wstring(i), L"Value"});
    return vm;
}

std::vector<ReleaseNote> SampleNotes() {
    return {
        {L"1.0.56", true, {L"Faster folder listings", std::wstring(), L"Fixed a crash when closing a tab"}, {true, false, true}},
        {L"1.0.55", false, {L"Duplicate finder"}, {true}},
        {L"1.0.54", false, {}, {}},
    };
}

// The button texts come from the English string table.
class AboutPageLayout : public EnglishTextsTest {};

TEST(AboutInfoRowCount, HalvesTheLinesRoundedUpFrom680Dip) {
    struct Case {
        const char* name;
        size_t lines;
        float widthDip;
        int32_t expected;
    };
    const Case cases[] = {
        {"five lines at 679 DIP", 5, 679.0f, 5},
        {"five lines at 680 DIP", 5, 680.0f, 3},
        {"six lines at 900 DIP", 6, 900.0f, 3},
        {"one line at 680 DIP", 1, 680.0f, 1},
        {"no lines at 680 DIP", 0, 680.0f, 0},
        {"no lines at 300 DIP", 0, 300.0f, 0},
    };
    for (const float s : kScales) {
        for (const Case& c : cases) {
            const WindowViewModel vm = AboutModel(c.lines);
            EXPECT_EQ(AboutInfoRowCount(vm, c.widthDip * s, s), c.expected) << c.name << " at s " << s;
        }
    }
}

// With five about lines the card keeps five 26 DIP lines (130 DIP) under its 66 DIP header in a
// column narrower than 680 DIP and three (78 DIP) from 680 DIP on; the buttons follow 10 DIP lower.
TEST_F(AboutPageLayout, FiveInfoLinesReserve130DipBelow680AndThreeLinesFrom680) {
    for (const float s : kScales) {
        for (const auto& [columnDip, linesDip] : {std::pair{679.0f, 130.0f}, std::pair{680.0f, 78.0f}}) {
            const SettingsLayout l = LayoutPageColumn(AboutModel(5), columnDip, kSettingsAboutLayoutWindowHeightDip, s);
            const std::string what = "column " + std::to_string(columnDip) + " at s " + std::to_string(s);
            const float y = FirstContentY(l, s);
            const float left = SettingsColumnLeft(l, s);
            ASSERT_NEAR(SettingsColumnRight(l, s) - left, columnDip * s, kPixelTolerance) << what;
            const float buttons = y + (66.0f + linesDip + 10.0f) * s;
            ExpectRectNear(l.copy_info_button, {left + 16 * s, buttons, left + 104 * s, buttons + 32 * s},
                           "copy_info_button, " + what);
            ExpectRectNear(l.project_page_button, {left + 112 * s, buttons, left + 200 * s, buttons + 32 * s},
                           "project_page_button, " + what);
            ExpectRectNear(l.about_card, {left, y, SettingsColumnRight(l, s), buttons + 48 * s}, "about_card, " + what);
        }
    }
}

// At 649 DIP the diagnostics card is 288 DIP high with the three buttons across the column one below
// the other; at 650 DIP it is 208 DIP with the buttons on one line at their own widths.
TEST_F(AboutPageLayout, DiagnosticsCardStacksItsButtonsBelow650Dip) {
    for (const float s : kScales) {
        for (const bool narrow : {true, false}) {
            const float columnDip = narrow ? 649.0f : 650.0f;
            const SettingsLayout l = LayoutPageColumn(AboutModel(4), columnDip, kSettingsAboutLayoutWindowHeightDip, s);
            const std::string what = std::string(narrow ? "649" : "650") + " DIP at s " + std::to_string(s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float u = l.more_apps_card.bottom + 12 * s;
            ExpectRectNear(l.diagnostics_card, {left, u, right, u + (narrow ? 288 : 208) * s}, "diagnostics_card, " + what);
            ExpectRectNear(l.about_performance_row, {left + 8 * s, u + 86 * s, right - 8 * s, u + 142 * s},
                           "about_performance_row, " + what);
            for (size_t i = 0; i < 3; ++i) {
                const float k = static_cast<float>(i);
                const D2D1_RECT_F expected =
                    narrow ? D2D1_RECT_F{left + 16 * s, u + (152 + 40 * k) * s, right - 16 * s, u + (184 + 40 * k) * s}
                           : D2D1_RECT_F{left + (16 + 96 * k) * s, u + 160 * s, left + (104 + 96 * k) * s, u + 192 * s};
                ExpectRectNear(l.diagnostics_buttons[i], expected, "diagnostics_buttons[" + std::to_string(i) + "], " + what);
            }
        }
    }
}

// The cards follow each other 12 DIP apart: the program card, the apps card with its 64 DIP header
// and two 52 DIP rows, diagnostics, the update card and "What's new".
TEST_F(AboutPageLayout, CardsFollowEachOther12DipApart) {
    for (const float s : kScales) {
        WindowViewModel vm = AboutModel(6);
        vm.update_service_configured = true;
        const std::vector<ReleaseNote> notes = SampleNotes();
        vm.release_notes = &notes;
        const SettingsLayout l = LayoutPageColumn(vm, 720.0f, kSettingsAboutLayoutWindowHeightDip, s);
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        const std::string what = "s " + std::to_string(s);

        const float a = l.about_card.bottom + 12 * s;
        ExpectRectNear(l.more_apps_card, {left, a, right, a + 176 * s}, "more_apps_card, " + what);
        ExpectRectNear(l.more_apps_rows[0], {left + 8 * s, a + 64 * s, right - 8 * s, a + 116 * s}, "more_apps_rows[0], " + what);
        ExpectRectNear(l.more_apps_rows[1], {left + 8 * s, a + 116 * s, right - 8 * s, a + 168 * s},
                       "more_apps_rows[1], " + what);
        EXPECT_NEAR(l.diagnostics_card.top, l.more_apps_card.bottom + 12 * s, kPixelTolerance) << what;
        EXPECT_NEAR(l.update_card.top, l.diagnostics_card.bottom + 12 * s, kPixelTolerance) << what;
        EXPECT_NEAR(l.whats_new_card.top, l.update_card.bottom + 12 * s, kPixelTolerance) << what;
        // The page ends 24 DIP below "What's new", and the content 20 DIP lower.
        EXPECT_NEAR(l.content_height, l.whats_new_card.bottom + 24 * s + 20 * s - l.content_origin_y, kPixelTolerance)
            << what;
    }
}

// The update card: 174 DIP without an update service and without the automatic-check row; 56 DIP more
// with the service and its row; the buttons line 48 DIP above the bottom, "Update and restart" 8 DIP
// right of "Check for updates" — or, when an update is offered and the two do not fit side by side,
// 40 DIP more and "Update and restart" under "Check for updates".
TEST_F(AboutPageLayout, UpdateCardGrowsForTheServiceAndForButtonsThatDoNotFit) {
    struct Case {
        const char* name;
        float columnDip;
        bool configured;
        bool available;
        float heightDip;
        bool twoLines;
    };
    // 88 + 8 + 88 DIP of buttons fit in a 216 DIP column (less 32 DIP of padding) and not in 215.
    const Case cases[] = {
        {"no update service", 600.0f, false, false, 174.0f, false},
        {"update service", 600.0f, true, false, 230.0f, false},
        {"an update offered in a wide column", 600.0f, true, true, 230.0f, false},
        {"an update offered in 216 DIP", 216.0f, true, true, 230.0f, false},
        {"an update offered in 215 DIP", 215.0f, true, true, 270.0f, true},
        {"no update offered in 215 DIP", 215.0f, true, false, 230.0f, false},
        {"no update service, an update offered in 200 DIP", 200.0f, false, true, 214.0f, true},
    };
    for (const float s : kScales) {
        for (const Case& c : cases) {
            WindowViewModel vm = AboutModel(3);
            vm.update_service_configured = c.configured;
            vm.update_available = c.available;
            const SettingsLayout l = LayoutPageColumn(vm, c.columnDip, kSettingsAboutLayoutWindowHeightDip, s);
            const std::string what = std::string(c.name) + " at s " + std::to_string(s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float u = l.diagnostics_card.bottom + 12 * s;
            ExpectRectNear(l.update_card, {left, u, right, u + c.heightDip * s}, "update_card, " + what);
            if (c.configured) {
                ExpectRectNear(l.auto_check_row, {left + 8 * s, u + 106 * s, right - 8 * s, u + 162 * s},
                               "auto_check_row, " + what);
            } else {
                EXPECT_TRUE(IsZero(l.auto_check_row)) << what;
            }
            const float t = l.update_card.bottom - (c.twoLines ? 88 : 48) * s;
            ExpectRectNear(l.check_updates_button, {left + 16 * s, t, left + 104 * s, t + 32 * s},
                           "check_updates_button, " + what);
            const D2D1_RECT_F update = c.twoLines
                                           ? D2D1_RECT_F{left + 16 * s, t + 40 * s, left + 104 * s, t + 72 * s}
                                           : D2D1_RECT_F{left + 112 * s, t, left + 200 * s, t + 32 * s};
            ExpectRectNear(l.update_button, update, "update_button, " + what);
        }
    }
}

// In a column narrower than one button the buttons keep to the column less its padding.
TEST_F(AboutPageLayout, UpdateButtonsKeepToANarrowColumn) {
    WindowViewModel vm = AboutModel(2);
    vm.update_service_configured = true;
    vm.update_available = true;
    const SettingsLayout l = LayoutPageColumn(vm, 100.0f, kSettingsAboutLayoutWindowHeightDip, 1.0f);
    const float left = SettingsColumnLeft(l, 1.0f);
    EXPECT_NEAR(Width(l.check_updates_button), 68.0f, kPixelTolerance);
    EXPECT_NEAR(Width(l.update_button), 68.0f, kPixelTolerance);
    EXPECT_NEAR(l.update_button.left, left + 16.0f, kPixelTolerance);
    EXPECT_NEAR(Height(l.update_card), 270.0f, kPixelTolerance);
}

// Without release notes only the card with its "All releases" button remains, 80 DIP high; the
// controller's message pushes it 44 DIP down.
TEST_F(AboutPageLayout, WhatsNewWithoutReleaseNotesIs80Dip) {
    for (const float s : kScales) {
        for (const bool message : {false, true}) {
            WindowViewModel vm = AboutModel(4);
            if (message) vm.index_move_message = L"Could not move the index";
            const SettingsLayout l = LayoutPageColumn(vm, 600.0f, kSettingsAboutLayoutWindowHeightDip, s);
            const std::string what = std::string(message ? "with" : "without") + " a message at s " + std::to_string(s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            const float c = l.update_card.bottom + (message ? 56 : 12) * s;
            ExpectRectNear(l.whats_new_card, {left, c, right, c + 80 * s}, "whats_new_card, " + what);
            ExpectRectNear(l.all_releases_button, {right - 104 * s, c + 14 * s, right - 16 * s, c + 46 * s},
                           "all_releases_button, " + what);
            EXPECT_TRUE(l.version_rows.empty()) << what;
            EXPECT_TRUE(IsZero(l.expanded_notes)) << what;
            EXPECT_NEAR(l.content_height, c + (70 + 34 + 20) * s - l.content_origin_y, kPixelTolerance) << what;
        }
    }
}

// One 36 DIP row per version; the expanded version's notes follow its row: 4 DIP and 26 DIP per line
// without a painter (the empty line too), and the next row 4 DIP below them.
TEST_F(AboutPageLayout, VersionRowsAndTheExpandedNotes) {
    const std::vector<ReleaseNote> notes = SampleNotes();
    for (const float s : kScales) {
        for (const int32_t expanded : {-1, 0, 1, 2, 3}) {
            WindowViewModel vm = AboutModel(4);
            vm.release_notes = &notes;
            vm.about_expanded_item = expanded;
            const SettingsLayout l = LayoutPageColumn(vm, 600.0f, kSettingsAboutLayoutWindowHeightDip, s);
            const std::string what = "expanded " + std::to_string(expanded) + " at s " + std::to_string(s);
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            ASSERT_EQ(l.version_rows.size(), notes.size()) << what;
            float o = l.whats_new_card.top + 70 * s;
            bool notesLaidOut = false;
            for (size_t i = 0; i < notes.size(); ++i) {
                ExpectRectNear(l.version_rows[i], {left + 8 * s, o, right - 8 * s, o + 36 * s},
                               "version_rows[" + std::to_string(i) + "], " + what);
                o += 36 * s;
                if (static_cast<int32_t>(i) == expanded) {
                    const float height = (4.0f + 26.0f * static_cast<float>(notes[i].lines.size())) * s;
                    ExpectRectNear(l.expanded_notes, {left + 8 * s, o, right - 8 * s, o + height}, "expanded_notes, " + what);
                    o += height + 4 * s;
                    notesLaidOut = true;
                }
            }
            if (!notesLaidOut) {
                EXPECT_TRUE(IsZero(l.expanded_notes)) << what;
            }
            EXPECT_NEAR(l.whats_new_card.bottom, o + 10 * s, kPixelTolerance) << what;
        }
    }
}

// With the fonts each note line takes 6 DIP above its wrapped height in the column less 62 DIP, and
// the buttons take their texts' widths; a line too long for one line wraps and takes more.
TEST_F(AboutPageLayout, MeasuredNotesAndButtonsWithTheFonts) {
    for (const float s : kScales) {
        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready()) << "the prefix's fonts are missing";
        const fluent::Painter* painter = measuring.Get();
        std::vector<ReleaseNote> notes = {
            {L"1.0.56",
             true,
             {L"Short line", std::wstring(60, L'w') + L" " + std::wstring(60, L'w') + L" " + std::wstring(60, L'w')},
             {true, true}},
        };
        WindowViewModel vm = AboutModel(2);
        vm.release_notes = &notes;
        vm.about_expanded_item = 0;
        // Wide enough for the diagnostics buttons to stand side by side at their own widths.
        const float columnDip = 700.0f;
        const SettingsLayout l = LayoutPageColumn(vm, columnDip, kSettingsAboutLayoutWindowHeightDip, s, painter);
        const std::string what = "s " + std::to_string(s);
        const float wrap = (columnDip - 62.0f) * s;
        const float shortHeight = painter->MeasureSmallTextHeight(notes[0].lines[0], wrap);
        const float longHeight = painter->MeasureSmallTextHeight(notes[0].lines[1], wrap);
        ASSERT_GT(shortHeight, 0.0f) << what;
        EXPECT_GT(longHeight, shortHeight) << what;
        EXPECT_NEAR(Height(l.expanded_notes), 4 * s + 6 * s + shortHeight + 6 * s + longHeight, kPixelTolerance) << what;

        EXPECT_NEAR(Width(l.copy_info_button), painter->MeasureButtonWidth(LocalizedString(kCopyInfoId), {}, false),
                    kPixelTolerance)
            << what;
        EXPECT_NEAR(Width(l.all_releases_button),
                    painter->MeasureButtonWidth(LocalizedString(kAllReleasesId), {}, false), kPixelTolerance)
            << what;
        EXPECT_NEAR(l.project_page_button.left, l.copy_info_button.right + 8 * s, kPixelTolerance) << what;
        EXPECT_NEAR(Width(l.diagnostics_buttons[2]),
                    painter->MeasureButtonWidth(LocalizedString(kExportDiagnosticsId), {}, false), kPixelTolerance)
            << what;
    }
}

// The page's titles, switch rows and buttons are in all three tables, translated.
TEST(AboutPageTexts, EveryTableHoldsThePagesTexts) {
    const int32_t ids[] = {1283, 2353, 1286, 1288, 1289, 1290, 1297, 1299, 1306, 1434, 2449, 2057, 2058, 2060, 2063};
    ExpectTextsInEveryTable(ids, ChineseText::kTranslated);
    EXPECT_EQ(LoadResourceString(2057, kLangIdEnUs), L"Copy info");
    EXPECT_EQ(LoadResourceString(1297, kLangIdZhCn), L"软件更新");
    EXPECT_EQ(LoadResourceString(1297, kLangIdZhTw), L"軟體更新");
}

// Scrolling moves the page up by the offset and leaves the navigation column where it is.
TEST_F(AboutPageLayout, ScrollingMovesTheContentUp) {
    for (const float s : kScales) {
        WindowViewModel vm = AboutModel(3);
        const SettingsLayout still = LayoutPageColumn(vm, 600.0f, kSettingsAboutLayoutWindowHeightDip, s);
        vm.scroll_offset = 250.0f * s;
        const SettingsLayout scrolled = LayoutPageColumn(vm, 600.0f, kSettingsAboutLayoutWindowHeightDip, s);
        const std::string what = "s " + std::to_string(s);
        EXPECT_NEAR(scrolled.about_card.top, still.about_card.top - 250 * s, kPixelTolerance) << what;
        EXPECT_NEAR(scrolled.whats_new_card.bottom, still.whats_new_card.bottom - 250 * s, kPixelTolerance) << what;
        EXPECT_NEAR(scrolled.content_height, still.content_height, kPixelTolerance) << what;
        ExpectRectNear(scrolled.nav_items[kSettingsPageAbout], still.nav_items[kSettingsPageAbout], "nav_items[3], " + what);
    }
}

// Another page writes none of the about page's rectangles.
TEST_F(AboutPageLayout, OtherPagesLeaveTheAboutFieldsEmpty) {
    for (const int page : {kSettingsPageGeneral, kSettingsPageDuplicates, 9}) {
        WindowViewModel vm = AboutModel(5);
        vm.settings_page = page;
        const std::vector<ReleaseNote> notes = SampleNotes();
        vm.release_notes = &notes;
        const SettingsLayout l = LayoutPageColumn(vm, 600.0f, kSettingsAboutLayoutWindowHeightDip, 1.0f);
        const std::string what = "page " + std::to_string(page);
        for (const D2D1_RECT_F& r : {l.about_card, l.more_apps_card, l.diagnostics_card, l.about_performance_row,
                                     l.update_card, l.check_updates_button, l.update_button, l.copy_info_button,
                                     l.project_page_button, l.whats_new_card, l.all_releases_button, l.expanded_notes}) {
            EXPECT_TRUE(IsZero(r)) << what << " " << Describe(r);
        }
        EXPECT_TRUE(l.version_rows.empty()) << what;
    }
}

}  // namespace
}  // namespace quorl::ui
