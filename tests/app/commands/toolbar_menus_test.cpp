// The toolbar's optional command buttons, its More drop-down and the "Customize toolbar…" command
// over a shown main window: which buttons the pins give and when they can run, what the drop-down
// lists at full width, in the compact state and when pinned items have no room, what the customise
// command shows and applies, and what the New button makes. The popup menu's and the customise
// window's test hooks stand in for their windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/menu_commands.h"
#include "app/commands/toolbar_commands.h"
#include "app/commands/toolbar_menus.h"
#include "app/input/click_actions.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"
#include "ui/popups/toolbar_customize.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_result.h"

namespace quorl {
namespace {

// The tests share one shown window and its state, made once for the suite, and steer them through
// the settings, the selection and the window width. Presses go through HandleElementPress and menu
// commands through DispatchMenuCommand. The popup hook records the entries a menu would show and
// returns the id that counts as the user's choice, so results are read from those entries, the
// clipboard, the settings or the folder. SetUp puts the shared state back before each test. The
// item slots of the layout depend on counts held by the renderer, so a test builds the view model
// after changing pins and before asking for them.
constexpr int kToolbarWidth = 1100;
constexpr int kToolbarHeight = 680;

// Gives the top-level ids in menu order. Entries inside a submenu are not included, so a submenu
// counts as its one parent entry.
std::vector<uint32_t> ToolbarMenuIds(const std::vector<ui::FluentMenuItem>& entries) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& entry : entries) ids.push_back(entry.id);
    return ids;
}

// The static members live as long as the suite, and the plain ones belong to a single test.
// Whatever a test changes in state_ is still there for the next one unless SetUp resets it.
class ToolbarMenusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        // The tests count on exactly two files: Select all must select 2 rows, and selecting row 0
        // needs a row to be there.
        test::WriteBytes(folder_->Child(L"a.txt"), "a");
        test::WriteBytes(folder_->Child(L"b.txt"), "b");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kToolbarWidth, kToolbarHeight);
        // A window that could not be made leaves window_ null, which SetUp turns into a failure of
        // each test; the teardown accepts null as well.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
    }

    // The order matters. The hooks go first, then the window is destroyed and its messages are
    // pumped while the state it works on still exists. The COM apartment was made first and is
    // released last.
    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        ui::SetToolbarCustomizeHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        shown_ = 0;
        entries_.clear();
        answer_ = 0;
        // The hook captures this fixture object, so TearDown has to remove it before the object is
        // freed. An answer_ of 0 stands for a menu closed without a choice; a test that wants an
        // entry run sets its id before the press.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                entries_ = entries;
                return answer_;
            });
        Resize(kToolbarWidth);
        state_->settings.toolbar_pins = 0;
        state_->settings.toolbar_new_primary = 0;
        state_->settings.toolbar_last_new = 0;
        state_->settings.toolbar_apps.clear();
        state_->detailsPanel = false;
        while (state_->tabs.tabs.size() > 1) CloseTab(*state_, state_->tabs.tabs.size() - 1);
        NavigateTo(*state_, folder_->Path());
        // The listing arrives through messages, so they are pumped until it is there. Comparing
        // listing_path with path rejects a listing left from the folder the previous test was in,
        // such as the recycle location.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                const app::Tab& pane = *state_->activePane;
                return !pane.loading && pane.listing && pane.listing_path == pane.path;
            },
            5000));
        // Done after the listing has arrived, so each test starts with the rows loaded and none
        // selected.
        state_->activePane->ClearSelection();
    }

    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        // The customise test installs a hook that refers to its own local variables, which are
        // gone once the test body returns.
        ui::SetToolbarCustomizeHookForTesting({});
    }

    // The height stays the same and SWP_NOMOVE makes the two zeros for the position count for
    // nothing. Messages are pumped so that what the size change posted is handled before a test
    // asks for the layout.
    static void Resize(int width) {
        SetWindowPos(window_, nullptr, 0, 0, width, kToolbarHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        test::PumpWindowMessages();
    }

    // The toolbar as the More drop-down lays it out for the window now.
    static ui::ToolbarLayout Layout() {
        ui::MainRenderer& renderer = state_->renderer;
        // Taken from the compositor and not from the number given to Resize, which is the width of
        // the whole window.
        const float width = static_cast<float>(state_->compositor.width);
        ui::ToolbarLayout layout;
        renderer.LayoutToolbar(layout, width, renderer.NewButtonWidth(false), 0.0f);
        return layout;
    }

    // An element without room has a rectangle of no width, so right equal to left means it is not
    // drawn.
    static bool Shown(const D2D1_RECT_F& rect) { return rect.right > rect.left; }

    // Opens the drop-down through a press on the More element, as the window's click handler runs it.
    void PressMore() {
        BuildWindowViewModel(*state_, false);
        ui::HitResult hit;
        hit.element = ui::ElementId::ToolbarMore;
        // The popup hook answers during this call, so shown_ and entries_ are up to date on return
        // and a chosen command has been started.
        EXPECT_TRUE(HandleElementPress(*state_, window_, BuildWindowViewModel(*state_, false), hit, 10, 10));
    }

    // A clipboard that cannot be opened and one without text both give an empty string.
    static std::wstring ClipboardText() {
        std::wstring text;
        if (!OpenClipboard(window_)) return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                // The text is copied while the memory is locked. The handle belongs to the
                // clipboard, so it is unlocked but not freed.
                text = chars;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    int shown_ = 0;
    std::vector<ui::FluentMenuItem> entries_;
    uint32_t answer_ = 0;
};

TEST_F(ToolbarMenusTest, EachPinGivesItsButtonInTableOrderWithItsTooltipAndWhenItCanRun) {
    // bit is the position in toolbar_pins and id the command the button runs; the two follow
    // different orders, as bits 0 to 4 give 12, 9, 8, 7 and 10. Undo is expected to match CanUndo,
    // because nothing here fixes the undo history.
    const struct {
        uint32_t bit;
        int32_t id;
        const wchar_t* glyph;
        const wchar_t* label;
        const wchar_t* tooltip;
        bool enabled_without_selection;
        bool enabled_with_selection;
    } rows[] = {
        {0, 12, L"\uE8A5", L"New text document", L"New text document", true, true},
        {1, 9, L"\uE71B", L"Copy path", L"Copy path (Ctrl+Shift+C)", true, true},
        {2, 8, L"\uE756", L"Open in terminal", L"Open in terminal", true, true},
        {3, 7, L"\uE946", L"Properties", L"Properties (Alt+Enter)", false, true},
        {4, 10, L"\uE7A7", L"Undo", L"Undo (Ctrl+Z)", state_->ops.CanUndo(), state_->ops.CanUndo()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        // One bit at a time, so just one button comes back: bit 3 gives the value 8 and Properties
        // alone.
        state_->settings.toolbar_pins = 1u << row.bit;
        // The previous row of the table left row 0 selected.
        state_->activePane->ClearSelection();
        std::vector<ui::CommandEntry> buttons = ToolbarOptionalButtons(*state_);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].command_id, row.id);
        EXPECT_EQ(buttons[0].glyph, row.glyph);
        EXPECT_EQ(buttons[0].label, row.label);
        EXPECT_EQ(buttons[0].tooltip, row.tooltip);
        EXPECT_EQ(buttons[0].enabled, row.enabled_without_selection);
        state_->activePane->SetSelectedRows({0});
        // The buttons are asked for again because the earlier list keeps the enabled values from
        // before the selection.
        buttons = ToolbarOptionalButtons(*state_);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].enabled, row.enabled_with_selection);
    }

    // 0x1F sets all five bits, so the ids must come in bit order.
    state_->settings.toolbar_pins = 0x1F;
    std::vector<int32_t> ids;
    for (const ui::CommandEntry& button : ToolbarOptionalButtons(*state_)) ids.push_back(button.command_id);
    EXPECT_EQ(ids, (std::vector<int32_t>{12, 9, 8, 7, 10}));

    // A virtual location makes nothing new and has no folder for a terminal.
    NavigateTo(*state_, L"quorl:recycle");
    state_->activePane->ClearSelection();
    for (const ui::CommandEntry& button : ToolbarOptionalButtons(*state_)) {
        // Properties is off here because nothing is selected. Copy path and Undo are left
        // unchecked for this location.
        if (button.command_id == 12 || button.command_id == 8 || button.command_id == 7) {
            EXPECT_FALSE(button.enabled) << button.command_id;
        }
    }

    state_->settings.toolbar_pins = 0;
    EXPECT_TRUE(ToolbarOptionalButtons(*state_).empty());
    state_->settings.toolbar_pins = 0x1F;
    app::Tab* active = state_->activePane;
    // All five pins are set at this point, so an empty result can come only from the missing pane.
    // The pointer is put back afterwards because the next SetUp uses it.
    state_->activePane = nullptr;
    EXPECT_TRUE(ToolbarOptionalButtons(*state_).empty()) << "no active pane";
    state_->activePane = active;
}

TEST_F(ToolbarMenusTest, APinnedButtonIsDrawnFirstAmongTheItemsAndItsPressRunsItsCommandWhenEnabled) {
    // Bits 1 and 3 give Copy path at index 0 and Properties at index 1; the indexes in the presses
    // below refer to this order.
    state_->settings.toolbar_pins = (1u << 1) | (1u << 3);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ASSERT_EQ(vm.toolbar_commands.size(), 2u);
    EXPECT_TRUE(Shown(Layout()[ui::ToolbarLayout::kFirstItem])) << "the first pinned button has room";

    // Properties (index 1) has nothing selected: the press does nothing. Copy path (index 0) copies
    // the folder.
    ASSERT_TRUE(OpenClipboard(window_));
    // Emptied first, so text left by another test or program cannot be taken for the result of a
    // press.
    EmptyClipboard();
    CloseClipboard();
    ui::HitResult hit;
    hit.element = ui::ElementId::ToolbarAppButton;
    hit.index = 1;
    // A press on a disabled button still reports that it was handled; the clipboard shows that
    // nothing ran.
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    EXPECT_TRUE(ClipboardText().empty());
    hit.index = 0;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    // The pane's path may carry the long-path prefix, which the copied text must not have.
    EXPECT_EQ(ClipboardText(), StripLongPathPrefix(state_->activePane->path));
}

TEST_F(ToolbarMenusTest, WithAllElementsVisibleTheMoreMenuStartsWithSelectAll) {
    // Guards the width: in a toolbar too narrow for these buttons the menu would begin with the
    // file entries instead.
    ASSERT_TRUE(Shown(Layout()[ui::ToolbarLayout::kCut])) << "the file-action buttons are drawn";
    PressMore();
    ASSERT_EQ(shown_, 1);
    ASSERT_EQ(ToolbarMenuIds(entries_), (std::vector<uint32_t>{16, 8, 7, 197, 182}));
    EXPECT_EQ(entries_[0].label, L"Select all");
    EXPECT_EQ(entries_[0].detail, L"Ctrl+A");
    EXPECT_TRUE(entries_[0].enabled) << "the folder lists two rows";
    EXPECT_TRUE(entries_[1].enabled) << "the folder is a terminal's folder";
    EXPECT_FALSE(entries_[2].enabled) << "Properties needs a selection";
    EXPECT_TRUE(entries_[2].separatorAfter);
    EXPECT_EQ(entries_[3].label, L"Customize toolbar\u2026");
    EXPECT_EQ(entries_[3].icon, L"\uE9E9");
    EXPECT_EQ(entries_[3].enabled, MenuCommandAvailable(197));
    // The chosen entry runs: Select all selects both rows.
    answer_ = 16;
    PressMore();
    EXPECT_EQ(state_->activePane->SelectedCount(), 2);
}

TEST_F(ToolbarMenusTest, TheCompactStateAddsTheFileEntriesAndTheViewEntries) {
    // Narrow enough for the file-action buttons to be left out, which the next check confirms
    // before the menu is judged.
    Resize(560);
    ASSERT_FALSE(Shown(Layout()[ui::ToolbarLayout::kCut])) << "the file-action buttons are not drawn";
    state_->activePane->SetSelectedRows({0});
    state_->detailsPanel = true;
    PressMore();
    ASSERT_EQ(shown_, 1);
    // Five file entries come first, then the split layout submenu with id 0, the details pane and
    // the column view, and then the same five entries as at full width.
    ASSERT_EQ(ToolbarMenuIds(entries_), (std::vector<uint32_t>{2, 3, 4, 6, 5, 0, 101, 181, 16, 8, 7, 197, 182}));
    const struct {
        size_t at;
        const wchar_t* label;
        const wchar_t* keys;
        // Cut, Copy and Delete are compared with CommandAvailable, while Rename is simply expected
        // to be on with one row selected.
        bool enabled;
    } files[] = {{0, L"Cut", L"Ctrl+X", CommandAvailable(CommandKind::Cut)},
                 {1, L"Copy", L"Ctrl+C", CommandAvailable(CommandKind::Copy)},
                 {3, L"Rename", L"F2", true},
                 {4, L"Delete", L"Delete", CommandAvailable(CommandKind::Delete)}};
    for (const auto& file : files) {
        EXPECT_EQ(entries_[file.at].label, file.label);
        EXPECT_EQ(entries_[file.at].detail, file.keys);
        EXPECT_EQ(entries_[file.at].enabled, file.enabled) << file.label;
    }
    EXPECT_TRUE(entries_[4].separatorAfter);
    EXPECT_EQ(entries_[5].label, L"Split layout");
    ASSERT_GE(entries_[5].submenu.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(entries_[5].submenu[i].dot) << "no layout is marked";
    EXPECT_TRUE(entries_[6].isChecked) << "the details pane is shown";
    EXPECT_FALSE(entries_[7].isChecked) << "no column view";
    EXPECT_TRUE(entries_[7].separatorAfter);
    EXPECT_TRUE(entries_[10].enabled) << "Properties with a selection";
}

TEST_F(ToolbarMenusTest, ANarrowWindowMovesPinnedButtonsIntoMore) {
    state_->settings.toolbar_pins = (1u << 1) | (1u << 3);
    PressMore();
    ASSERT_EQ(shown_, 1);
    EXPECT_EQ(ToolbarMenuIds(entries_), (std::vector<uint32_t>{16, 8, 7, 197, 182})) << "both have room";

    Resize(560);
    // Brings the renderer's item counts in line with the two pins at the new width before the
    // layout is asked for.
    BuildWindowViewModel(*state_, false);
    ASSERT_FALSE(Shown(Layout()[ui::ToolbarLayout::kFirstItem])) << "the narrow toolbar has no room for them";
    PressMore();
    ASSERT_EQ(shown_, 2);
    const std::vector<uint32_t> ids = ToolbarMenuIds(entries_);
    ASSERT_GE(ids.size(), 7u);
    // Positions 0 to 4 hold the file entries, so the two pins that found no room are at 5 and 6:
    // Copy path (9), then Properties (7).
    EXPECT_EQ(std::vector<uint32_t>(ids.begin() + 5, ids.begin() + 7), (std::vector<uint32_t>{9, 7}))
        << "after the file entries, in pin order";
    EXPECT_EQ(entries_[5].label, L"Copy path");
    EXPECT_EQ(entries_[5].detail, L"Ctrl+Shift+C");
    EXPECT_EQ(entries_[5].icon, L"\uE71B");
    EXPECT_TRUE(entries_[6].separatorAfter) << "the separator follows the last item without room";

    // Choosing one runs its command.
    ASSERT_TRUE(OpenClipboard(window_));
    EmptyClipboard();
    CloseClipboard();
    answer_ = 9;
    PressMore();
    EXPECT_EQ(ClipboardText(), StripLongPathPrefix(state_->activePane->path));
}

TEST_F(ToolbarMenusTest, AnItemBeyondTheThirteenthNeverGetsRoomAndShowsInMore) {
    state_->settings.toolbar_pins = 0x1F;
    const std::vector<ui::CommandEntry> optional = ToolbarOptionalButtons(*state_);
    std::vector<ui::ToolbarAppButton> apps;
    // Five pins and nine apps make 14 items, at indexes 0 to 13. The last one is the ninth app,
    // "App 8".
    for (int i = 0; i < 9; ++i) apps.push_back(ui::ToolbarAppButton{L"App " + std::to_wstring(i), L"C:\\app.exe", nullptr, 0});
    ui::MainRenderer& renderer = state_->renderer;
    // The counts are written by hand because the apps exist only in this test and not in the
    // settings. They must match the two lists handed to ToolbarActionsMenuItems.
    renderer.toolbarItemCount = static_cast<int32_t>(optional.size() + apps.size());
    renderer.pinnedCommandCount = static_cast<int32_t>(optional.size());
    ui::ToolbarLayout layout;
    // At 4000 wide the width is no obstacle, so the 14th item is left out by the limit on item
    // slots.
    renderer.LayoutToolbar(layout, 4000.0f, renderer.NewButtonWidth(false), 0.0f);
    ASSERT_TRUE(Shown(layout[ui::ToolbarLayout::kFirstItem + 12])) << "a toolbar this wide has room for 13";
    const std::vector<ui::FluentMenuItem> entries = ToolbarActionsMenuItems(*state_, layout, optional, apps);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].id, 5108u) << "the 14th item, the ninth app";
    EXPECT_EQ(entries[0].label, L"App 8");
    EXPECT_TRUE(entries[0].separatorAfter);
    EXPECT_EQ(ToolbarMenuIds(entries), (std::vector<uint32_t>{5108, 16, 8, 7, 197, 182}));
    // The renderer is shared by the suite, so it is set up again from the real settings after the
    // counts made up above.
    BuildWindowViewModel(*state_, false);
}

TEST_F(ToolbarMenusTest, CustomizeShowsTheChoicesAndPinsAndAppliesThemOnDone) {
    ASSERT_TRUE(MenuCommandAvailable(197));
    state_->settings.toolbar_pins = 1u << 2;
    state_->settings.toolbar_new_primary = 1;
    int asked = 0;
    ui::ToolbarCustomizeSpec seen;
    bool done = true;
    ui::SetToolbarCustomizeHookForTesting([&](ui::ToolbarCustomizeSpec& spec) {
        ++asked;
        // Copied before the rows are changed, so the checks below see what was offered and not
        // what the hook chose.
        seen = spec;
        for (size_t i = 0; i < spec.first_rows.size(); ++i) spec.first_rows[i].checked = i == 2;
        // Begins at 1 to leave the locked "New folder" row alone. Row i stands for pin bit i - 1,
        // so rows 2 and 5 become bits 1 and 4, a value of 18.
        for (size_t i = 1; i < spec.second_rows.size(); ++i) spec.second_rows[i].checked = i == 2 || i == 5;
        // done is captured by reference, so setting it to false later turns the same hook into a
        // Cancel.
        return done;
    });
    DispatchMenuCommand(*state_, 197);
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(seen.title, L"Customize toolbar");
    EXPECT_EQ(seen.first_heading, L"Main action of the New button");
    EXPECT_EQ(seen.second_heading, L"Pin to toolbar");
    EXPECT_EQ(seen.primary_text, L"Done");
    EXPECT_EQ(seen.secondary_text, L"Cancel");
    ASSERT_EQ(seen.first_rows.size(), 3u);
    EXPECT_EQ(seen.first_rows[0].label, L"New folder (recommended)");
    EXPECT_EQ(seen.first_rows[0].detail, L"Ctrl+Shift+N");
    EXPECT_EQ(seen.first_rows[2].label, L"Only open the menu (classic)");
    EXPECT_EQ(std::vector<bool>({seen.first_rows[0].checked, seen.first_rows[1].checked, seen.first_rows[2].checked}),
              (std::vector<bool>{false, true, false}))
        << "the current action is chosen";
    ASSERT_EQ(seen.second_rows.size(), 6u);
    EXPECT_EQ(seen.second_rows[0].label, L"New folder");
    EXPECT_EQ(seen.second_rows[0].badge, L"Always shown");
    EXPECT_TRUE(seen.second_rows[0].locked);
    EXPECT_TRUE(seen.second_rows[0].checked);
    const wchar_t* labels[] = {L"New text document", L"Copy path", L"Open in terminal", L"Properties", L"Undo"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen.second_rows[i + 1].label, labels[i]);
        // Pin bit 2 was set before the command ran, so only "Open in terminal" may be ticked.
        EXPECT_EQ(seen.second_rows[i + 1].checked, i == 2) << labels[i];
        EXPECT_FALSE(seen.second_rows[i + 1].locked);
    }
    EXPECT_EQ(seen.second_rows[2].detail, L"Ctrl+Shift+C");
    EXPECT_EQ(state_->settings.toolbar_new_primary, 2);
    EXPECT_EQ(state_->settings.toolbar_pins, (1u << 1) | (1u << 4));

    // Cancel changes nothing.
    done = false;
    // A value the hook never ticks: had the cancelled choices been applied, the pins would read 18
    // and not 1.
    state_->settings.toolbar_pins = 1u;
    DispatchMenuCommand(*state_, 197);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(state_->settings.toolbar_new_primary, 2);
    EXPECT_EQ(state_->settings.toolbar_pins, 1u);
}

TEST_F(ToolbarMenusTest, TheNewButtonMakesWhatItsSettingChooses) {
    const struct {
        int32_t primary;
        int32_t last;
        bool folder;
    } rows[] = {{0, 0, true}, {0, 1, true}, {1, 0, true}, {1, 1, false}, {2, 1, true}, {2, 0, true}};
    for (const auto& row : rows) {
        state_->settings.toolbar_new_primary = row.primary;
        state_->settings.toolbar_last_new = row.last;
        EXPECT_EQ(NewButtonMakesFolder(*state_), row.folder) << row.primary << " " << row.last;
    }
    // Only opening the menu: the button is the menu's, and available as that menu is.
    state_->settings.toolbar_new_primary = 2;
    EXPECT_EQ(BuildWindowViewModel(*state_, false).new_item_available, CommandAvailable(CommandKind::NewMenu));
    state_->settings.toolbar_new_primary = 0;
    EXPECT_EQ(BuildWindowViewModel(*state_, false).new_item_available, CommandAvailable(CommandKind::NewFolder));
}

// Last in the suite: it adds items to the folder the other tests list.
TEST_F(ToolbarMenusTest, ThePressOnTheNewButtonMakesAFolderOrTheTypeMadeLast) {
    // The view model is built inside the call, so each press sees the settings as they are at that
    // moment. The members used are static and need no capture.
    const auto press_new = [] {
        ui::HitResult hit;
        hit.element = ui::ElementId::NewItem;
        EXPECT_TRUE(HandleElementPress(*state_, window_, BuildWindowViewModel(*state_, false), hit, 10, 10));
    };
    const auto exists = [](const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    const std::wstring folder = folder_->Child(L"New folder");
    const std::wstring document = folder_->Child(L"New text document.txt");

    // The type made last, a text document, once the setting asks for it.
    state_->settings.toolbar_new_primary = 1;
    state_->settings.toolbar_last_new = 1;
    press_new();
    // The item may appear after the press has returned, so messages are pumped until it does, for
    // 10 seconds at most.
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return exists(document); }, 10000));
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(state_->settings.toolbar_last_new, 1);

    // A folder by default; making it is remembered as the type made last.
    state_->settings.toolbar_new_primary = 0;
    press_new();
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return exists(folder); }, 10000));
    // The value was 1 before this press, so 0 shows that making the folder changed it.
    EXPECT_EQ(state_->settings.toolbar_last_new, 0);
    DeleteFileW(document.c_str());
    // RemoveDirectoryW removes only an empty folder, which the new one is.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace quorl
