// The system context-menu page (settings page 6): its labels in both languages, the top row and page
// cards, the width at which the side panel appears, the scene column's group headers, the chips'
// wrapping, the entry rows with their controls and inline details, the overview, the banner, the
// apply bar and the side panel that follows the scroll. Without a painter every text takes its
// fallback size, so the page is known to the pixel; the fonts check only what measuring changes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "tests/ui/view_model/settings_system_menu_fixture.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/settings_system_menu_layout.h"

namespace quorl::ui {
namespace {

constexpr float kSettingsSystemMenuLayoutWindowHeightDip = 900.0f;

class SystemMenuPageTest : public EnglishTextsTest {};

// The sixteen scenes with their usual groups: eight basic objects, four specific types, four menus.
std::vector<SysCtxView::Scene> UsualScenes() {
    std::vector<SysCtxView::Scene> scenes(16);
    for (int i = 0; i < 16; ++i) scenes[static_cast<size_t>(i)].group = i < 8 ? 0 : i < 12 ? 1 : 2;
    return scenes;
}

SysCtxView ReadyView() {
    SysCtxView view;
    view.state = SysCtxView::kStateReady;
    view.scenes = UsualScenes();
    view.filter_counts = {5, 3, 0, 0, 0, 0};
    return view;
}

WindowViewModel PageModel(const SysCtxView& view) {
    WindowViewModel vm = SettingsModel(kSettingsPageSystemMenu);
    vm.system_menu_rows = std::make_shared<const SysCtxView>(view);
    return vm;
}

// ---- Labels ------------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, FilterAndCleanUpLabelsCarryTheirCounts) {
    SysCtxView view;
    view.filter_counts = {12, 3, 0, 7, 1, 40};
    const wchar_t* expected[] = {L"All  12", L"Off  3", L"Needs admin  0", L"Third-party  7", L"Leftovers  1",
                                 L"Hidden by Windows  40"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(SystemMenuFilterLabel(view, i), expected[i]) << "filter " << i;
    EXPECT_EQ(SystemMenuFilterLabel(view, -1), L"");
    EXPECT_EQ(SystemMenuFilterLabel(view, 6), L"");
    EXPECT_EQ(CleanUpLeftoversLabel(3), L"Clean up 3");
    EXPECT_EQ(CleanUpLeftoversLabel(120), L"Clean up 120");
}

TEST_F(SystemMenuPageTest, LabelsInChinese) {
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    SysCtxView view;
    view.filter_counts = {12, 3, 0, 7, 1, 40};
    EXPECT_EQ(CleanUpLeftoversLabel(3), L"清理残留 3");
    EXPECT_EQ(SystemMenuFilterLabel(view, 1), L"已禁用  3");
    EXPECT_EQ(SystemMenuFilterLabel(view, 5), L"系统默认隐藏  40");
    EXPECT_STREQ(SystemMenuUndoText(), L"撤销");
    EXPECT_STREQ(SystemMenuSubScopeLabel(11), L"感知类型");
    EXPECT_STREQ(SystemMenuSubScopeLabel(10), L"扩展名");
    EXPECT_STREQ(SystemMenuLeftoverRowText(true), L"撤回");
}

// ---- Top row, page cards and the missing view ----------------------------------------------------

TEST_F(SystemMenuPageTest, TopRowAndCardsWithoutAView) {
    for (const float s : kScales) {
        SCOPED_TRACE("scale " + std::to_string(s));
        WindowViewModel vm = SettingsModel(kSettingsPageSystemMenu);
        const SettingsLayout l = LayoutPage(vm, 1200.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
        const SystemMenuPageLayout& p = l.system_menu_layout;
        const float left = SettingsColumnLeft(l, s);
        const float right = SettingsColumnRight(l, s);
        const float top = FirstContentY(l, s);
        EXPECT_FLOAT_EQ(p.scale, s);

        // Chips of n characters fall back to 12 n + 14 DIP; each button adds 18 DIP and a 2 DIP gap.
        ExpectRectNear(p.restore_all_button, {right - 176 * s, top + 2 * s, right, top + 28 * s}, "restore_all_button");
        ExpectRectNear(p.activity_log_button, {right - 354 * s, top + 2 * s, right - 178 * s, top + 28 * s},
                       "activity_log_button");
        ExpectRectNear(p.undo_button, {right - 436 * s, top + 2 * s, right - 356 * s, top + 28 * s}, "undo_button");
        // The intro keeps 8 DIP clear of Undo; a wrapped text falls back to 36 DIP.
        ExpectRectNear(p.intro_text, {left, top, right - 446 * s, top + 36 * s}, "intro_text");
        const float cardTop = top + 50 * s;
        const float mid = left + (right - left - 10 * s) / 2;
        ExpectRectNear(p.own_menu_card, {left, cardTop, mid, cardTop + 58 * s}, "own_menu_card");
        ExpectRectNear(p.system_menu_card, {mid + 10 * s, cardTop, right, cardTop + 58 * s}, "system_menu_card");

        // Without the editor's view the page ends at the body's top and nothing below is placed.
        const float bodyTop = cardTop + 70 * s;
        EXPECT_NEAR(l.content_height, bodyTop - l.content_origin_y + 20 * s, kPixelTolerance);
        EXPECT_TRUE(p.scene_rows.empty());
        EXPECT_TRUE(IsZero(p.list_panel));
        EXPECT_TRUE(IsZero(p.refresh_button));
        EXPECT_TRUE(IsZero(p.side_panel));
        EXPECT_TRUE(IsZero(p.apply_bar));
        EXPECT_FALSE(p.wide);
        EXPECT_TRUE(IsZero(l.nav_items[kSettingsPageSystemMenu]));
    }
}

TEST_F(SystemMenuPageTest, IntroKeepsAMinimumWidthBesideTheButtons) {
    // A 500 DIP page leaves less than 80 DIP left of Undo: the intro still gets 80 DIP.
    WindowViewModel vm = SettingsModel(kSettingsPageSystemMenu);
    const SettingsLayout l = LayoutPage(vm, 604.0f, kSettingsSystemMenuLayoutWindowHeightDip, 1.0f);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    EXPECT_FLOAT_EQ(Width(p.intro_text), 80.0f);
    EXPECT_FLOAT_EQ(p.intro_text.left, SettingsColumnLeft(l, 1.0f));
}

TEST_F(SystemMenuPageTest, UndoAndRestoreAllAreLaidOutWithNothingToUndo) {
    // The hit test decides that they do nothing while undo_count is 0; the layout always places them.
    SysCtxView view = ReadyView();
    view.undo_count = 0;
    const SettingsLayout l = LayoutPage(PageModel(view), 1200.0f, kSettingsSystemMenuLayoutWindowHeightDip, 1.0f);
    EXPECT_GT(Width(l.system_menu_layout.undo_button), 0.0f);
    EXPECT_GT(Width(l.system_menu_layout.restore_all_button), 0.0f);
    EXPECT_GT(Width(l.system_menu_layout.activity_log_button), 0.0f);
}

// ---- Width class ---------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, SidePanelFrom960DipWide) {
    struct Case {
        float pageDip;
        bool wide;
    };
    const Case cases[] = {{959.0f, false}, {960.0f, true}, {1200.0f, true}, {780.0f, false}};
    for (const float s : kScales) {
        for (const Case& c : cases) {
            SCOPED_TRACE("page " + std::to_string(c.pageDip) + " DIP at scale " + std::to_string(s));
            SysCtxView view = ReadyView();
            view.entries = {PlainEntry(), PlainEntry()};
            view.selected_entry = 1;
            view.panel_tab = 1;
            const SettingsLayout l = LayoutPageColumn(PageModel(view), c.pageDip, kSettingsSystemMenuLayoutWindowHeightDip, s);
            const SystemMenuPageLayout& p = l.system_menu_layout;
            const float left = SettingsColumnLeft(l, s);
            const float right = SettingsColumnRight(l, s);
            ASSERT_NEAR(right - left, c.pageDip * s, kPixelTolerance);
            EXPECT_EQ(p.wide, c.wide);
            const float sceneW = (c.wide ? 200.0f : 176.0f) * s;
            EXPECT_NEAR(p.list_panel.left, left + sceneW + 12 * s, kPixelTolerance);
            EXPECT_NEAR(Width(p.scene_panel), sceneW, kPixelTolerance);
            ASSERT_EQ(p.entry_rows.size(), 2u);
            if (c.wide) {
                EXPECT_NEAR(p.list_panel.right, right - 322 * s, kPixelTolerance);
                ExpectRectNear(p.side_panel, {right - 310 * s, p.side_panel.top, right, p.side_panel.bottom},
                               "side_panel");
                // The selected entry's details go to the side panel, so its row keeps 52 DIP.
                EXPECT_NEAR(Height(p.entry_rows[1]), 52 * s, kPixelTolerance);
                EXPECT_NEAR(p.details.frame.left, right - 294 * s, kPixelTolerance);
                EXPECT_NEAR(p.details.frame.top, p.side_panel.top + 52 * s, kPixelTolerance);
            } else {
                EXPECT_NEAR(p.list_panel.right, right, kPixelTolerance);
                EXPECT_TRUE(IsZero(p.side_panel));
                EXPECT_TRUE(IsZero(p.preview_tab));
                EXPECT_TRUE(IsZero(p.side_panel_content));
                // Inline, the details lengthen the selected row and end 12 DIP above its bottom.
                EXPECT_NEAR(Height(p.entry_rows[0]), 52 * s, kPixelTolerance);
                EXPECT_NEAR(p.details.frame.top, p.entry_rows[1].top + 52 * s, kPixelTolerance);
                EXPECT_NEAR(p.details.frame.left, p.entry_rows[1].left + 46 * s, kPixelTolerance);
                EXPECT_NEAR(p.details.frame.right, p.entry_rows[1].right - 12 * s, kPixelTolerance);
                EXPECT_NEAR(p.entry_rows[1].bottom, p.details.frame.bottom + 12 * s, kPixelTolerance);
                EXPECT_GT(Height(p.entry_rows[1]), 200 * s);
            }
        }
    }
}

// ---- Scene column --------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, GroupHeadersFollowTheScenesGroups) {
    struct Case {
        const char* name;
        std::vector<int32_t> groups;
        // The y of each scene row and of each header in the column, in DIP; -1: no header.
        std::vector<float> rowTops;
        std::array<float, 3> headerTops;
        float heightDip;
    };
    const Case cases[] = {
        {"0 0 1 2", {0, 0, 1, 2}, {70, 104, 164, 224}, {44, 138, 198}, 264},
        // A group of 3 gets no header and does not end group 0, so the next 0 opens nothing.
        {"0 3 0", {0, 3, 0}, {70, 104, 138}, {44, -1, -1}, 178},
        {"0 3 1", {0, 3, 1}, {70, 104, 164}, {44, 138, -1}, 204},
        {"none", {}, {}, {-1, -1, -1}, 50},
    };
    const float s = 1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysCtxView view = ReadyView();
        view.scenes.clear();
        for (const int32_t g : c.groups) view.scenes.push_back({g});
        const SettingsLayout l = LayoutPage(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
        const SystemMenuPageLayout& p = l.system_menu_layout;
        const float x = p.scene_panel.left;
        const float y = p.scene_panel.top;
        EXPECT_NEAR(Height(p.scene_panel), c.heightDip * s, kPixelTolerance);
        ExpectRectNear(p.overview_row, {x + 6 * s, y + 8 * s, x + 170 * s, y + 40 * s}, "overview_row");
        ASSERT_EQ(p.scene_rows.size(), c.rowTops.size());
        for (size_t i = 0; i < c.rowTops.size(); ++i) {
            ExpectRectNear(p.scene_rows[i], {x + 6 * s, y + c.rowTops[i] * s, x + 170 * s, y + (c.rowTops[i] + 32) * s},
                           "scene_rows[" + std::to_string(i) + "]");
        }
        for (size_t g = 0; g < 3; ++g) {
            if (c.headerTops[g] < 0) {
                EXPECT_TRUE(IsZero(p.group_headers[g])) << "group " << g;
            } else {
                ExpectRectNear(p.group_headers[g],
                               {x + 6 * s, y + c.headerTops[g] * s, x + 170 * s, y + (c.headerTops[g] + 26) * s},
                               "group_headers[" + std::to_string(g) + "]");
            }
        }
    }
}

// ---- List header and chips -----------------------------------------------------------------------

TEST_F(SystemMenuPageTest, ListHeaderRefreshAndCleanUp) {
    const float s = 1.5f;
    SysCtxView view = ReadyView();
    view.leftover_count = 3;
    const SettingsLayout l = LayoutPage(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    const float e = p.own_menu_card.bottom + 12 * s;
    const float listLeft = SettingsColumnLeft(l, s) + 188 * s;
    const float listRight = SettingsColumnRight(l, s);
    ExpectRectNear(p.list_header, {listLeft, e, listRight, e + 48 * s}, "list_header");
    ExpectRectNear(p.refresh_button, {listRight - 40 * s, e + 9 * s, listRight - 10 * s, e + 39 * s}, "refresh_button");
    // Clean up falls back to a 96 DIP button 6 DIP left of the refresh button.
    ExpectRectNear(p.clean_up_button, {listRight - 142 * s, e + 10 * s, listRight - 46 * s, e + 38 * s},
                   "clean_up_button");

    view.leftover_count = 0;
    const SettingsLayout none = LayoutPage(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    EXPECT_TRUE(IsZero(none.system_menu_layout.clean_up_button));
}

TEST_F(SystemMenuPageTest, FilterChipsWrapOnlyPastTheLineEnd) {
    // A 700 DIP page: the list is 512 DIP wide, so its chip line runs from 12 to 500 DIP. The
    // fallback chip is 8 DIP per character and 14 DIP, and a filter chip adds 10 DIP.
    const float s = 1.0f;
    SysCtxView view = ReadyView();
    view.filter_counts = {5, 3, 0, 0, 0, 0};
    const SettingsLayout l = LayoutPageColumn(PageModel(view), 700.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    const float x0 = p.list_header.left;
    const float y0 = p.list_header.bottom + 8;
    struct Chip {
        float left, right, line;
    };
    const Chip expected[] = {{12, 84, 0}, {90, 162, 0}, {168, 304, 0}, {310, 446, 0}, {12, 132, 1}, {138, 322, 1}};
    ASSERT_EQ(p.filter_chips.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const float top = y0 + expected[i].line * 32;
        ExpectRectNear(p.filter_chips[i], {x0 + expected[i].left, top, x0 + expected[i].right, top + 26},
                       "filter_chips[" + std::to_string(i) + "]");
    }
    // No sub-scopes: the separator follows the chips 8 DIP lower.
    const float t = y0 + 32 + 26 + 8;
    ExpectRectNear(p.separator, {x0, t, p.list_header.right, t + 1}, "separator");
    EXPECT_TRUE(p.sub_scope_chips.empty());
    ExpectRectNear(p.empty_list, {x0, t + 4, p.list_header.right, t + 100}, "empty_list");
    EXPECT_NEAR(p.list_panel.bottom, t + 108, kPixelTolerance);
}

TEST_F(SystemMenuPageTest, SubScopeChipsKeepTheirFirstChipBesideAShortLabel) {
    // A chip too long for the line: after "Type" (46 DIP, so the chip starts 58 DIP in) it stays on
    // the label's line; after "Extension" (86 DIP, starting 98 DIP in) it wraps.
    const std::wstring longScope(70, L'x');
    struct Case {
        int32_t scene;
        float firstLeft;
        bool wraps;
    };
    const Case cases[] = {{11, 58, false}, {10, 98, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene));
        SysCtxView view = ReadyView();
        view.scene_index = c.scene;
        view.sub_scopes = {longScope, L".txt"};
        const SettingsLayout l = LayoutPageColumn(PageModel(view), 700.0f, kSettingsSystemMenuLayoutWindowHeightDip, 1.0f);
        const SystemMenuPageLayout& p = l.system_menu_layout;
        const float x0 = p.list_header.left;
        const float t = p.filter_chips.back().bottom + 8;
        ASSERT_EQ(p.sub_scope_chips.size(), 2u);
        const D2D1_RECT_F& first = p.sub_scope_chips[0];
        const float firstTop = c.wraps ? t + 32 : t;
        ExpectRectNear(first, {x0 + (c.wraps ? 12.0f : c.firstLeft), firstTop, first.left + 580, firstTop + 26},
                       "first sub-scope chip");
        EXPECT_NEAR(Width(first), 580.0f, kPixelTolerance);
        // ".txt" (52 DIP) cannot follow a 580 DIP chip on a 488 DIP line: it wraps to the next line.
        ExpectRectNear(p.sub_scope_chips[1], {x0 + 12, firstTop + 32, x0 + 64, firstTop + 58}, "second chip");
        EXPECT_NEAR(p.separator.top, firstTop + 32 + 26 + 8, kPixelTolerance);
    }
}

// ---- Entry rows ----------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, EntryRowsWithSwitchesMoreAndLeftoverButtons) {
    const float s = 1.5f;
    SysCtxView view = ReadyView();
    SysCtxView::Entry leftover = PlainEntry();
    leftover.leftover = true;
    SysCtxView::Entry marked = leftover;
    marked.marked_for_delete = true;
    view.entries = {PlainEntry(), leftover, marked};
    const SettingsLayout l = LayoutPage(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    ASSERT_EQ(p.entry_rows.size(), 3u);
    ASSERT_EQ(p.entry_switches.size(), 3u);
    ASSERT_EQ(p.entry_more_buttons.size(), 3u);
    ASSERT_EQ(p.entry_leftover_buttons.size(), 3u);
    const float rl = p.list_header.left + 6 * s;
    const float rr = p.list_header.right - 6 * s;
    float y = p.separator.top + 4 * s;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        ExpectRectNear(p.entry_rows[i], {rl, y, rr, y + 52 * s}, "row");
        const float yc = y + 26 * s;
        ExpectRectNear(p.entry_more_buttons[i], {rr - 36 * s, yc - 14 * s, rr - 8 * s, yc + 14 * s}, "more");
        ExpectRectNear(p.entry_switches[i], {rr - 88 * s, yc - 11 * s, rr - 44 * s, yc + 11 * s}, "switch");
        if (i == 0) {
            EXPECT_TRUE(IsZero(p.entry_leftover_buttons[i]));
        } else {
            // "Delete" and "Keep" fall back to 72 DIP, ending at the switch's right edge.
            ExpectRectNear(p.entry_leftover_buttons[i], {rr - 116 * s, yc - 14 * s, rr - 44 * s, yc + 14 * s},
                           "leftover");
        }
        y += 54 * s;
    }
    EXPECT_TRUE(IsZero(p.empty_list));
    EXPECT_NEAR(p.list_panel.bottom, y + 8 * s, kPixelTolerance);
    // Nothing waits: no apply bar, and the page ends 24 DIP below the body.
    EXPECT_TRUE(IsZero(p.apply_bar));
    const float body = std::max(p.scene_panel.bottom, p.list_panel.bottom);
    EXPECT_NEAR(l.content_height, body + 24 * s - l.content_origin_y + 20 * s, kPixelTolerance);
}

TEST_F(SystemMenuPageTest, ASelectionOutsideTheEntriesHasNoDetails) {
    for (const float pageDip : {700.0f, 1000.0f}) {
        SCOPED_TRACE("page " + std::to_string(pageDip));
        SysCtxView view = ReadyView();
        view.entries = {PlainEntry()};
        view.sketch_entries.resize(4);
        view.selected_entry = 5;
        view.panel_tab = 1;
        const SettingsLayout l = LayoutPageColumn(PageModel(view), pageDip, kSettingsSystemMenuLayoutWindowHeightDip, 1.0f);
        const SystemMenuPageLayout& p = l.system_menu_layout;
        EXPECT_TRUE(IsZero(p.details.frame));
        EXPECT_TRUE(IsZero(p.details.header));
        EXPECT_NEAR(Height(p.entry_rows[0]), 52.0f, kPixelTolerance);
        if (p.wide) {
            // The panel sizes itself for the sketch: 28 DIP per entry, 220 DIP and the 52 DIP tabs.
            EXPECT_NEAR(Height(p.side_panel), 28 * 4 + 220 + 52, kPixelTolerance);
        }
    }
}

// ---- Banner and apply bar ------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, MessageBannerOnlyWhileIdleAndReady) {
    struct Case {
        const char* name;
        int32_t pending;
        const wchar_t* message;
        uint32_t state;
        bool banner;
    };
    const Case cases[] = {
        {"ready with a message", 0, L"Applied 3 changes.", SysCtxView::kStateReady, true},
        {"changes waiting", 2, L"Applied 3 changes.", SysCtxView::kStateReady, false},
        {"no message", 0, L"", SysCtxView::kStateReady, false},
        {"applying", 0, L"Applied 3 changes.", SysCtxView::kStateApplying, false},
    };
    const float s = 1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysCtxView view = ReadyView();
        view.pending_count = c.pending;
        view.message = c.message;
        view.state = c.state;
        const SettingsLayout l = LayoutPage(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
        const SystemMenuPageLayout& p = l.system_menu_layout;
        const float e = p.own_menu_card.bottom + 12 * s;
        if (c.banner) {
            ExpectRectNear(p.message_banner, {SettingsColumnLeft(l, s), e, SettingsColumnRight(l, s), e + 40 * s},
                           "message_banner");
            EXPECT_NEAR(p.list_header.top, e + 50 * s, kPixelTolerance);
        } else {
            EXPECT_TRUE(IsZero(p.message_banner));
            EXPECT_NEAR(p.list_header.top, e, kPixelTolerance);
        }
    }
}

TEST_F(SystemMenuPageTest, ApplyBarWithButtonsWhileReadyAndWithoutWhileApplying) {
    struct Case {
        const char* name;
        int32_t pending;
        uint32_t state;
        bool bar;
        bool buttons;
    };
    const Case cases[] = {
        {"changes waiting", 2, SysCtxView::kStateReady, true, true},
        {"applying", 0, SysCtxView::kStateApplying, true, false},
        {"applying with changes", 1, SysCtxView::kStateApplying, true, false},
        {"nothing waits", 0, SysCtxView::kStateReady, false, false},
    };
    for (const float s : kScales) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(s));
            SysCtxView view = ReadyView();
            view.entries = {PlainEntry()};
            view.pending_count = c.pending;
            view.state = c.state;
            const SettingsLayout l = LayoutPage(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
            const SystemMenuPageLayout& p = l.system_menu_layout;
            const float body = std::max(p.scene_panel.bottom, p.list_panel.bottom);
            const float pageBottom = l.content_height + l.content_origin_y - 20 * s;
            if (!c.bar) {
                EXPECT_TRUE(IsZero(p.apply_bar));
                EXPECT_NEAR(pageBottom, body + 24 * s, kPixelTolerance);
                continue;
            }
            // 600 DIP centred on the content column, 56 DIP high, 16 DIP above its bottom.
            const float cx = (l.content_column.left + l.content_column.right) / 2;
            ExpectRectNear(p.apply_bar,
                           {cx - 300 * s, l.content_column.bottom - 72 * s, cx + 300 * s, l.content_column.bottom - 16 * s},
                           "apply_bar");
            EXPECT_NEAR(pageBottom, body + 88 * s, kPixelTolerance);
            if (!c.buttons) {
                EXPECT_TRUE(IsZero(p.apply_button));
                EXPECT_TRUE(IsZero(p.discard_button));
                continue;
            }
            const float m = (p.apply_bar.top + p.apply_bar.bottom) / 2;
            const float ar = p.apply_bar.right - 12 * s;
            ExpectRectNear(p.apply_button, {ar - 96 * s, m - 16 * s, ar, m + 16 * s}, "apply_button");
            ExpectRectNear(p.discard_button, {ar - 200 * s, m - 16 * s, ar - 104 * s, m + 16 * s}, "discard_button");
        }
    }
}

TEST_F(SystemMenuPageTest, ApplyBarIsNarrowerOnANarrowPage) {
    SysCtxView view = ReadyView();
    view.pending_count = 1;
    const SettingsLayout l = LayoutPage(PageModel(view), 604.0f, kSettingsSystemMenuLayoutWindowHeightDip, 1.0f);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    EXPECT_NEAR(Width(p.apply_bar), SettingsColumnRight(l, 1.0f) - SettingsColumnLeft(l, 1.0f), kPixelTolerance);
}

// ---- Overview ------------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, OverviewReplacesTheChipsAndEntries) {
    const float s = 1.0f;
    SysCtxView view = ReadyView();
    view.overview = true;
    view.leftover_count = 4;
    view.entries = {PlainEntry()};
    view.sub_scopes = {L".txt"};
    view.slow_extensions = {{true, false, true}, {true, true, true}, {false, false, false}};
    view.foreign_marks.resize(2);
    view.journal.resize(3);
    const SettingsLayout l = LayoutPageColumn(PageModel(view), 900.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    EXPECT_TRUE(p.filter_chips.empty());
    EXPECT_TRUE(p.sub_scope_chips.empty());
    EXPECT_TRUE(p.entry_rows.empty());
    EXPECT_TRUE(p.entry_switches.empty());
    EXPECT_TRUE(p.entry_more_buttons.empty());
    EXPECT_TRUE(p.entry_leftover_buttons.empty());
    EXPECT_TRUE(IsZero(p.empty_list));
    EXPECT_TRUE(IsZero(p.details.frame));
    // Leftovers exist, but the overview has no Clean up button.
    EXPECT_TRUE(IsZero(p.clean_up_button));
    EXPECT_GT(Width(p.refresh_button), 0.0f);
    const float hb = p.list_header.bottom;
    ExpectRectNear(p.separator, {p.list_header.left, hb, p.list_header.right, hb + 1}, "separator");
    const SystemMenuOverviewLayout& o = p.overview_content;
    EXPECT_NEAR(o.stats_card.top, hb + 12, kPixelTolerance);
    EXPECT_NEAR(o.stats_card.left, p.list_header.left + 12, kPixelTolerance);
    EXPECT_NEAR(o.stats_card.right, p.list_header.right - 12, kPixelTolerance);
    EXPECT_NEAR(p.list_panel.bottom, std::max(o.marks_card.bottom, o.journal_card.bottom) + 12, kPixelTolerance);
}

// ---- Side panel ----------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, SidePanelSizesForTheSketch) {
    const float s = 1.5f;
    SysCtxView view = ReadyView();
    view.entries = {PlainEntry()};
    view.sketch_entries.resize(6);
    const SettingsLayout l = LayoutPageColumn(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    ASSERT_TRUE(p.wide);
    const float e = p.own_menu_card.bottom + 12 * s;
    const float right = SettingsColumnRight(l, s);
    // 28 DIP per sketch entry, 220 DIP and the 52 DIP of the tabs.
    const float h = (28 * 6 + 220 + 52) * s;
    ExpectRectNear(p.side_panel, {right - 310 * s, e, right, e + h}, "side_panel");
    ExpectRectNear(p.preview_tab, {right - 302 * s, e + 8 * s, right - 157 * s, e + 36 * s}, "preview_tab");
    ExpectRectNear(p.details_tab, {right - 153 * s, e + 8 * s, right - 8 * s, e + 36 * s}, "details_tab");
    ExpectRectNear(p.side_panel_content, {right - 294 * s, e + 52 * s, right - 16 * s, e + h - 12 * s},
                   "side_panel_content");
    EXPECT_TRUE(IsZero(p.details.frame));
    // The sixteen scenes (672 DIP) are taller than the panel and the list: they end the body.
    EXPECT_NEAR(Height(p.scene_panel), 672 * s, kPixelTolerance);
    EXPECT_NEAR(l.content_height + l.content_origin_y - 20 * s, e + 672 * s + 24 * s, kPixelTolerance);
}

TEST_F(SystemMenuPageTest, SidePanelSizesForTheSelectedEntrysDetails) {
    const float s = 1.0f;
    SysCtxView view = ReadyView();
    view.scenes.resize(2);
    view.entries = {PlainEntry()};
    view.sketch_entries.resize(6);
    view.selected_entry = 0;
    view.panel_tab = 1;
    const SettingsLayout l = LayoutPageColumn(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    const float e = p.own_menu_card.bottom + 12;
    const float right = SettingsColumnRight(l, s);
    // The details from the top: a 48 DIP header, four 36 DIP lines, the switch row, the note box and
    // the buttons end 366 DIP down; the panel adds 32 DIP and the tabs' 52 DIP.
    ExpectRectNear(p.side_panel, {right - 310, e, right, e + 450}, "side_panel");
    ExpectRectNear(p.details.frame, {right - 294, e + 52, right - 16, e + 52 + 366}, "details.frame");
    // The panel is the tallest part of the body, so the page ends with it.
    EXPECT_NEAR(l.content_height + l.content_origin_y - 20, e + 450 + 24, kPixelTolerance);

    // On the Live preview tab the details are not laid out at all.
    view.panel_tab = 0;
    const SettingsLayout preview = LayoutPageColumn(PageModel(view), 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    EXPECT_TRUE(IsZero(preview.system_menu_layout.details.frame));
    EXPECT_NEAR(Height(preview.system_menu_layout.side_panel), 28 * 6 + 220 + 52, kPixelTolerance);
}

TEST_F(SystemMenuPageTest, SidePanelFollowsTheScrollWithinTheBody) {
    const float s = 1.5f;
    SysCtxView view = ReadyView();
    view.sketch_entries.resize(6);
    const float panelDip = 28 * 6 + 220 + 52;
    struct Case {
        const char* name;
        float scrollDip;
    };
    // Unscrolled the panel starts at the body's top; scrolled it stays at the visible band's top
    // (12 DIP below the column's), until it would sink below the body's bottom.
    const Case cases[] = {{"unscrolled", 0.0f}, {"in view", 400.0f}, {"at the body's end", 420.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowViewModel vm = PageModel(view);
        vm.scroll_offset = c.scrollDip * s;
        const SettingsLayout l = LayoutPageColumn(vm, 1000.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
        const SystemMenuPageLayout& p = l.system_menu_layout;
        const float e = p.own_menu_card.bottom + 12 * s;
        const float vt = l.content_column.top + 12 * s;
        const float bodyBottom = e + 672 * s;
        const float expected = std::min(std::max(e, vt), bodyBottom - panelDip * s);
        EXPECT_NEAR(p.side_panel.top, expected, kPixelTolerance);
        EXPECT_NEAR(Height(p.side_panel), panelDip * s, kPixelTolerance);
        EXPECT_NEAR(p.side_panel_content.top, p.side_panel.top + 52 * s, kPixelTolerance);
        // The scene column is the body's tallest part, so it cannot move within it.
        EXPECT_NEAR(p.scene_panel.top, e, kPixelTolerance);
        if (c.scrollDip == 400.0f) {
            EXPECT_NEAR(p.side_panel.top, vt, kPixelTolerance);
        }
        if (c.scrollDip == 420.0f) {
            EXPECT_NEAR(p.side_panel.bottom, bodyBottom, kPixelTolerance);
        }
    }
}

TEST_F(SystemMenuPageTest, SceneColumnFollowsTheScrollBesideALongList) {
    const float s = 1.0f;
    SysCtxView view = ReadyView();
    view.scenes.resize(2);
    view.entries.assign(30, PlainEntry());
    WindowViewModel vm = PageModel(view);
    vm.scroll_offset = 500.0f;
    const SettingsLayout l = LayoutPage(vm, 800.0f, kSettingsSystemMenuLayoutWindowHeightDip, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    const float vt = l.content_column.top + 12;
    // Two scenes of one group: 44 DIP, a header and two rows, 6 DIP.
    EXPECT_NEAR(Height(p.scene_panel), 44 + 26 + 68 + 6, kPixelTolerance);
    EXPECT_NEAR(p.scene_panel.top, vt, kPixelTolerance);
    EXPECT_NEAR(p.overview_row.top, vt + 8, kPixelTolerance);
    EXPECT_NEAR(p.group_headers[0].top, vt + 44, kPixelTolerance);
    EXPECT_NEAR(p.scene_rows[1].top, vt + 104, kPixelTolerance);
}

TEST_F(SystemMenuPageTest, SidePanelTallerThanTheVisibleBandStaysAtTheBodysTop) {
    // A 380 DIP window leaves a visible band of 280 DIP, less than the panel's least 320 DIP.
    const float s = 1.0f;
    SysCtxView view = ReadyView();
    view.sketch_entries.resize(20);
    WindowViewModel vm = PageModel(view);
    vm.scroll_offset = 300.0f;
    const SettingsLayout l = LayoutPageColumn(vm, 1000.0f, 380.0f, s);
    const SystemMenuPageLayout& p = l.system_menu_layout;
    const float e = p.own_menu_card.bottom + 12;
    ASSERT_LT(e, l.content_column.top);
    EXPECT_NEAR(p.side_panel.top, e, kPixelTolerance);
    EXPECT_NEAR(Height(p.side_panel), 320.0f, kPixelTolerance);
}

// ---- With the fonts ------------------------------------------------------------------------------

TEST_F(SystemMenuPageTest, MeasuredTextsWrapAndSizeTheControls) {
    const float s = 1.0f;
    test::TextMeasuringPainter measuring(s);
    ASSERT_TRUE(measuring.Ready());
    const fluent::Painter* painter = measuring.Get();
    SysCtxView view = ReadyView();
    view.leftover_count = 3;
    view.filter_counts = {5, 3, 0, 0, 1, 0};
    view.entries = {PlainEntry()};

    const SettingsLayout wide = LayoutPage(PageModel(view), 1500.0f, kSettingsSystemMenuLayoutWindowHeightDip, s, painter);
    const SettingsLayout narrow = LayoutPage(PageModel(view), 760.0f, kSettingsSystemMenuLayoutWindowHeightDip, s, painter);
    const SystemMenuPageLayout& w = wide.system_menu_layout;
    const SystemMenuPageLayout& n = narrow.system_menu_layout;
    // The intro wraps into more lines in the narrower space; a measured text is never under 18 DIP.
    EXPECT_GE(Height(w.intro_text), 18.0f);
    EXPECT_GT(Height(n.intro_text), Height(w.intro_text));
    EXPECT_NEAR(n.own_menu_card.top, n.intro_text.bottom + 14, kPixelTolerance);
    // The measured widths: chips for the top row and the filters, a button with its glyph for Clean up.
    EXPECT_NEAR(Width(w.undo_button), painter->MeasureChipWidth(L"Undo") + 18, kPixelTolerance);
    EXPECT_NEAR(Width(w.filter_chips[1]), painter->MeasureChipWidth(L"Off  3") + 10, kPixelTolerance);
    EXPECT_NEAR(Width(w.clean_up_button), painter->MeasureButtonWidth(L"Clean up 3", L"\uE74D", false),
                kPixelTolerance);

    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    const SettingsLayout chinese = LayoutPage(PageModel(view), 1500.0f, kSettingsSystemMenuLayoutWindowHeightDip, s, painter);
    EXPECT_NEAR(Width(chinese.system_menu_layout.clean_up_button),
                painter->MeasureButtonWidth(L"清理残留 3", L"\uE74D", false), kPixelTolerance);
    EXPECT_NEAR(Width(chinese.system_menu_layout.filter_chips[1]), painter->MeasureChipWidth(L"已禁用  3") + 10,
                kPixelTolerance);
}

}  // namespace
}  // namespace quorl::ui
