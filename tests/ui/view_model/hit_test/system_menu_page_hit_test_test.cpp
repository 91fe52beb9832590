// The system context-menu page (settings page 6) through the window hit test: its codes come back as
// SystemMenuElement with the page's code as the index, and PaneBackground where the page answers
// nothing. The page is laid out as the hit test lays it out, without a painter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "tests/ui/view_model/hit_test/settings_hit_fixture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/hit_test/settings_hit_test.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/sys_ctx_view.h"
#include "ui/view_model/system_menu_sketch_layout.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using namespace test_settings_hit;

namespace code = system_menu_hit;

// Wide enough for the side panel (a 960 DIP column): 220 DIP of navigation and 40 of margins.
constexpr float kWide = 1280.0f;
constexpr float kNarrow = 1100.0f;
constexpr float kHeight = 1000.0f;

// A ready editor on a scene with four entries: an ordinary one, a protected one, a leftover and one
// that Windows owns; one change waits, nothing can be undone yet.
SysCtxView ReadyView() {
    SysCtxView view;
    view.state = SysCtxView::kStateReady;
    view.scenes = {{0}, {0}, {1}, {2}};
    view.filter_counts = {4, 1, 0, 2, 1, 0};
    SysCtxView::Entry plain;
    plain.registry_path = L"HKCU\\Software\\Classes\\*\\shell\\open";
    plain.file_path = L"C:\\Tools\\tool.exe";
    SysCtxView::Entry guarded = plain;
    guarded.is_protected = true;
    SysCtxView::Entry leftover = plain;
    leftover.leftover = true;
    SysCtxView::Entry windows = plain;
    windows.owned_by_windows = true;
    view.entries = {plain, guarded, leftover, windows};
    view.leftover_count = 1;
    view.sketch_entries.resize(3);
    view.pending_count = 1;
    return view;
}

WindowViewModel OnSystemMenuPage(const SysCtxView& view) {
    WindowViewModel vm;
    vm.settings_shown = true;
    vm.settings_page = 6;
    vm.system_menu_rows = std::make_shared<const SysCtxView>(view);
    return vm;
}

// The window is kWide or kNarrow pixels wide, as each check names it, and kHeight high.
class SystemMenuPageHitTest : public SettingsHitFixture {
protected:
    SystemMenuPageHitTest() { height_ = kHeight; }
    // The page code under a point; -1 for PaneBackground.
    int32_t Code(const WindowViewModel& vm, float width, float x, float y) {
        width_ = width;
        const HitResult hit = Hit(vm, x, y);
        if (hit.element == ElementId::PaneBackground) return -1;
        EXPECT_EQ(hit.element, ElementId::SystemMenuElement);
        return hit.index;
    }
    int32_t CodeAt(const WindowViewModel& vm, float width, const D2D1_RECT_F& r) {
        EXPECT_LT(r.left, r.right) << "laid out";
        return Code(vm, width, MidX(r), MidY(r));
    }
    SystemMenuPageLayout Page(const WindowViewModel& vm, float width) {
        width_ = width;
        return Layout(vm).system_menu_layout;
    }
};

TEST_F(SystemMenuPageHitTest, TheMainControlsOfAWidePage) {
    const WindowViewModel vm = OnSystemMenuPage(ReadyView());
    const SystemMenuPageLayout p = Page(vm, kWide);
    ASSERT_TRUE(p.wide);
    ASSERT_EQ(p.entry_rows.size(), 4u);
    const struct {
        const char* name;
        D2D1_RECT_F rect;
        int32_t expected;
    } cases[] = {
        {"own menu card", p.own_menu_card, code::kOwnMenuCard},
        {"activity log", p.activity_log_button, code::kActivityLog},
        {"overview row", p.overview_row, code::kOverviewRow},
        {"first scene", p.scene_rows[0], code::kScene},
        {"last scene", p.scene_rows[3], code::kScene + 3},
        {"refresh", p.refresh_button, code::kRefresh},
        {"clean up", p.clean_up_button, code::kCleanUp},
        {"first filter", p.filter_chips[0], code::kFilterChip},
        {"last filter", p.filter_chips[5], code::kFilterChip + 5},
        {"preview tab", p.preview_tab, code::kPreviewTab},
        {"details tab", p.details_tab, code::kDetailsTab},
        {"apply", p.apply_button, code::kApply},
        {"discard", p.discard_button, code::kDiscard},
        {"plain switch", p.entry_switches[0], code::kEntrySwitch},
        {"plain more", p.entry_more_buttons[0], code::kEntryMore},
        {"leftover button", p.entry_leftover_buttons[2], code::kEntryLeftover + 2},
        {"windows entry more", p.entry_more_buttons[3], code::kEntryMore + 3},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeAt(vm, kWide, c.rect), c.expected) << c.name;

    // A row's part left of its buttons selects it.
    for (int32_t i = 0; i < 4; ++i) {
        const D2D1_RECT_F& row = p.entry_rows[static_cast<size_t>(i)];
        EXPECT_EQ(Code(vm, kWide, row.left + 20.0f, row.top + 10.0f), code::kEntryRow + i) << i;
    }
    // The bar of waiting changes answers nothing between its buttons; the cards' other half (this
    // page) and the intro nothing at all.
    EXPECT_EQ(Code(vm, kWide, p.apply_bar.left + 10.0f, MidY(p.apply_bar)), -1);
    EXPECT_EQ(CodeAt(vm, kWide, p.system_menu_card), -1);
    EXPECT_EQ(Code(vm, kWide, p.intro_text.left + 5.0f, p.intro_text.top + 5.0f), -1);
}

TEST_F(SystemMenuPageHitTest, UndoAndRestoreAllAnswerOnlyWithSomethingToUndo) {
    SysCtxView view = ReadyView();
    const WindowViewModel none = OnSystemMenuPage(view);
    const SystemMenuPageLayout p = Page(none, kWide);
    // Laid out all the same.
    EXPECT_EQ(CodeAt(none, kWide, p.undo_button), -1);
    EXPECT_EQ(CodeAt(none, kWide, p.restore_all_button), -1);
    view.undo_count = 2;
    const WindowViewModel some = OnSystemMenuPage(view);
    EXPECT_EQ(CodeAt(some, kWide, p.undo_button), code::kUndo);
    EXPECT_EQ(CodeAt(some, kWide, p.restore_all_button), code::kRestoreAll);
}

TEST_F(SystemMenuPageHitTest, EntriesThatCannotBeSwitchedAnswerWithTheirRow) {
    const WindowViewModel vm = OnSystemMenuPage(ReadyView());
    const SystemMenuPageLayout p = Page(vm, kWide);
    // The protected entry (1) and Windows' own entry (3) have their switches laid out; a press there
    // selects the row, whose upper 52 DIP hold the switch.
    for (const int32_t i : {1, 3}) {
        const D2D1_RECT_F& knob = p.entry_switches[static_cast<size_t>(i)];
        ASSERT_LT(knob.left, knob.right) << i;
        ASSERT_LT(knob.bottom, p.entry_rows[static_cast<size_t>(i)].top + 52.0f) << i;
        EXPECT_EQ(CodeAt(vm, kWide, knob), code::kEntryRow + i) << i;
    }
    EXPECT_EQ(CodeAt(vm, kWide, p.entry_switches[0]), code::kEntrySwitch) << "an ordinary entry switches";
    // A leftover's Delete button lies over its switch and ends where the switch ends; left of the
    // button the row answers.
    const D2D1_RECT_F& leftoverKnob = p.entry_switches[2];
    EXPECT_EQ(CodeAt(vm, kWide, leftoverKnob), code::kEntryLeftover + 2);
    EXPECT_EQ(Code(vm, kWide, p.entry_leftover_buttons[2].left - 2.0f, MidY(leftoverKnob)), code::kEntryRow + 2);
}

TEST_F(SystemMenuPageHitTest, WhileChangesAreAppliedTheBarAndTheLeftoverButtonsDoNothing) {
    SysCtxView view = ReadyView();
    view.state = SysCtxView::kStateApplying;
    const WindowViewModel vm = OnSystemMenuPage(view);
    const SystemMenuPageLayout p = Page(vm, kWide);
    ASSERT_LT(p.apply_bar.left, p.apply_bar.right);
    EXPECT_EQ(CodeAt(vm, kWide, p.apply_bar), -1);
    EXPECT_EQ(CodeAt(vm, kWide, p.entry_leftover_buttons[2]), -1);
    ASSERT_LT(p.clean_up_button.left, p.clean_up_button.right);
    EXPECT_EQ(CodeAt(vm, kWide, p.clean_up_button), -1);
}

TEST_F(SystemMenuPageHitTest, TheSketchEntriesOfTheSidePanel) {
    const WindowViewModel vm = OnSystemMenuPage(ReadyView());
    const SystemMenuPageLayout p = Page(vm, kWide);
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, *vm.system_menu_rows, p.side_panel_content, p.scale, false);
    ASSERT_EQ(sketch.entry_rects.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(CodeAt(vm, kWide, sketch.entry_rects[static_cast<size_t>(i)]), code::kSketchEntry + i) << i;
    }
    // The caption over the sketch is nothing.
    EXPECT_EQ(Code(vm, kWide, sketch.caption.left + 4.0f, MidY(sketch.caption)), -1);
}

TEST_F(SystemMenuPageHitTest, TheSelectedEntrysDetailsInTheSidePanelAndInline) {
    SysCtxView view = ReadyView();
    view.entries[2].quorl_menu_key = 7;
    view.selected_entry = 2;
    view.panel_tab = 1;
    const WindowViewModel wide = OnSystemMenuPage(view);
    const SystemMenuPageLayout side = Page(wide, kWide);
    ASSERT_LT(side.details.copy_path_button.left, side.details.copy_path_button.right);
    EXPECT_EQ(CodeAt(wide, kWide, side.details.copy_path_button), code::kCopyPath);
    EXPECT_EQ(CodeAt(wide, kWide, side.details.quorl_switch), code::kQuorlSwitch);
    EXPECT_EQ(CodeAt(wide, kWide, side.details.leftover_button), code::kDetailsLeftover);
    EXPECT_EQ(CodeAt(wide, kWide, side.details.windows_switch), code::kWindowsSwitch);

    // A protected entry is not switched in Windows: no switch is laid out, and its row answers
    // nothing where the switch would be.
    SysCtxView guarded = view;
    guarded.selected_entry = 1;
    const WindowViewModel protectedVm = OnSystemMenuPage(guarded);
    const SystemMenuPageLayout g = Page(protectedVm, kWide);
    EXPECT_TRUE(IsZero(g.details.windows_switch));
    EXPECT_EQ(Code(protectedVm, kWide, side.details.windows_switch_row.right - 10.0f,
                   MidY(g.details.windows_switch_row)),
              -1);

    // A narrow page puts the details under the selected row, which grows to hold them.
    const WindowViewModel narrow = OnSystemMenuPage(view);
    const SystemMenuPageLayout inl = Page(narrow, kNarrow);
    ASSERT_FALSE(inl.wide);
    EXPECT_GT(inl.details.copy_path_button.top, inl.entry_rows[2].top + 52.0f);
    EXPECT_LT(inl.details.copy_path_button.bottom, inl.entry_rows[2].bottom);
    EXPECT_EQ(CodeAt(narrow, kNarrow, inl.details.copy_path_button), code::kCopyPath);
    EXPECT_EQ(CodeAt(narrow, kNarrow, inl.details.open_folder_button), code::kOpenFolder);
    EXPECT_EQ(CodeAt(narrow, kNarrow, inl.details.quorl_switch), code::kQuorlSwitch);
    EXPECT_EQ(CodeAt(narrow, kNarrow, inl.details.leftover_button), code::kDetailsLeftover);

    // An ordinary selected entry is switched in Windows from its details.
    view.selected_entry = 0;
    const WindowViewModel plain = OnSystemMenuPage(view);
    const SystemMenuPageLayout p0 = Page(plain, kNarrow);
    EXPECT_EQ(CodeAt(plain, kNarrow, p0.details.windows_switch), code::kWindowsSwitch);
    // Below the upper 52 DIP of another row nothing answers.
    const D2D1_RECT_F& row = p0.entry_rows[1];
    EXPECT_EQ(Code(plain, kNarrow, row.left + 20.0f, row.top + 52.5f), -1);
}

TEST_F(SystemMenuPageHitTest, TheOverviewsButtons) {
    SysCtxView view = ReadyView();
    view.overview = true;
    SysCtxView::SlowExtension both;
    both.actionable = true;
    both.can_turn_off = true;
    SysCtxView::SlowExtension skipped = both;
    skipped.skipped_in_quorl = true;
    view.slow_extensions = {both, skipped};
    view.foreign_marks = {{L"mark"}};
    const WindowViewModel vm = OnSystemMenuPage(view);
    const SystemMenuPageLayout p = Page(vm, kWide);
    const SystemMenuOverviewLayout& o = p.overview_content;
    ASSERT_EQ(o.skip_buttons.size(), 2u);
    EXPECT_EQ(CodeAt(vm, kWide, o.skip_buttons[0]), code::kSkipInQuorl);
    EXPECT_EQ(CodeAt(vm, kWide, o.turn_off_buttons[0]), code::kTurnOff);
    EXPECT_EQ(CodeAt(vm, kWide, o.turn_off_buttons[1]), code::kTurnOff + 1);
    EXPECT_EQ(CodeAt(vm, kWide, o.restore_buttons[0]), code::kRestoreMark);
    // The entry rows and chips are gone in the overview.
    EXPECT_TRUE(p.entry_rows.empty());
    EXPECT_EQ(Code(vm, kWide, o.slow_rows[0].left + 10.0f, MidY(o.slow_rows[0])), -1);
}

TEST_F(SystemMenuPageHitTest, WithoutTheEditorsViewOnlyThePageCardAnswers) {
    WindowViewModel vm = OnSystemMenuPage(ReadyView());
    const SystemMenuPageLayout p = Page(vm, kWide);
    vm.system_menu_rows.reset();
    EXPECT_EQ(CodeAt(vm, kWide, p.own_menu_card), code::kOwnMenuCard);
    EXPECT_EQ(CodeAt(vm, kWide, p.activity_log_button), -1);
    EXPECT_EQ(Code(vm, kWide, 800.0f, 600.0f), -1);
}

}  // namespace
}  // namespace quorl::ui
