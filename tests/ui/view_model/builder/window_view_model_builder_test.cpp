// The frame record of a main window built from a window's state: defaults, identity, details,
// folder totals, sidebar scroll, tray destinations, copies, and the test hook of the menu hover.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "common/fill_text.h"
#include "common/size_and_date_text.h"
#include "app/commands/menu_commands.h"
#include "app/commands/tray_destinations.h"
#include "app/window/window_display_name.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "ops/op_request.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/builder/update_status.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

// A top-level window that is never shown, so that the state has a client size: 1280 x 800.
class HiddenWindow {
public:
    // WS_POPUP has no caption or border, so the client area is the whole size asked for, and
    // without WS_VISIBLE nothing appears on screen. If creation fails the handle is null, which
    // the destructor checks for.
    HiddenWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1280, 800, nullptr, nullptr, nullptr, nullptr)) {}
    ~HiddenWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    // A copy would hold the same handle and destroy the window a second time, so the handle keeps
    // one owner.
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    HWND Handle() const { return window_; }

private:
    HWND window_;
};

// Builds a listing entry with a fixed modified time, so no expectation depends on the clock.
// FILETIME takes its low half first. Tests that need a link start from this entry and overwrite
// its attributes.
quorl::fs::DirEntry File(const std::wstring& name, uint64_t size) {
    quorl::fs::DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.modified = FILETIME{0x11111111, 0x01D00000};
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

// A folder is marked both by is_directory and by its attribute, so the two agree whichever one the
// code under test reads. Its size and time stay at the entry's defaults.
quorl::fs::DirEntry Folder(const std::wstring& name) {
    quorl::fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = true;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entry;
}

// Each test gets a fresh fixture with its own AppState. A test first gives the state a tab, then
// sets the fields it is about, then calls BuildWindowViewModel and checks both the returned record
// and what the build wrote back into the state.
class WindowViewModelBuilderTest : public ::testing::Test {
protected:
    // The replacement enumerate returns true without ever calling the visitor, so a finished count
    // reads "0 files, 0 folders" and no disk is read for it.
    void SetUp() override {
        quorl::test::UseTestStrings();
        // Counting stays on the fixture: every folder is empty and counted at once.
        state_.folderTotals.core->enumerate = [](const std::wstring&, const quorl::FolderTotalsVisitor&) { return true; };
    }
    // Registration passes raw state pointers, so the windows are taken out here, while the states
    // and the handles still exist. GoogleTest runs TearDown before the fixture's members are
    // destroyed.
    void TearDown() override {
        for (HWND window : registered_) quorl::UnregisterWindow(window);
    }

    // A window at `folder` whose active pane lists the entries.
    quorl::app::Pane& PaneWith(const std::wstring& folder, std::vector<quorl::fs::DirEntry> entries) {
        std::vector<quorl::app::Pane*> panes = quorl::test::AddLayoutTab(state_, {folder});
        // The builder works from the state's active pane, so the new tab is synced into the state
        // before any build. Without an active pane a build returns plain defaults.
        quorl::SyncActiveTab(state_);
        // The listing is a shared pointer to a constant vector. Panes, records and copies of
        // records can therefore hold the same rows without copying them, which the sharing tests
        // check by pointer.
        panes[0]->SetListing(std::make_shared<const std::vector<quorl::fs::DirEntry>>(std::move(entries)));
        return *panes[0];
    }

    // Makes the window one of two: a second state is built on the first one's shared part, and
    // both are registered under different handles. The identity chip depends on this.
    void OpenSecondWindow() {
        other_ = std::make_unique<quorl::AppState>(state_.shared);
        Register(first_window_.Handle(), &state_);
        Register(second_window_.Handle(), other_.get());
    }
    // Remembers each handle so that TearDown can undo the registration even when a test stops at a
    // failed ASSERT.
    void Register(HWND window, quorl::AppState* state) {
        quorl::RegisterWindow(window, state);
        registered_.push_back(window);
    }

    // Members are destroyed in reverse order, so state_ must stay first: other_ is built on
    // state_.shared and has to go before it.
    quorl::AppState state_;
    HiddenWindow first_window_;
    HiddenWindow second_window_;
    std::unique_ptr<quorl::AppState> other_;
    std::vector<HWND> registered_;
};

// In these defaults -1 mostly stands for "none" or "unknown", as in caret, hover_row and
// task_progress. Zero could not serve there, since it is a valid row, index or percentage.
TEST_F(WindowViewModelBuilderTest, WithoutAPaneEveryMemberKeepsItsDefault) {
    state_.activePane = nullptr;
    // A scroll other than zero lets the test tell a record left at its default from one that
    // copied the state.
    state_.sidebarScroll = 50.0f;
    // The second argument tells a frame build (true) from a hit-test build (false). The difference
    // shows in the details item, which a hit-test build leaves alone.
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, true);
    EXPECT_EQ(vm.status.task_progress, -1.0f);
    EXPECT_EQ(vm.status.progress, -1.0f);
    EXPECT_TRUE(vm.tabs.empty());
    EXPECT_TRUE(vm.sidebar_sections.empty());
    EXPECT_EQ(vm.active_pane.view_mode, quorl::ui::ViewMode::kDetails);
    EXPECT_EQ(vm.active_pane.caret, -1);
    EXPECT_EQ(vm.active_pane.hover_row, -1);
    EXPECT_EQ(vm.active_pane.rename_row, -1);
    EXPECT_EQ(vm.active_pane.aux_index, -1);
    EXPECT_EQ(vm.active_pane.view_size, 1);
    EXPECT_EQ(vm.active_pane.focus_amount, 1.0f);
    EXPECT_EQ(vm.app_drop_target, -1);
    EXPECT_EQ(vm.breadcrumb_hover, -1);
    EXPECT_EQ(vm.hover_index, -1);
    EXPECT_EQ(vm.hover_sub_index, -1);
    EXPECT_EQ(vm.hover_pane, -1);
    EXPECT_EQ(vm.tab_drag_count, 1);
    EXPECT_EQ(vm.tray.icon_size, 48.0f);
    EXPECT_EQ(vm.tray.hovered_card, -1);
    EXPECT_EQ(vm.tray.compare.newer, -1);
    EXPECT_EQ(vm.tray.compare.text_verdict, -1);
    EXPECT_EQ(vm.details.view_size, 1);
    EXPECT_TRUE(vm.details.preview_shown);
    EXPECT_TRUE(vm.active_pane_focused);
    EXPECT_EQ(vm.window_effect, 3);
    EXPECT_EQ(vm.panel_transparency, 50);
    EXPECT_EQ(vm.wallpaper_blur_px, 14);
    EXPECT_EQ(vm.ui_font_scale, 100);
    EXPECT_TRUE(vm.show_pinned_tab_names && vm.list_smart_date && vm.list_zebra_rows && vm.menu_acrylic &&
                vm.list_thumbnail_badges && vm.show_hints);
    EXPECT_FALSE(vm.close_window_with_last_tab) << "the record's default, not the setting's";
    EXPECT_EQ(vm.sidebar_scroll, 0.0f);
    EXPECT_EQ(state_.sidebarScroll, 50.0f) << "a build without a pane changes nothing in the window";
    EXPECT_EQ(vm.tab_progress_index, -1);
    EXPECT_FALSE(vm.settings_shown);
    EXPECT_FALSE(vm.system_backdrop);
}

TEST_F(WindowViewModelBuilderTest, TheStatusLineShowsTheOperationTitlePercentAndItem) {
    struct Row {
        const char* name;
        bool active;
        uint32_t phase;
        float percent;
        const wchar_t* title;
        const wchar_t* item;
        const wchar_t* message;
        const wchar_t* text;
        float progress;
        bool running;
    };
    const Row rows[] = {
        {"running with an item", true, quorl::ops::kPhaseRunning, 40.0f, L"Copying 12 items", L"\\\\?\\C:\\w\\a.txt", L"",
         L"Copying 12 items \u2014 C:\\w\\a.txt", 40.0f, true},
        {"preparing, percent unknown", true, quorl::ops::kPhasePreparing, -1.0f, L"Copying \u2014 preparing\u2026", L"", L"",
         L"Copying \u2014 preparing\u2026", -1.0f, true},
        {"failed", false, quorl::ops::kPhaseFailed, -1.0f, L"Copy failed", L"a.txt", L"Not available yet",
         L"Copy failed \u2014 Not available yet", -1.0f, false},
        {"finished", false, quorl::ops::kPhaseFinished, -1.0f, L"Rename a.txt \u2192 b.txt completed", L"", L"",
         L"Rename a.txt \u2192 b.txt completed", -1.0f, false},
        {"idle", false, quorl::ops::kPhaseFinished, -1.0f, L"", L"", L"", L"", -1.0f, false},
    };
    // A pane is needed even though the status comes from state_.ops, because a build without one
    // leaves the status at its defaults.
    PaneWith(L"C:\\", {});
    for (const Row& row : rows) {
        // Every row sets the same six fields, so nothing of the row before remains in the status.
        state_.ops.Update([&row](quorl::ops::OpStatus& status) {
            status.active = row.active;
            status.phase = row.phase;
            status.percent = row.percent;
            status.title = row.title;
            status.currentItem = row.item;
            status.message = row.message;
        });
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
        EXPECT_EQ(vm.status.task_text, row.text) << row.name;
        EXPECT_EQ(vm.status.task_progress, row.progress) << row.name;
        EXPECT_EQ(vm.status.op_running, row.running) << row.name;
    }
}

// An unknown page name still opens the settings, at page 0. The last two rows contain the word
// "settings" but are a search and a disk folder, so a match on the word alone would fail here.
TEST_F(WindowViewModelBuilderTest, ASettingsLocationShowsItsPageInsteadOfTheFolderViews) {
    const struct {
        const wchar_t* location;
        bool shown;
        int32_t page;
    } cases[] = {
        {L"quorl:settings", true, 0},          {L"quorl:settings:about", true, 3},
        {L"quorl:settings:system-menu", true, 6}, {L"quorl:settings:unknown", true, 0},
        {L"quorl:search:settings", false, 0},  {L"C:\\settings", false, 0},
    };
    quorl::app::Pane& pane = PaneWith(L"C:\\", {});
    for (const auto& c : cases) {
        // The path is replaced directly, without navigation. The pane keeps its empty listing, and
        // the location text alone decides the result.
        pane.path = c.location;
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
        EXPECT_EQ(vm.settings_shown, c.shown) << ::testing::PrintToString(std::wstring(c.location));
        EXPECT_EQ(vm.settings_page, c.page) << ::testing::PrintToString(std::wstring(c.location));
    }
}

// Both values are tried because false is also the record's default, so the true case is the one
// that proves the flag is carried over.
TEST_F(WindowViewModelBuilderTest, TheSystemBackdropFlagIsWhatTheWindowObtained) {
    PaneWith(L"C:\\", {});
    state_.materialApplied = true;
    EXPECT_TRUE(quorl::BuildWindowViewModel(state_, false).system_backdrop);
    state_.materialApplied = false;
    EXPECT_FALSE(quorl::BuildWindowViewModel(state_, false).system_backdrop);
}

// Two conditions must hold together: more than one registered window, and a colour index within
// the palette. If either fails, the colour is 0 and the name is empty, even when the state has a
// name.
TEST_F(WindowViewModelBuilderTest, TheIdentityChipShowsOnlyAmongSeveralWindowsWithAPaletteColour) {
    PaneWith(L"C:\\Work", {});
    state_.windowName = L"Studio";
    state_.windowColor = 3;
    // No window is registered yet, so index 3 gives no chip here, while the same index gives
    // 0xC9A3FF after OpenSecondWindow.
    quorl::ui::WindowViewModel alone = quorl::BuildWindowViewModel(state_, false);
    EXPECT_FALSE(alone.has_window_identity);
    EXPECT_EQ(alone.window_color, 0u);

    OpenSecondWindow();
    const struct {
        int32_t index;
        bool shown;
        uint32_t color;
    } rows[] = {{3, true, 0xC9A3FF}, {0, true, 0x4CC2FF}, {5, true, 0xE6CC5C}, {6, false, 0}, {-1, false, 0}};
    // Indices 0 and 5 are the first and last that give a colour. 6 and -1 lie just outside and
    // must be refused rather than used to read the palette.
    for (const auto& row : rows) {
        state_.windowColor = row.index;
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
        EXPECT_EQ(vm.has_window_identity, row.shown) << row.index;
        EXPECT_EQ(vm.window_color, row.color) << row.index;
        EXPECT_EQ(vm.window_name, row.shown ? quorl::WindowDisplayName(state_) : L"") << row.index;
    }
    // The loop ended on an invalid colour, so a valid one is set again. The loop compared names
    // with WindowDisplayName; this check fixes the literal text, so a mistake common to both sides
    // would show.
    state_.windowColor = 3;
    EXPECT_EQ(quorl::BuildWindowViewModel(state_, false).window_name, L"Studio");
}

// The details take the full path by joining the pane's folder and the entry's name, while location
// stays the folder alone.
TEST_F(WindowViewModelBuilderTest, ASingleFileShowsItsSizeInUnitsAndInBytes) {
    quorl::app::Pane& pane = PaneWith(L"C:\\Work", {File(L"report.pdf", 1234567), File(L"b.txt", 1)});
    state_.detailsPanel = true;
    pane.SelectOnly(0);
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, true);
    ASSERT_TRUE(vm.details_visible);
    EXPECT_TRUE(vm.details.has_selection);
    EXPECT_EQ(vm.details.selected_count, 1);
    EXPECT_EQ(vm.details.name, L"report.pdf");
    EXPECT_EQ(vm.details.path, L"C:\\Work\\report.pdf");
    EXPECT_EQ(vm.details.location, L"C:\\Work");
    EXPECT_FALSE(vm.details.is_directory);
    EXPECT_FALSE(vm.details.is_link);
    // The unit text comes from the same formatter the expectation relies on, so this test fixes
    // how the parts are put together and not how units are rounded. The byte count in brackets is
    // exact: 1234567 becomes 1,234,567.
    const std::wstring units = quorl::FormatByteSize(1234567, true, quorl::kByteSizeSpaced);
    EXPECT_EQ(vm.details.size_text, units + L" (1,234,567 bytes)");
    EXPECT_EQ(vm.details.kind_size_text, units) << "no type name is known yet";
    EXPECT_FALSE(vm.details.totals_pending);
    EXPECT_EQ(state_.detailsPath, L"C:\\Work\\report.pdf") << "the window keeps the item it shows";
}

// A link is described by what it points to: path, date and folder state come from the target
// fields, while the kind text still names the link itself.
TEST_F(WindowViewModelBuilderTest, ASymbolicLinkToAFolderShowsItsTarget) {
    // The entry starts as a plain file and is_directory is never set, so link_target_is_directory
    // is the one sign that this row leads to a folder.
    quorl::fs::DirEntry link = File(L"shared", 0);
    link.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    link.is_reparse_point = true;
    link.reparse_tag = IO_REPARSE_TAG_SYMLINK;
    link.link_target_path = L"\\\\?\\D:\\Target";
    link.link_target_is_directory = true;
    link.link_target_modified = FILETIME{5, 7};
    quorl::app::Pane& pane = PaneWith(L"C:\\Work", {link});
    state_.detailsPanel = true;
    pane.SelectOnly(0);
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, true);
    EXPECT_EQ(vm.details.path, L"\\\\?\\D:\\Target");
    EXPECT_TRUE(vm.details.is_link);
    EXPECT_EQ(vm.details.link_kind, 1);
    EXPECT_TRUE(vm.details.is_directory);
    // The directory bit is added to the entry's own attributes, so 0x400 becomes 0x410.
    EXPECT_EQ(vm.details.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(vm.details.kind_text, L"Symbolic link");
    // The two halves of the FILETIME are joined with the high part on top: {5, 7} gives 7 * 2^32 +
    // 5 = 30064771077.
    EXPECT_EQ(vm.details.modified, (uint64_t{7} << 32) | 5);
    EXPECT_TRUE(vm.details.size_text.empty()) << "a folder's size comes from its totals";
    // Counting can still be going on after the build has returned, so requested_path is read under
    // the mutex.
    std::lock_guard lock(state_.folderTotals.mutex);
    EXPECT_EQ(state_.folderTotals.requested_path, L"\\\\?\\D:\\Target") << "the totals are the target's";
}

// The generation number shows what was asked of the counter. A request for a new folder adds one,
// a repeated build for the same folder adds nothing, and a cancel adds one: from 4 it would go to
// 5, stay at 5, then go to 6.
TEST_F(WindowViewModelBuilderTest, AFolderIsCountedOnceAndSelectingAFileCancelsTheCount) {
    quorl::app::Pane& pane = PaneWith(L"C:\\Work", {Folder(L"photos"), File(L"a.txt", 10)});
    state_.detailsPanel = true;
    pane.SelectOnly(0);
    const uint64_t before = state_.folderTotals.generation.load();
    quorl::ui::WindowViewModel first = quorl::BuildWindowViewModel(state_, true);
    const uint64_t requested = state_.folderTotals.generation.load();
    EXPECT_EQ(requested, before + 1);
    // The second build must come after the count has finished, or its totals could still be
    // pending. The ten seconds are just a limit that keeps a stuck count from hanging the test.
    ASSERT_TRUE(quorl::WaitForFolderTotals(state_.folderTotals, L"C:\\Work\\photos", std::chrono::seconds(10)));
    const quorl::ui::WindowViewModel second = quorl::BuildWindowViewModel(state_, true);
    EXPECT_EQ(state_.folderTotals.generation.load(), requested) << "the same folder is not asked for again";
    EXPECT_FALSE(second.details.totals_pending);
    EXPECT_EQ(second.details.totals_text, L"0 files, 0 folders");
    // The first build may run before or after the count finishes, so both outcomes are accepted:
    // still pending, or already the final text.
    EXPECT_TRUE(first.details.totals_pending || first.details.totals_text == second.details.totals_text);

    pane.SelectOnly(1);
    const quorl::ui::WindowViewModel file = quorl::BuildWindowViewModel(state_, true);
    EXPECT_FALSE(file.details.totals_pending);
    EXPECT_EQ(state_.folderTotals.generation.load(), requested + 1) << "the count is cancelled";
    // A cancel also clears the path and the result, so totals of the folder shown before cannot be
    // taken for those of a later item.
    std::lock_guard lock(state_.folderTotals.mutex);
    EXPECT_TRUE(state_.folderTotals.requested_path.empty());
    EXPECT_TRUE(state_.folderTotals.result.path.empty());
    EXPECT_FALSE(state_.folderTotals.result.done);
}

TEST_F(WindowViewModelBuilderTest, SeveralSelectedRowsAreSummedByKind) {
    quorl::app::Pane& pane = PaneWith(L"\\\\?\\C:\\Work", {File(L"a", 1000), File(L"b", 24), Folder(L"c")});
    state_.detailsPanel = true;
    pane.SetSelectedRows({0, 1});
    quorl::ui::WindowViewModel files = quorl::BuildWindowViewModel(state_, true);
    EXPECT_EQ(files.details.kind_text, L"2 files");
    EXPECT_EQ(files.details.size_text, quorl::FormatByteSize(1024, true, quorl::kByteSizeSpaced));
    EXPECT_EQ(files.details.location, L"C:\\Work");
    // With a folder among the selected rows the text gives both counts, files first, in place of
    // the files-only form.
    pane.SetSelectedRows({0, 2});
    EXPECT_EQ(quorl::BuildWindowViewModel(state_, true).details.kind_text, L"1 files, 1 folders");
}

// A frame build fixes the item as a.txt, then the selection moves to b.txt. The hit-test build
// must still answer with the old path and scroll, so that it agrees with what was last painted.
// The next frame build switches to b.txt and starts it at scroll 0.
TEST_F(WindowViewModelBuilderTest, AHitTestBuildNeverChangesTheDetailsItem) {
    quorl::app::Pane& pane = PaneWith(L"C:\\Work", {File(L"a.txt", 1), File(L"b.txt", 2)});
    state_.detailsPanel = true;
    pane.SelectOnly(0);
    quorl::BuildWindowViewModel(state_, true);
    // The scroll is set after the first frame build, because a build that changes the item resets
    // it to 0.
    state_.detailsScroll = 40.0f;
    pane.SelectOnly(1);
    const quorl::ui::WindowViewModel hit = quorl::BuildWindowViewModel(state_, false);
    EXPECT_EQ(state_.detailsPath, L"C:\\Work\\a.txt");
    EXPECT_EQ(hit.details.details_scroll, 40.0f);
    const quorl::ui::WindowViewModel frame = quorl::BuildWindowViewModel(state_, true);
    EXPECT_EQ(state_.detailsPath, L"C:\\Work\\b.txt");
    EXPECT_EQ(frame.details.details_scroll, 0.0f);
    EXPECT_EQ(state_.detailsScroll, 0.0f);
}

// Three cases are covered: beyond the end gives the largest scroll, below zero gives 0, and a
// value in range is kept. The result is also stored in the state, so the next scroll step starts
// from a position that can be shown. A hit-test build does this too.
TEST_F(WindowViewModelBuilderTest, TheSidebarScrollIsClampedAndWrittenBack) {
    // The scroll limit depends on the client height, so the state needs a real window here.
    state_.hwnd = first_window_.Handle();
    PaneWith(L"C:\\Work", {});
    for (int i = 0; i < 60; ++i) state_.places.quick_access_paths.push_back(L"\\\\?\\C:\\Place" + std::to_wstring(i));
    state_.sidebarScroll = 1.0e6f;
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    // The limit is asked of the renderer with the same record and the size of the hidden window,
    // so the test holds no pixel number that a layout change would break.
    const float largest = state_.renderer.SidebarScrollRange(vm, 1280.0f, 800.0f);
    ASSERT_GT(largest, 0.0f) << "sixty places overflow an 800 pixel window";
    EXPECT_EQ(vm.sidebar_scroll, largest);
    EXPECT_EQ(state_.sidebarScroll, largest);
    state_.sidebarScroll = -30.0f;
    EXPECT_EQ(quorl::BuildWindowViewModel(state_, false).sidebar_scroll, 0.0f);
    EXPECT_EQ(state_.sidebarScroll, 0.0f);
    state_.sidebarScroll = 12.5f;
    EXPECT_EQ(quorl::BuildWindowViewModel(state_, false).sidebar_scroll, 12.5f);
    // The hidden window is destroyed before state_, so the handle is taken out of the state first.
    state_.hwnd = nullptr;
}

// Rows are shared between copies, but texts and section lists belong to each copy. That keeps
// copying a record cheap for large folders while a change to one copy stays out of the other.
TEST_F(WindowViewModelBuilderTest, ACopySharesTheListingAndOwnsItsTexts) {
    PaneWith(L"C:\\Work", {File(L"a", 1), File(L"b", 2)});
    quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    ASSERT_TRUE(vm.active_pane.listing);
    const long uses = vm.active_pane.listing.use_count();
    // Counts the places inside one record that hold this listing: the active pane, plus each slot
    // that shows the same rows. A copy raises the use count by that number, so with one matching
    // slot held is 2 and the count grows by 2.
    long held = 1;
    for (const quorl::ui::PaneSlot& slot : vm.panes) held += slot.view.listing == vm.active_pane.listing ? 1 : 0;
    quorl::ui::WindowViewModel copy = vm;
    EXPECT_EQ(copy.active_pane.listing.get(), vm.active_pane.listing.get());
    EXPECT_EQ(copy.active_pane.listing.get(), state_.activePane->listing.get());
    EXPECT_EQ(vm.active_pane.listing.use_count(), uses + held) << "each holder of the copy shares the one listing";
    copy.active_pane.address = L"elsewhere";
    copy.sidebar_sections.emplace_back();
    EXPECT_EQ(vm.active_pane.address, L"C:\\Work");
    EXPECT_NE(vm.sidebar_sections.size(), copy.sidebar_sections.size());
    // After the move, copy is not read again; the check is that the shared listing came along and
    // was not rebuilt.
    const quorl::ui::WindowViewModel moved = std::move(copy);
    EXPECT_EQ(moved.active_pane.listing.get(), vm.active_pane.listing.get());
}

// A layout with two panes gives two slots and one divider between them, and exactly one slot is
// the active one.
TEST_F(WindowViewModelBuilderTest, TheVisiblePanesGetSlotsThatShareTheirListings) {
    std::vector<quorl::app::Pane*> panes = quorl::test::AddLayoutTab(state_, {L"C:\\a", L"C:\\b"});
    state_.tabs.tabs.back()->layout_kind = 1;  // side by side
    // The layout is brought up to date after its kind changes, and before the tab is synced into
    // the state and built from.
    state_.tabs.tabs.back()->SyncLayout();
    quorl::SyncActiveTab(state_);
    // Each pane gets a vector of its own with equal contents, so comparing pointers shows a slot
    // that took the other pane's listing.
    for (quorl::app::Pane* pane : panes) {
        pane->SetListing(std::make_shared<const std::vector<quorl::fs::DirEntry>>(
            std::vector<quorl::fs::DirEntry>{File(L"x", 1)}));
    }
    // This test gives the state no window handle, so the size is set on the compositor.
    state_.compositor.width = 1280;
    state_.compositor.height = 800;
    state_.cutPaths = {L"C:\\b\\x"};
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    ASSERT_EQ(vm.panes.size(), 2u);
    EXPECT_EQ(vm.dividers.size(), 1u);
    int32_t active = 0;
    for (size_t i = 0; i < 2; ++i) {
        const quorl::ui::PaneSlot& slot = vm.panes[i];
        const quorl::app::Pane* pane = panes[i];
        EXPECT_EQ(slot.view.listing.get(), pane->listing.get()) << i;
        // The cut path was set without a prefix but is looked up with \\?\, so the record holds it
        // in the prefixed form. Each slot gets the cut paths of its own folder: 1 for C:\b and 0
        // for C:\a, although both list a file named x.
        EXPECT_EQ(slot.view.cut_paths.count(L"\\\\?\\C:\\b\\x"), pane->path == L"C:\\b" ? 1u : 0u) << i;
        if (slot.is_active) ++active;
    }
    EXPECT_EQ(active, 1);
    const quorl::ui::WindowViewModel copy = vm;
    EXPECT_EQ(copy.panes[1].view.listing.get(), panes[1]->listing.get());
}

// The second tab is not the active one, yet its pane takes the settings as well, so switching tabs
// later cannot show a pane with old values. A hit-test build is enough to pass them on.
TEST_F(WindowViewModelBuilderTest, EveryPaneTakesTheHiddenFileSettings) {
    std::vector<quorl::app::Pane*> first = quorl::test::AddLayoutTab(state_, {L"C:\\a", L"C:\\b"});
    std::vector<quorl::app::Pane*> second = quorl::test::AddLayoutTab(state_, {L"C:\\c"});
    quorl::SyncActiveTab(state_);
    state_.settings.show_hidden_files = true;
    state_.settings.show_protected_os_files = true;
    quorl::BuildWindowViewModel(state_, false);
    for (const quorl::app::Pane* pane : {first[0], first[1], second[0]}) {
        EXPECT_TRUE(pane->show_hidden) << pane->path;
        EXPECT_TRUE(pane->show_protected_os_files) << pane->path;
    }
}

TEST_F(WindowViewModelBuilderTest, TheFlashedTabBlinksForItsFirst900Milliseconds) {
    PaneWith(L"C:\\a", {});
    quorl::test::AddLayoutTab(state_, {L"C:\\b"});
    // The state refers to the tab by pointer, not by index. PaneWith made tab 0 and the next call
    // made tab 1, so the flash must appear on tab 1 alone.
    state_.flashedTab = state_.tabs.tabs[1].get();
    // The tick count moves in steps of several milliseconds, and time passes before the build
    // reads it, so the test asks for more than 0.5 and not for the exact peak.
    state_.flashTick = GetTickCount64() - 225;  // halfway through the first blink: near its peak
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    ASSERT_EQ(vm.tabs.size(), 2u);
    EXPECT_EQ(vm.tabs[0].flash, 0.0f);
    EXPECT_GT(vm.tabs[1].flash, 0.5f);
    state_.flashTick = GetTickCount64() - 2000;
    EXPECT_EQ(quorl::BuildWindowViewModel(state_, false).tabs[1].flash, 0.0f);
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // The name is kept as a pointer and read again in the destructor, so it must outlive the
    // object; a string literal does. The destructor removes the variable and does not bring back
    // an earlier value.
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
};

// The hook needs three things at once: a value it can read, a test instance and a shot run. The
// last three rows each break one of them, and the real hover must then come through untouched.
TEST_F(WindowViewModelBuilderTest, TheMenuHoverHookActsOnlyInAShotRunOfATestInstance) {
    PaneWith(L"C:\\Work", {});
    // A known hover is set first, so that a row where the hook stays out can be recognised by
    // these values.
    state_.hover.element = quorl::ui::ElementId::CloseWindow;
    state_.hover.index = 4;
    const struct {
        const wchar_t* value;
        bool test_instance;
        bool shot;
        int32_t element;
        int32_t index;
    } rows[] = {
        {L"f3", true, true, 103, 99993},
        {L"25", true, true, 103, 100025},
        {L"f12", true, true, static_cast<int32_t>(quorl::ui::ElementId::CloseWindow), 4},
        {L"f3", false, true, static_cast<int32_t>(quorl::ui::ElementId::CloseWindow), 4},
        {L"f3", true, false, static_cast<int32_t>(quorl::ui::ElementId::CloseWindow), 4},
    };
    for (const auto& row : rows) {
        // Declared inside the loop, so the variable is gone before the next row sets its own.
        ScopedVariable variable(L"QUORL_SHOT_MENU_HOVER", row.value);
        state_.testInstance = row.test_instance;
        state_.launch.shot = row.shot;
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
        EXPECT_EQ(vm.hover_element, row.element) << static_cast<const void*>(row.value);
        EXPECT_EQ(vm.hover_index, row.index) << static_cast<const void*>(row.value);
    }
    state_.testInstance = false;
    state_.launch.shot = false;
}

// The tabs come as a section of their own at the front of the sidebar, with locations that carry
// the tab's index and a last entry for a new tab. The setting is read at each build, so turning it
// off removes the section at once.
TEST_F(WindowViewModelBuilderTest, VerticalTabsListTheTabsInTheSidebar) {
    PaneWith(L"C:\\a", {});
    quorl::test::AddLayoutTab(state_, {L"C:\\b"});
    state_.settings.vertical_tabs = true;
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    ASSERT_FALSE(vm.sidebar_sections.empty());
    const quorl::ui::SidebarSection& tabs = vm.sidebar_sections.front();
    EXPECT_EQ(tabs.kind, 30);
    EXPECT_EQ(tabs.title, L"Tabs");
    ASSERT_EQ(tabs.entries.size(), 3u) << "two tabs and the new-tab item";
    EXPECT_EQ(tabs.entries[1].location, L"quorl:tab:1");
    EXPECT_EQ(tabs.entries[2].location, L"quorl:tab:new");
    EXPECT_EQ(tabs.entries[1].label, L"b");
    EXPECT_TRUE(tabs.entries[0].is_current);
    // The build also writes the setting into the renderer, so that drawing and record follow the
    // same layout.
    EXPECT_TRUE(state_.renderer.verticalTabs);
    state_.settings.vertical_tabs = false;
    const quorl::ui::WindowViewModel plain = quorl::BuildWindowViewModel(state_, false);
    EXPECT_EQ(plain.SidebarSectionIndex(30), -1);
    EXPECT_EQ(plain.sidebar_sections.size(), 8u) << "the eight place sections, each once";
}

// Besides returning the record, a build stores values in the state's renderer. The app names come
// from the file name without folder and extension, so "Editor.exe" becomes "Editor" and "viewer"
// stays as it is.
TEST_F(WindowViewModelBuilderTest, TheRendererReceivesTheToolbarAndHeaderValues) {
    quorl::app::Pane& pane = PaneWith(L"C:\\Work", {File(L"a", 1)});
    pane.group_mode = 3;
    state_.settings.toolbar_apps = {L"C:\\Tools\\Editor.exe", L"D:\\viewer"};
    state_.settings.toolbar_new_primary = 2;
    state_.settings.toolbar_last_new = 1;
    pane.SelectOnly(0);
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    ASSERT_EQ(vm.toolbar_apps.size(), 2u);
    EXPECT_EQ(vm.toolbar_apps[0].name, L"Editor");
    EXPECT_EQ(vm.toolbar_apps[1].name, L"viewer");
    // This is a reference, so every later check reads what the newest build wrote.
    const quorl::ui::MainRenderer& renderer = state_.renderer;
    EXPECT_EQ(renderer.toolbarItemCount, 2);
    EXPECT_EQ(renderer.newPrimaryMode, 2);
    EXPECT_TRUE(renderer.lastNewIsText);
    EXPECT_EQ(renderer.selectedCount, 1);
    EXPECT_EQ(renderer.groupMode, 3);
    EXPECT_EQ(renderer.wideSearchWidthDip, 0.0f);
    // The wide search field has three widths: 0 in a normal folder, 520 while a search is being
    // typed, and 360 when the pane shows search results and nothing is being typed.
    state_.omnibar.searching = true;
    // The pane still has group_mode 3. The list view changes what the renderer is told, not the
    // pane's own choice.
    pane.view_mode = quorl::ui::ViewMode::kList;
    const quorl::ui::WindowViewModel editing = quorl::BuildWindowViewModel(state_, false);
    EXPECT_TRUE(editing.omnibar_search_mode);
    EXPECT_EQ(renderer.wideSearchWidthDip, 520.0f);
    EXPECT_EQ(renderer.groupMode, -1) << "the list view shows no groups";
    state_.omnibar.searching = false;
    pane.path = L"quorl:search:report";
    quorl::BuildWindowViewModel(state_, false);
    EXPECT_EQ(renderer.wideSearchWidthDip, 360.0f);
}

// Holds every existence probe until it is released, and records what was probed.
struct ProbeGate {
    // Guards the other fields, which the probes write and the test reads from its own thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Set when a probe waited its full ten seconds. The probe then goes on, so a build that blocks
    // on it ends in a failed check and not in a hang.
    bool timed_out = false;
    std::vector<std::wstring> probed;
};

// The first build has to return while the probes are held, and reports nothing as missing. After
// they finish, a second build shows the answers. Network paths are left unprobed, since a server
// that does not answer could hold a probe for long, and so they are never reported missing.
TEST_F(WindowViewModelBuilderTest, TrayDestinationsAreProbedOffTheFrameAndNetworkOnesNever) {
    PaneWith(L"C:\\Work", {});
    auto gate = std::make_shared<ProbeGate>();
    // The function is kept by the shared part of the state and can outlive this test's locals, so
    // it holds the gate by shared pointer.
    state_.shared.trayDestinationProbe.SetExistsFunction([gate](const std::wstring& path) {
        std::unique_lock lock(gate->mutex);
        gate->probed.push_back(path);
        // The wait gives up the mutex, which lets another probe record its path and lets the test
        // open the gate.
        if (!gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; })) gate->timed_out = true;
        return path != L"C:\\Gone";
    });
    // Drive types are replaced so the result does not depend on the machine: Z: is a network drive
    // and every other letter is a fixed disk.
    const quorl::fs::DriveTypeQuery previous = quorl::fs::ReplaceDriveTypeQuery(
        [](wchar_t letter) { return letter == L'Z' ? static_cast<UINT>(DRIVE_REMOTE) : static_cast<UINT>(DRIVE_FIXED); });
    // The empty part between the two bars is skipped, which leaves five destinations: two local
    // ones and three network ones, written as a mapped drive, a UNC path and a prefixed UNC path.
    state_.settings.tray_dests = L"C:\\Gone||Z:\\Share|\\\\srv\\share|\\\\?\\UNC\\srv\\x|C:\\Here";

    // The build returns while both probes still wait at the gate: nothing is known yet.
    const quorl::ui::WindowViewModel first = quorl::BuildWindowViewModel(state_, false);
    ASSERT_EQ(first.tray.destinations.size(), 5u);
    for (const quorl::ui::TrayDestinationView& destination : first.tray.destinations) {
        EXPECT_FALSE(destination.missing) << destination.path;
    }
    EXPECT_EQ(first.tray.destinations[0].name, L"Gone");
    {
        // The flag changes under the mutex; otherwise a probe could test it, miss the notification
        // and sleep until its timeout.
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    // Both answers must be in before the second build, or C:\Gone could still count as unknown.
    ASSERT_TRUE(state_.shared.trayDestinationProbe.WaitIdle(10000));

    const quorl::ui::WindowViewModel second = quorl::BuildWindowViewModel(state_, false);
    // The replacement is process-wide, so the earlier query is put back as soon as the last build
    // is done.
    quorl::fs::ReplaceDriveTypeQuery(previous);
    const bool expected[] = {true, false, false, false, false};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(second.tray.destinations[i].missing, expected[i]) << i;
    std::lock_guard lock(gate->mutex);
    EXPECT_FALSE(gate->timed_out);
    std::vector<std::wstring> probed = gate->probed;
    // The order in which the probes run is not promised, so the paths are sorted before they are
    // compared.
    std::sort(probed.begin(), probed.end());
    EXPECT_EQ(probed, (std::vector<std::wstring>{L"C:\\Gone", L"C:\\Here"})) << "each local folder once, no network one";
}

TEST_F(WindowViewModelBuilderTest, TrayDestinationProbesNeverAskForADisk) {
    PaneWith(L"C:\\Work", {});
    // The counters are shared and atomic because the probe function may run on another thread and
    // is kept beyond this scope.
    auto loud = std::make_shared<std::atomic<int>>(0);
    auto probes = std::make_shared<std::atomic<int>>(0);
    state_.shared.trayDestinationProbe.SetExistsFunction([loud, probes](const std::wstring&) {
        // The error mode belongs to the thread, so it must be read inside the probe itself.
        // Without SEM_FAILCRITICALERRORS, Windows may show a box asking for a disk when a card
        // reader or disc drive is empty.
        if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) ++*loud;
        ++*probes;
        return true;
    });
    state_.settings.tray_dests = L"E:\\Card|F:\\Disc";
    quorl::BuildWindowViewModel(state_, false);
    ASSERT_TRUE(state_.shared.trayDestinationProbe.WaitIdle(10000));
    EXPECT_EQ(probes->load(), 2);
    EXPECT_EQ(loud->load(), 0) << "a destination was probed with critical-error boxes on";
}

// The stack lists the newest group first and keeps the item order within a group: gone.pdf, b.txt,
// c.txt, a.txt, Photos. A rotation of 1 starts at b.txt, and the limit of four cards leaves
// gone.pdf out.
TEST_F(WindowViewModelBuilderTest, TrayCardsAreTheStackFromTheFrontCard) {
    PaneWith(L"C:\\Work", {});
    const auto item = [](const wchar_t* path, bool exists, bool folder, uint64_t size) {
        quorl::app::TrayItem entry;
        entry.path = path;
        entry.exists = exists;
        entry.is_directory = folder;
        entry.size = size;
        return entry;
    };
    quorl::app::TrayGroup copied;
    copied.items = {item(L"\\\\?\\C:\\Work\\a.txt", true, false, 10), item(L"\\\\?\\C:\\Work\\Photos", true, true, 0)};
    quorl::app::TrayGroup moved;
    moved.move = true;
    moved.items = {item(L"\\\\?\\D:\\gone.pdf", false, false, 0), item(L"\\\\?\\D:\\b.txt", true, false, 20),
                   item(L"\\\\?\\D:\\c.txt", true, false, 30)};
    state_.tray.groups = {copied, moved};
    state_.tray_rotation = 1;

    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, false);
    const quorl::ui::TrayView& tray = vm.tray;
    // The newest group first, from the second card on, at most four cards.
    ASSERT_EQ(tray.cards.size(), 4u);
    EXPECT_EQ(tray.card_count, 4);
    // The item count covers the whole tray, including the missing file and the card beyond the
    // limit, so it is 5 where card_count is 4.
    EXPECT_EQ(tray.item_count, 5);
    const wchar_t* names[] = {L"b.txt", L"c.txt", L"a.txt", L"Photos"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tray.cards[i].name, names[i]) << i;
        EXPECT_FLOAT_EQ(tray.cards[i].depth, static_cast<float>(i)) << i;
        EXPECT_FALSE(tray.cards[i].leaving) << i;
    }
    EXPECT_EQ(tray.cards[0].path, L"D:\\b.txt");
    // The folder of a file at a drive's root keeps its backslash, D:\, while C:\Work has none at
    // the end.
    EXPECT_EQ(tray.cards[0].folder, L"D:\\");
    EXPECT_TRUE(tray.cards[0].move_group);
    // Group and item are positions in state_.tray.groups, not in the stack: the front card is item
    // 1 of group 1 although it is drawn first. They let a card be traced back to its entry.
    EXPECT_EQ(tray.cards[0].group, 1);
    EXPECT_EQ(tray.cards[0].item, 1);
    EXPECT_EQ(tray.cards[0].size, 20u);
    EXPECT_EQ(tray.cards[3].folder, L"C:\\Work");
    EXPECT_TRUE(tray.cards[3].is_folder);
    EXPECT_FALSE(tray.cards[3].move_group);

    state_.tray_rotation = 0;
    const quorl::ui::WindowViewModel front = quorl::BuildWindowViewModel(state_, false);
    ASSERT_FALSE(front.tray.cards.empty());
    // A missing file keeps its card and is only marked, so the item does not vanish from the tray
    // without notice.
    EXPECT_EQ(front.tray.cards[0].name, L"gone.pdf");
    EXPECT_TRUE(front.tray.cards[0].missing);

    state_.tray.Clear();
    const quorl::ui::WindowViewModel empty = quorl::BuildWindowViewModel(state_, false);
    EXPECT_TRUE(empty.tray.cards.empty());
    EXPECT_EQ(empty.tray.card_count, 0);
}

// Bars at the start or end, and two in a row, make empty parts. These are dropped, so "|a||b|"
// gives two destinations and an empty setting gives none.
TEST(SplitTrayDestinations, EmptyPartsAreLeftOut) {
    EXPECT_EQ(quorl::SplitTrayDestinations(L""), std::vector<std::wstring>{});
    EXPECT_EQ(quorl::SplitTrayDestinations(L"|a||b|"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(quorl::SplitTrayDestinations(L"C:\\x"), std::vector<std::wstring>{L"C:\\x"});
}

// "f" with one digit gives 99990 plus the digit, so f3 is 99993. A plain number is added to
// 100000, and reading stops at the first character that is not a digit, so "12,5" counts as 12. A
// text that starts with no number is refused.
TEST(ShotMenuHoverIndex, TheShortFormTakesOneDigitOnly) {
    const struct {
        const wchar_t* value;
        bool accepted;
        int32_t index;
    } rows[] = {
        {L"f0", true, 99990}, {L"f9", true, 99999}, {L"f10", false, 0}, {L"f", false, 0}, {L"fx", false, 0},
        {L"0", true, 100000}, {L"12", true, 100012}, {L"12,5", true, 100012}, {L"x1", false, 0}, {L"", false, 0},
    };
    for (const auto& row : rows) {
        int32_t index = 0;
        EXPECT_EQ(quorl::ShotMenuHoverIndex(row.value, &index), row.accepted) << static_cast<const void*>(row.value);
        // The index is compared for accepted values alone, so what a refused value leaves in it is
        // not fixed by this test.
        if (row.accepted) {
            EXPECT_EQ(index, row.index);
        }
    }
}

// 0x300000 bytes are 3 MiB and 0x800000 are 8 MiB, which is 37.5 percent and is shown as 37. With
// a total of 0, or with more done than the total (9 of 8), the percentage is unknown and the line
// gives just the amount done.
TEST(UpdateInstallStatus, PhasesGiveTheirLines) {
    quorl::test::UseTestStrings();
    const struct {
        int32_t phase;
        uint64_t done;
        uint64_t total;
        const wchar_t* text;
    } rows[] = {
        {0, 0, 0, L""},
        {1, 0, 0, L"Connecting to update server\u2026"},
        {2, 0x300000, 0x800000, L"Downloading update 37% \u00B7 3.0 / 8.0 MiB"},
        {2, 0x300000, 0, L"Downloading update \u00B7 3.0 MiB"},
        {2, 9, 8, L"Downloading update \u00B7 0.0 MiB"},
        {3, 0, 0, L"Verifying update\u2026"},
        {4, 0, 0, L"Starting installer\u2026"},
        {6, 0, 0, L"Starting installer\u2026"},
        {7, 0, 0, L"Updating; your workspace will reopen automatically\u2026"},
        {8, 0, 0, L""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(quorl::UpdateInstallStatusText({row.phase, row.done, row.total}), row.text) << row.phase;
    }
}

// The percentage is rounded down, so 2 of 3 gives 66 and 100 appears only when everything is done.
// The rows near UINT64_MAX catch a plain done * 100, which would overflow, and floating point,
// which would round 99 up to 100. A total of 0, or less than what is done, gives -1.
TEST(UpdateInstallStatus, ThePercentIsTheLargestReached) {
    const struct {
        uint64_t done;
        uint64_t total;
        int32_t percent;
    } rows[] = {
        {0, 100, 0},       {1, 100, 1},       {99, 100, 99}, {100, 100, 100}, {2, 3, 66}, {3, 3, 100},
        {0, 0, -1},        {5, 4, -1},        {UINT64_MAX - 1, UINT64_MAX, 99},
        {UINT64_MAX, UINT64_MAX, 100},
    };
    for (const auto& row : rows) EXPECT_EQ(quorl::UpdateInstallPercent(row.done, row.total), row.percent) << row.done;
}

// The install line has the lowest rank in the status bar. An install with no phase, a running file
// operation or a loading pane each leave the status as it was, and task_is_background marks the
// one case where the line is set.
TEST(UpdateInstallStatus, TheStatusBarShowsAnInstallOnlyWhileNothingElseRuns) {
    quorl::test::UseTestStrings();
    quorl::ui::StatusView status;
    quorl::ui::StatusView::ShowInstallStatus(status, {}, false);
    EXPECT_FALSE(status.task_is_background);
    quorl::ui::StatusView::ShowInstallStatus(status, {2, 0x300000, 0x800000}, true);
    EXPECT_FALSE(status.task_is_background) << "a file operation keeps its place";
    status.loading = true;
    quorl::ui::StatusView::ShowInstallStatus(status, {2, 0x300000, 0x800000}, false);
    EXPECT_FALSE(status.task_is_background) << "a loading pane keeps its place";
    status.loading = false;
    quorl::ui::StatusView::ShowInstallStatus(status, {2, 0x300000, 0x800000}, false);
    EXPECT_TRUE(status.task_is_background);
    // The progress uses the same whole percentage as the text, 37 and not 37.5, so the bar and the
    // words agree.
    EXPECT_EQ(status.task_progress, 37.0f);
    EXPECT_EQ(status.task_text, L"Downloading update 37% \u00B7 3.0 / 8.0 MiB");
}

// Every format of the frame record, in every language, leaves no place unfilled.
TEST(WindowFrameTexts, EveryFormatFillsAllItsPlaces) {
    const struct {
        int32_t id;
        std::vector<std::wstring> values;
    } formats[] = {
        {1065, {L"3", L"1", L"2"}}, {1937, {L"3"}}, {1246, {L"2", L"1"}}, {1247, {L"2"}}, {1248, {L"1"}},
        {1250, {L"5", L"6"}},       {1938, {L"7", L"9"}}, {1993, {L"37", L"3.0", L"8.0"}}, {1994, {L"3.0"}},
    };
    for (const wchar_t* language : {L"en-US", L"zh-CN", L"zh-TW"}) {
        quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), language);
        for (const auto& row : formats) {
            const std::wstring& format = quorl::ui::LocalizedString(row.id);
            ASSERT_FALSE(format.empty()) << row.id;
            std::wstring text;
            // The values are passed to FillText as a braced list, whose length is fixed when
            // compiled, so each number of values needs a call of its own.
            switch (row.values.size()) {
                case 1: text = quorl::FillText(format, {row.values[0]}, 256); break;
                case 2: text = quorl::FillText(format, {row.values[0], row.values[1]}, 256); break;
                default: text = quorl::FillText(format, {row.values[0], row.values[1], row.values[2]}, 256); break;
            }
            // A doubled percent sign in a format stands for one real sign. After filling, the text
            // must hold exactly that many; an extra one would be a place left unfilled. The search
            // moves on by two so that a pair is not counted twice.
            size_t percents = 0;
            for (size_t at = 0; (at = format.find(L"%%", at)) != std::wstring::npos; at += 2) ++percents;
            EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), L'%')), percents) << row.id;
            for (const std::wstring& value : row.values) EXPECT_NE(text.find(value), std::wstring::npos) << row.id;
        }
        // These texts take no values, so it is enough that each language has them.
        for (const int32_t id : {1249, 1271, 1992, 1995, 1996, 1997, 2084, 2518}) {
            EXPECT_FALSE(quorl::ui::LocalizedString(id).empty()) << id;
        }
    }
    // The loop leaves the last language loaded for the whole process, so the test strings are put
    // back for whatever test runs next.
    quorl::test::UseTestStrings();
}

// The compare card needs exactly two items and an opened view. Its files are real because their
// sizes are read from disk: "one" is 3 bytes, shown as "3 B".
TEST_F(WindowViewModelBuilderTest, TheTrayCompareCardIsFilledOnlyWhileOpen) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"a.txt"), "one"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"b.txt"), "two!"));
    PaneWith(dir.Path(), {});
    state_.tray.AddGroup({dir.Child(L"a.txt"), dir.Child(L"b.txt")}, false);

    quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state_, true);
    EXPECT_TRUE(vm.tray.compare_available);
    EXPECT_FALSE(vm.tray.compare_open);
    EXPECT_TRUE(vm.tray.compare.names[0].empty());
    // While the card is closed no metadata object is made, so a tray that is merely filled costs
    // no file reads for the compare.
    EXPECT_EQ(state_.tray_compare_metadata, nullptr);

    quorl::ToggleTrayCompareView(state_);
    vm = quorl::BuildWindowViewModel(state_, true);
    EXPECT_TRUE(vm.tray.compare_open);
    EXPECT_EQ(vm.tray.compare.names[0], L"a.txt");
    EXPECT_EQ(vm.tray.compare.names[1], L"b.txt");
    EXPECT_EQ(vm.tray.compare.sizes[0], L"3 B");
    EXPECT_NE(state_.tray_compare_metadata, nullptr);

    // A third item takes the compare away, although the card was left open.
    state_.tray.AddGroup({dir.Path()}, false);
    // The view was not toggled off, so the record must combine the open state with availability.
    // The names are empty again because each build returns a new record and nothing is carried
    // over from the one before.
    vm = quorl::BuildWindowViewModel(state_, true);
    EXPECT_FALSE(vm.tray.compare_available);
    EXPECT_FALSE(vm.tray.compare_open);
    EXPECT_TRUE(vm.tray.compare.names[0].empty());
}

}  // namespace
