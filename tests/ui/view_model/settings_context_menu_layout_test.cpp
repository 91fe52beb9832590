// The context-menu settings page: its cards, presets, kind tabs and entry rows from top to bottom,
// the preview beside the rows from a 700 DIP column on, whose height follows the rows the preview
// lays out, and the "Restore order" button only for an order the user changed. Without a painter
// every text takes its fallback size, so the page is known to the pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/view_model/own_menu_commands.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/settings_context_menu_layout.h"

namespace quorl::ui {
namespace {

constexpr float kSettingsContextMenuLayoutWindowHeightDip = 900.0f;
constexpr uint64_t kShellEntries = 3;
constexpr uint32_t kEveryCommandOff = (1u << app::kOwnMenuCommandCount) - 1;

// Page 2 with three shell entries and the 22 own commands, the orders as the configuration gives
// them (normalized).
WindowViewModel MenuPage(int tab) {
    WindowViewModel vm = SettingsModel(kSettingsPageContextMenu);
    vm.context_menu_tab = tab;
    vm.shell_entry_count = kShellEntries;
    vm.context_menu_entries.resize(kShellEntries + app::kOwnMenuCommandCount);
    vm.own_order_item = app::ReorderableMenuSlots(0);
    vm.own_order_background = app::ReorderableMenuSlots(1);
    vm.own_order_row_buttons = app::ReorderableMenuSlots(2);
    return vm;
}

// The page's geometry in pixels, from which the expectations are written in DIP.
struct Page {
    float s;
    float left;
    float right;
    float y0;
    float sectionTop() const { return y0 + 116.0f * s; }
    float rowsTop() const { return sectionTop() + 184.0f * s; }
};

Page PageOf(const SettingsLayout& l, float s) {
    return {s, SettingsColumnLeft(l, s), SettingsColumnRight(l, s), FirstContentY(l, s)};
}

TEST(SettingsContextMenuLayoutTest, TheWidePageFromTopToBottom) {
    for (const float s : kScales) {
        const WindowViewModel vm = MenuPage(0);
        const SettingsLayout l = LayoutPageColumn(vm, 700.0f, kSettingsContextMenuLayoutWindowHeightDip, s);
        const Page p = PageOf(l, s);
        ASSERT_NEAR(p.right - p.left, 700.0f * s, kPixelTolerance);
        const float left = p.left;
        const float right = p.right;
        const float y0 = p.y0;
        const std::string at = " at s " + std::to_string(s);

        ExpectRectNear(l.menu_intro_text, {left, y0, right, y0 + 18 * s}, "intro" + at);
        const float half = (right - left - 10 * s) / 2;
        ExpectRectNear(l.menu_summary_cards[0], {left, y0 + 46 * s, left + half, y0 + 104 * s}, "own menu card" + at);
        ExpectRectNear(l.menu_summary_cards[1], {left + half + 10 * s, y0 + 46 * s, right, y0 + 104 * s},
                       "system menu card" + at);

        const float section = p.sectionTop();
        ExpectRectNear(l.restore_defaults_button, {right - 96 * s, section + 18 * s, right - 16 * s, section + 46 * s},
                       "restore defaults" + at);
        const float rowsLeft = left + 54 * s;
        // Each preset is 92 % of the 88 DIP fallback button, 8 DIP apart.
        for (int i = 0; i < kMenuPresetCount; ++i) {
            const float x = rowsLeft + i * (80.96f + 8) * s;
            ExpectRectNear(l.menu_preset_buttons[i], {x, section + 72 * s, x + 80.96f * s, section + 120 * s},
                           "preset " + std::to_string(i) + at);
        }
        const float tabs = section + 132 * s;
        for (int i = 0; i < 3; ++i) {
            const float x = rowsLeft + (3 + 88 * i) * s;
            ExpectRectNear(l.menu_kind_tabs[i], {x, tabs + 3 * s, x + 88 * s, tabs + 33 * s}, "tab " + std::to_string(i) + at);
        }
        ExpectRectNear(l.menu_kind_frame, {rowsLeft, tabs, rowsLeft + 270 * s, tabs + 36 * s}, "kind frame" + at);

        // The item menu's twelve slots, 44 DIP each: the two fixed entries first, then the commands
        // in their default order, each in its entry's row after the shell entries.
        const float rowsTop = p.rowsTop();
        const float rowsRight = right - 296 * s;
        ExpectRectNear(l.menu_fixed_rows[0], {rowsLeft, rowsTop, rowsRight, rowsTop + 44 * s}, "Open" + at);
        ExpectRectNear(l.menu_fixed_rows[1], {rowsLeft, rowsTop + 44 * s, rowsRight, rowsTop + 88 * s}, "Cut" + at);
        const std::vector<uint8_t> order = app::ReorderableMenuSlots(0);
        ASSERT_EQ(l.menu_entry_rows.size(), vm.context_menu_entries.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const float top = rowsTop + 44 * s * static_cast<float>(i + 2);
            ExpectRectNear(l.menu_entry_rows[kShellEntries + order[i]], {rowsLeft, top, rowsRight, top + 44 * s},
                           "command " + std::to_string(order[i]) + at);
        }
        for (uint64_t e = 0; e < l.menu_entry_rows.size(); ++e) {
            const bool own = e >= kShellEntries;
            const bool inMenu = own && std::find(order.begin(), order.end(), e - kShellEntries) != order.end();
            EXPECT_EQ(IsZero(l.menu_entry_rows[e]), !inMenu) << "entry " << e << at;
        }

        // The preview: 10 DIP, eleven 34 DIP rows and the 68 DIP tags row, three separators and the
        // header and footer: 529 DIP, taller than the twelve 44 DIP rows.
        ExpectRectNear(l.own_menu_preview, {right - 268 * s, rowsTop, right - 24 * s, rowsTop + 529 * s}, "preview" + at);
        EXPECT_TRUE(IsZero(l.restore_order_button)) << "the default order needs no restoring";
        const float rowsEnd = rowsTop + 529 * s;
        ExpectRectNear(l.menu_items_card, {left, section, right, rowsEnd + 16 * s}, "card" + at);
        ExpectRectNear(l.system_menu_link, {left, rowsEnd + 36 * s, right, rowsEnd + 100 * s}, "link" + at);
        EXPECT_NEAR(l.content_height, rowsEnd + 124 * s - l.content_origin_y + 20 * s, kPixelTolerance) << at;
    }
}

TEST(SettingsContextMenuLayoutTest, ThePreviewStandsBesideTheRowsFrom700Dip) {
    for (const float s : kScales) {
        for (const float column : {699.0f, 700.0f}) {
            WindowViewModel vm = MenuPage(0);
            vm.own_order_item = {9, 0};  // changed, so that "Restore order" would show where the preview does
            const SettingsLayout l = LayoutPageColumn(vm, column, kSettingsContextMenuLayoutWindowHeightDip, s);
            const Page p = PageOf(l, s);
            const bool wide = column >= 700.0f;
            const std::string at = " at " + std::to_string(column) + " DIP, s " + std::to_string(s);
            EXPECT_NEAR(l.menu_fixed_rows[0].right, p.right - (wide ? 296.0f : 24.0f) * s, kPixelTolerance) << at;
            EXPECT_EQ(IsZero(l.own_menu_preview), !wide) << at;
            EXPECT_EQ(IsZero(l.restore_order_button), !wide) << at;
            // Narrow, the twelve rows alone set the card's height.
            if (!wide) {
                EXPECT_NEAR(l.menu_items_card.bottom, p.rowsTop() + (12 * 44 + 16) * s, kPixelTolerance) << at;
            }
        }
    }
}

TEST(SettingsContextMenuLayoutTest, RestoreOrderShowsOnlyForAChangedOrder) {
    const struct {
        const char* name;
        int tab;
        std::vector<uint8_t> order;  // of the tab's kind
        bool changed;
    } cases[] = {
        {"the default item order", 0, app::ReorderableMenuSlots(0), false},
        {"an empty item order", 0, {}, false},
        {"foreign and repeated commands only", 0, {13, 13, 40}, false},
        // A lone command falls back on its place; two in another order do not.
        {"undo alone", 0, {9}, false},
        {"undo before open_new_tab", 0, {9, 0}, true},
        {"the default background order", 1, app::ReorderableMenuSlots(1), false},
        {"an empty background order", 1, {}, false},
        {"paste first", 1, {19, 13, 14, 15, 16, 17, 18, 1, 8, 2, 3, 4, 5, 7, 9, 21}, true},
        {"the default row buttons", 2, {10, 11, 12}, false},
        {"an empty row-button order", 2, {}, false},
        {"more first", 2, {12, 10, 11}, true},
    };
    for (const auto& c : cases) {
        WindowViewModel vm = MenuPage(c.tab);
        (c.tab == 1 ? vm.own_order_background : c.tab == 2 ? vm.own_order_row_buttons : vm.own_order_item) = c.order;
        EXPECT_EQ(MenuOrderChanged(vm, c.tab), c.changed) << c.name;
        for (const float s : kScales) {
            const SettingsLayout l = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, s);
            EXPECT_EQ(IsZero(l.restore_order_button), !c.changed) << c.name;
            if (!c.changed) continue;
            const D2D1_RECT_F& preview = l.own_menu_preview;
            ExpectRectNear(l.restore_order_button,
                           {preview.right - 80 * s, preview.top - 4 * s, preview.right, preview.top + 20 * s}, c.name);
        }
    }
    // Another kind's order is its own business; a kind beyond the three has none.
    WindowViewModel vm = MenuPage(0);
    vm.own_order_background = {19, 13};
    EXPECT_FALSE(MenuOrderChanged(vm, 0));
    EXPECT_TRUE(MenuOrderChanged(vm, 1));
    EXPECT_FALSE(MenuOrderChanged(vm, 3));
    EXPECT_FALSE(MenuOrderChanged(vm, -1));
    EXPECT_TRUE(IsZero(LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, 1.0f).restore_order_button));
}

TEST(SettingsContextMenuLayoutTest, TheFourthPresetIsLaidOutButNeverAButton) {
    const SettingsLayout l = LayoutPageColumn(MenuPage(0), 760.0f, kSettingsContextMenuLayoutWindowHeightDip, 1.0f);
    const D2D1_RECT_F& third = l.menu_preset_buttons[2];
    const D2D1_RECT_F& fourth = l.menu_preset_buttons[3];
    ASSERT_FALSE(IsZero(fourth));
    EXPECT_FLOAT_EQ(fourth.left, third.right + 8.0f);
    EXPECT_FLOAT_EQ(fourth.top, third.top);
    EXPECT_FLOAT_EQ(Height(fourth), 48.0f);
    for (int i = 0; i < kMenuPresetButtonCount; ++i) EXPECT_EQ(MenuPresetToggleIndex(i), 60 + i);
    EXPECT_EQ(MenuPresetToggleIndex(3), -1) << "the mark of a hand-made mask sends nothing";
    EXPECT_EQ(MenuPresetToggleIndex(-1), -1);
    EXPECT_EQ(MenuPresetToggleIndex(4), -1);
}

// The rows the preview lays out in its own area, as the drawing and the hit test do.
std::vector<OwnMenuPreviewRow> PreviewRows(const WindowViewModel& vm, const SettingsLayout& l, float s) {
    return LayoutOwnMenuRows(vm, CurrentMenuOrder(vm), OwnMenuPreviewArea(l.own_menu_preview, s), s);
}

TEST(SettingsContextMenuLayoutTest, ThePreviewIsAsHighAsTheRowsItLaysOut) {
    const struct {
        const char* name;
        int tab;
        uint32_t mask;
        float heightDip;
    } cases[] = {
        {"the item menu", 0, 0, 529},
        // The fixed "Open" and "Cut · Copy · Delete · Rename" stay, whatever is switched off.
        {"the item menu with every command off", 0, kEveryCommandOff, 128},
        {"the item menu without tags", 0, 1u << 6, 10 + 11 * 34 + 2 * 9 + 50},
        {"everyday only", 0, 0x1DFD, 10 + 5 * 34 + 9 + 50},
        {"the background menu", 1, 0, 10 + 16 * 34 + 7 * 9 + 50},
        {"the background menu with every command off", 1, kEveryCommandOff, 60},
        {"the row buttons", 2, 0, 106},
        {"the row buttons with every command off", 2, kEveryCommandOff, 106},
    };
    for (const auto& c : cases) {
        for (const float s : kScales) {
            WindowViewModel vm = MenuPage(c.tab);
            vm.own_items_disabled_mask = c.mask;
            const SettingsLayout l = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, s);
            const D2D1_RECT_F& preview = l.own_menu_preview;
            const std::string what = std::string(c.name) + " at s " + std::to_string(s);
            EXPECT_NEAR(Height(preview), c.heightDip * s, kPixelTolerance) << what;
            const std::vector<OwnMenuPreviewRow> rows = PreviewRows(vm, l, s);
            const D2D1_RECT_F area = OwnMenuPreviewArea(preview, s);
            for (const OwnMenuPreviewRow& row : rows) {
                EXPECT_GE(row.rect.top, area.top) << what;
                EXPECT_LE(row.rect.bottom, area.bottom + kPixelTolerance) << what;
            }
            if (c.tab == 2 || rows.empty()) continue;
            // The menus' rows fill the area but for 5 DIP above and below them.
            EXPECT_NEAR(rows.front().rect.top, area.top + 5 * s, kPixelTolerance) << what;
            EXPECT_NEAR(rows.back().rect.bottom, area.bottom - 5 * s, kPixelTolerance) << what;
            EXPECT_GE(l.menu_items_card.bottom, preview.bottom + 16 * s - kPixelTolerance) << what;
        }
    }
}

TEST(SettingsContextMenuLayoutTest, EachKindLaysOutItsOwnSlots) {
    const float s = 1.0f;
    {
        const WindowViewModel vm = MenuPage(1);
        const SettingsLayout l = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, s);
        const float rowsTop = PageOf(l, s).rowsTop();
        EXPECT_TRUE(IsZero(l.menu_fixed_rows[0]));
        EXPECT_TRUE(IsZero(l.menu_fixed_rows[1]));
        const std::vector<uint8_t> order = app::ReorderableMenuSlots(1);
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_NEAR(l.menu_entry_rows[kShellEntries + order[i]].top, rowsTop + 44.0f * i, kPixelTolerance) << i;
        }
        EXPECT_TRUE(IsZero(l.menu_entry_rows[kShellEntries + 0])) << "open_new_tab is only in the item menu";
        EXPECT_TRUE(IsZero(l.menu_entry_rows[kShellEntries + 6])) << "so are tags";
    }
    {
        WindowViewModel vm = MenuPage(2);
        vm.own_order_row_buttons = {12, 10, 11};
        const SettingsLayout l = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, s);
        const float rowsTop = PageOf(l, s).rowsTop();
        EXPECT_NEAR(l.menu_entry_rows[kShellEntries + 12].top, rowsTop, kPixelTolerance);
        EXPECT_NEAR(l.menu_entry_rows[kShellEntries + 10].top, rowsTop + 44.0f, kPixelTolerance);
        EXPECT_NEAR(l.menu_entry_rows[kShellEntries + 11].top, rowsTop + 88.0f, kPixelTolerance);
        // The three 44 DIP rows reach below the 106 DIP preview and set the card's bottom.
        EXPECT_NEAR(Height(l.own_menu_preview), 106.0f, kPixelTolerance);
        EXPECT_NEAR(l.menu_items_card.bottom, rowsTop + (132.0f + 16.0f), kPixelTolerance);
    }
    {
        // Any tab but 1 and 2 edits the item menu.
        const SettingsLayout l = LayoutPageColumn(MenuPage(5), 760.0f, kSettingsContextMenuLayoutWindowHeightDip, s);
        EXPECT_FALSE(IsZero(l.menu_fixed_rows[0]));
        EXPECT_FALSE(IsZero(l.menu_entry_rows[kShellEntries + 0]));
    }
}

TEST(SettingsContextMenuLayoutTest, ACommandBeyondTheEntriesKeepsItsPlaceButHasNoRow) {
    // Only 20 own entries: properties (20) has no row, and the commands after it keep their places.
    WindowViewModel vm = MenuPage(0);
    vm.context_menu_entries.resize(kShellEntries + 20);
    const SettingsLayout l = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, 1.0f);
    const float rowsTop = PageOf(l, 1.0f).rowsTop();
    ASSERT_EQ(l.menu_entry_rows.size(), kShellEntries + 20);
    // Slot 6 held properties; quick_access on slot 7 is still 7 rows down.
    EXPECT_NEAR(l.menu_entry_rows[kShellEntries + 3].top, rowsTop + 7 * 44.0f, kPixelTolerance);
    EXPECT_NEAR(l.menu_entry_rows[kShellEntries + 2].bottom, rowsTop + 6 * 44.0f, kPixelTolerance);

    // No entries at all: nothing is set, and the list still takes its height.
    vm.context_menu_entries.clear();
    vm.shell_entry_count = 0;
    const SettingsLayout empty = LayoutPageColumn(vm, 699.0f, kSettingsContextMenuLayoutWindowHeightDip, 1.0f);
    EXPECT_TRUE(empty.menu_entry_rows.empty());
    EXPECT_NEAR(empty.menu_items_card.bottom, PageOf(empty, 1.0f).rowsTop() + 12 * 44.0f + 16.0f, kPixelTolerance);
}

TEST(SettingsContextMenuLayoutTest, TheContentMovesUpByTheScrollOffset) {
    WindowViewModel vm = MenuPage(0);
    const SettingsLayout still = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, 1.5f);
    vm.scroll_offset = 120.0f;
    const SettingsLayout scrolled = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, 1.5f);
    EXPECT_NEAR(scrolled.menu_items_card.top, still.menu_items_card.top - 120.0f, kPixelTolerance);
    EXPECT_NEAR(scrolled.own_menu_preview.bottom, still.own_menu_preview.bottom - 120.0f, kPixelTolerance);
    EXPECT_NEAR(scrolled.content_height, still.content_height, kPixelTolerance);
}

TEST(SettingsContextMenuLayoutTest, MeasuredTextsWidenTheButtonsAndAWrappedIntroPushesTheCardsDown) {
    UseEnglishTexts();
    for (const float s : kScales) {
        test::TextMeasuringPainter measuring(s);
        ASSERT_TRUE(measuring.Ready());
        const fluent::Painter* painter = measuring.Get();
        WindowViewModel vm = MenuPage(0);
        vm.own_order_item = {9, 0};
        const SettingsLayout l = LayoutPageColumn(vm, 760.0f, kSettingsContextMenuLayoutWindowHeightDip, s, painter);
        const std::string at = " at s " + std::to_string(s);
        EXPECT_NEAR(Width(l.restore_defaults_button), MeasureButtonOrDefault(painter, L"Restore defaults", s) - 8 * s,
                    kPixelTolerance) << at;
        EXPECT_NEAR(Width(l.restore_order_button), MeasureButtonOrDefault(painter, L"Restore order", s) - 8 * s,
                    kPixelTolerance) << at;
        EXPECT_GE(Width(l.menu_kind_tabs[0]), 72 * s - kPixelTolerance) << at;
        EXPECT_GE(Width(l.menu_preset_buttons[3]), 80 * s - kPixelTolerance) << at;

        // In a 200 DIP column the intro wraps over more lines than the cards' 32 DIP allow for.
        const SettingsLayout narrow = LayoutPageColumn(MenuPage(0), 200.0f, kSettingsContextMenuLayoutWindowHeightDip, s, painter);
        const float intro = Height(narrow.menu_intro_text);
        EXPECT_GT(intro, Height(l.menu_intro_text) * 1.5f) << at;
        ASSERT_GT(intro, 32 * s) << at;
        EXPECT_NEAR(narrow.menu_summary_cards[0].top, narrow.menu_intro_text.bottom + 14 * s, kPixelTolerance) << at;
    }
}

}  // namespace
}  // namespace quorl::ui
