// The right button and the press actions over a shown main window: which shell verbs a right
// press asks for, which menu the release opens with which entries and what a chosen entry runs;
// the presses on breadcrumbs, column headers, tab close buttons and accent swatches. The popup
// menu's test hook stands in for its window: it sees the entries and answers with a choice.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/toolbar_commands.h"
#include "app/window/app_state.h"
#include "app/places/window_ops/sidebar_menus.h"
#include "app/input/click_actions.h"
#include "app/window/main_window.h"
#include "app/commands/command_availability.h"
#include "app/commands/context_menus.h"
#include "app/commands/menu_commands.h"
#include "app/commands/own_menu_config.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/input/pane_hover.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/places/places_catalog.h"
#include "app/packs/settings_controller.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "tests/support/render_harness.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/graphics/accent_motion.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/popups/fluent_menu.h"
#include "ui/popups/shortcut_help.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_test/window_hit_test.h"

namespace quorl {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 680;

// What the menu would have shown, and the id the test answers with.
struct MenuRecord {
    // Counts the menus since the test's SetUp, not since the last click, so a test that opens
    // several expects 1, 2, 3 in turn. The entries and the selection are those of the latest menu.
    int shown = 0;
    std::vector<ui::FluentMenuItem> entries;
    // Selected rows of the active pane when the menu opened.
    std::vector<int32_t> selectionAtOpen;
};

// Looks at an entry's own id, then at its submenu, then at the buttons it carries. Buttons inside
// submenus are found too, since the submenu is searched by the same function. Button ids are
// signed, hence the cast.
bool HasId(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.id == id || HasId(entry.submenu, id)) return true;
        for (const ui::FluentMenuButton& button : entry.buttons) {
            if (button.id == static_cast<int32_t>(id)) return true;
        }
    }
    return false;
}

// One window, one state and one test folder serve the whole suite, while SetUp brings tabs,
// selection and menu record back to a known start. Flags, settings, places and tray are not reset
// there, so a test that changes them in a way that matters to others puts them back itself.
class ClickMenuTest : public ::testing::Test {
protected:
    // COM is set up before the window and the folder is filled before it is shown. With the
    // subfolder docs and six text files the folder gives the seven rows SetUp waits for. If the
    // window cannot be made the function stops early, and the first assertion in SetUp reports it.
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        CreateDirectoryW(folder_->Child(L"docs").c_str(), nullptr);
        for (int i = 1; i <= 6; ++i) test::WriteBytes(folder_->Child(L"file" + std::to_wstring(i) + L".txt"), "x");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kWidth, kHeight);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        state_->settings.save_blocked = true;
    }

    // Takes things down in the reverse order. The hook goes first, then the window is destroyed
    // and its last messages are handled while the state they may use still exists. State, folder
    // and COM follow after that.
    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // The window is created at 20, 20, so the screen point 2, 2 lies outside it and the real
        // mouse pointer does not hover over an element during the test.
        SetCursorPos(2, 2);
        record_ = MenuRecord{};
        answer_ = 0;
        // Takes the place of the popup. The lambda reads answer_ when the menu opens, so a test
        // may set its choice at any moment before that, even between press and release. An answer
        // of 0 stands for a dismissed menu. It captures the fixture object, which is why TearDown
        // removes it again.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++record_.shown;
                record_.entries = entries;
                record_.selectionAtOpen = state_->activePane != nullptr ? Selected() : std::vector<int32_t>{};
                return answer_;
            });
        // One tab at the test folder.
        while (state_->tabs.tabs.size() > 1) CloseTab(*state_, state_->tabs.tabs.size() - 1);
        Open(folder_->Path());
        ASSERT_EQ(Pane().RowCountClamped(), 7);
        Pane().ClearSelection();
        // Drops a shell query that the test before may have left pending, so that queryPending
        // says something about this test's own press.
        state_->shellMenu.End();
    }

    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        // Some tests press without sending the release, which can leave the mouse captured by the
        // window. Letting it go here keeps the next test's input from being taken as a drag.
        if (GetCapture() == window_) ReleaseCapture();
    }

    static app::Tab& Pane() { return *state_->activePane; }

    static bool WaitFor(const std::function<bool()>& done) { return test::PumpMessagesUntil(done, 5000); }

    static void Open(const std::wstring& path) {
        // The listing arrives later, so the helper pumps messages until the pane has stopped
        // loading and its listing belongs to the present path. Without the comparison of the paths
        // a listing left from the former folder could be taken for the new one. A failed wait ends
        // only this helper, not the calling test.
        NavigateTo(*state_, path);
        ASSERT_TRUE(WaitFor([] {
            const app::Tab& pane = Pane();
            return !pane.loading && pane.listing && pane.listing_path == pane.path;
        })) << "the listing arrives";
    }

    static void Send(UINT message, POINT p, WPARAM flags = 0) {
        // SendMessageW returns after the window procedure has run, so a test may check the state
        // right after the call. A press carries its button's flag and a release carries none, as
        // real mouse input does.
        SendMessageW(window_, message, flags, MAKELPARAM(p.x, p.y));
    }
    static void RightClick(POINT p) {
        Send(WM_RBUTTONDOWN, p, MK_RBUTTON);
        Send(WM_RBUTTONUP, p);
    }
    static void LeftClick(POINT p) {
        Send(WM_LBUTTONDOWN, p, MK_LBUTTON);
        Send(WM_LBUTTONUP, p);
    }

    // Builds the same row presentation the pane is drawn from. Tests speak of positions on screen,
    // while selection and caret use source indexes, and this view translates between the two.
    static ui::PaneView View() {
        ui::PaneView view;
        BuildRowPresentation(view, &Pane(), &state_->places);
        return view;
    }
    static int32_t RowAt(int32_t position) { return ui::PaneViewSourceIndex(View(), position); }
    // Gives a point 40 pixels into the row at half its height. The view is built anew for each
    // call, so the point follows the present sorting, view mode and scroll position.
    static POINT RowPoint(int32_t position) {
        const D2D1_RECT_F r = state_->renderer.PaneItemRect(View(), ActivePaneRect(*state_), position);
        return POINT{static_cast<LONG>(r.left + 40), static_cast<LONG>((r.top + r.bottom) / 2)};
    }
    // Stands 20 pixels above the bottom of the list. It is free only while the rows leave room
    // below them, which the seven rows of the test folder do in the test window.
    static POINT EmptyPoint() {
        const D2D1_RECT_F list = ActivePaneListRect(*state_);
        return POINT{static_cast<LONG>(list.left + 200), static_cast<LONG>(list.bottom - 20)};
    }
    static std::vector<int32_t> Selected() {
        // Sorted so that results can be compared with Rows, which sorts too. Neither keeps the
        // order in which the rows were selected.
        std::vector<int32_t> rows = Pane().SelectedRows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void SelectPositions(const std::vector<int32_t>& positions) {
        Pane().ClearSelection();
        for (const int32_t position : positions) Pane().ToggleSelected(RowAt(position));
    }
    static std::vector<int32_t> Rows(const std::vector<int32_t>& positions) {
        std::vector<int32_t> rows;
        for (const int32_t position : positions) rows.push_back(RowAt(position));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A path in its plain form without a trailing separator, letters folded, for comparisons.
    static std::wstring Plain(std::wstring path) {
        path = StripLongPathPrefix(path);
        while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
        for (wchar_t& c : path) c = static_cast<wchar_t>(towlower(c));
        return path;
    }

    // The window's hit test as a click would meet it now. The view model is built once for a whole
    // scan, as HitTestClientPoint would build it for each point: nothing changes while a scan runs.
    struct HitScan {
        ui::WindowViewModel vm;
        D2D1_RECT_F client{};
        ui::HitResult At(int x, int y) const {
            return ui::HitTestWindow(state_->renderer, vm, client, static_cast<float>(x), static_cast<float>(y));
        }
    };
    static HitScan StartHitScan() {
        RECT client{};
        GetClientRect(window_, &client);
        return HitScan{BuildWindowViewModel(*state_, false),
                       D2D1_RECT_F{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)}};
    }

    // The first client point whose hit satisfies `match`, scanning the window in steps.
    static std::optional<POINT> FindHit(const std::function<bool(const ui::HitResult&)>& match, int step = 3) {
        // Scans line by line from the top left, so of several matches the topmost wins and on one
        // line the leftmost. An element narrower than the step can be missed, which is why the
        // search for a tab's close button uses a step of 2 and the one for larger targets 4 or 8.
        const HitScan scan = StartHitScan();
        for (int y = 0; y < static_cast<int>(scan.client.bottom); y += step) {
            for (int x = 0; x < static_cast<int>(scan.client.right); x += step) {
                if (match(scan.At(x, y))) return POINT{x, y};
            }
        }
        return std::nullopt;
    }

    // The same within the top 160 pixels of the active pane, where its header and strips lie.
    static std::optional<POINT> FindHitInPaneTop(const std::function<bool(const ui::HitResult&)>& match) {
        // The limit of 160 pixels and the coarser steps of 8 by 5 keep the scan short. An element
        // of the pane below that strip is not found here and gives an empty result.
        const HitScan scan = StartHitScan();
        const D2D1_RECT_F pane = ActivePaneRect(*state_);
        for (int y = static_cast<int>(pane.top); y < static_cast<int>(pane.top) + 160; y += 5) {
            for (int x = static_cast<int>(pane.left); x < static_cast<int>(pane.right); x += 8) {
                if (match(scan.At(x, y))) return POINT{x, y};
            }
        }
        return std::nullopt;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    MenuRecord record_;
    uint32_t answer_ = 0;
};

TEST_F(ClickMenuTest, ARightPressOnAnUnselectedRowAsksForThatRowAloneAndTheReleaseSelectsOnlyIt) {
    // The selection leaves out position 5, the row that is pressed afterwards. Press and release
    // are sent apart, because the shell query exists only between them.
    SelectPositions({2, 3, 4});
    const POINT p = RowPoint(5);
    ASSERT_EQ(HitTestClientPoint(*state_, p.x, p.y).index, RowAt(5));
    Send(WM_RBUTTONDOWN, p, MK_RBUTTON);
    const app::ShellMenuSession& session = state_->shellMenu;
    EXPECT_TRUE(session.queryPending);
    // The query gets the row's path without the long-path prefix. It holds that one path although
    // three other rows are still selected at this moment.
    EXPECT_EQ(session.queryPaths, std::vector<std::wstring>{StripLongPathPrefix(TabRowPath(Pane(), RowAt(5)))});
    EXPECT_FALSE(session.queryBackground);
    EXPECT_EQ(session.queryKey, L".txt");
    EXPECT_EQ(Selected(), Rows({2, 3, 4})) << "the press changes no selection";
    EXPECT_EQ(GetCapture(), nullptr) << "the right button holds no capture";

    Send(WM_RBUTTONUP, p);
    EXPECT_EQ(record_.shown, 1);
    EXPECT_EQ(record_.selectionAtOpen, Rows({5})) << "the row is the only selection when its menu opens";
    EXPECT_TRUE(HasId(record_.entries, 1)) << "Open";
    EXPECT_TRUE(HasId(record_.entries, 9)) << "Copy path";
    EXPECT_FALSE(HasId(record_.entries, 11)) << "no New folder in an item menu";
    EXPECT_FALSE(state_->shellMenu.queryPending) << "the menu consumed the query";
    EXPECT_EQ(Selected(), Rows({5}));
}

TEST_F(ClickMenuTest, ARightPressOnASelectedRowAsksForTheWholeSelection) {
    SelectPositions({2, 3, 4});
    const POINT p = RowPoint(3);
    Send(WM_RBUTTONDOWN, p, MK_RBUTTON);
    // Taken from the pane after the press, which must not have changed the selection. The three
    // paths are compared in the order SelectedPaths gives them, each in its plain form.
    std::vector<std::wstring> expected = SelectedPaths(Pane());
    EXPECT_EQ(expected.size(), 3u);
    for (std::wstring& path : expected) path = StripLongPathPrefix(path);
    EXPECT_EQ(state_->shellMenu.queryPaths, expected);
    EXPECT_EQ(state_->shellMenu.queryKey, L".txt");
    Send(WM_RBUTTONUP, p);
    EXPECT_EQ(record_.shown, 1);
    EXPECT_EQ(record_.selectionAtOpen, Rows({2, 3, 4}));
    EXPECT_EQ(Pane().caret, RowAt(3)) << "the pressed row becomes the caret";
}

TEST_F(ClickMenuTest, TheFolderRowsOfASelectionHaveTheFolderKey) {
    // "docs" sorts first; with a file beside it the rows share no key.
    const int32_t docs = RowAt(0);
    ASSERT_TRUE(Pane().EntryAt(static_cast<uint64_t>(docs)).is_directory);
    // The key names what the rows have in common: one folder gives :folder and two text files give
    // .txt. A folder with a file gives the empty key, and so does a list in which one index has no
    // row.
    EXPECT_EQ(ContextMenuKey(Pane(), {docs}), L":folder");
    EXPECT_EQ(ContextMenuKey(Pane(), {docs, RowAt(1)}), L"");
    EXPECT_EQ(ContextMenuKey(Pane(), {RowAt(1), RowAt(2)}), L".txt");
    EXPECT_EQ(ContextMenuKey(Pane(), {RowAt(1), 999}), L"") << "a row out of range";
}

TEST_F(ClickMenuTest, EmptySpaceOfARealFolderAsksForTheBackgroundAndItsMenuRunsTheChoice) {
    const POINT p = EmptyPoint();
    const ui::ElementId under = HitTestClientPoint(*state_, p.x, p.y).element;
    // Both elements count as empty space. Checking them first shows that a failure further down is
    // not due to a point that happened to meet a row.
    ASSERT_TRUE(under == ui::ElementId::PaneBackground || under == ui::ElementId::None);
    Send(WM_RBUTTONDOWN, p, MK_RBUTTON);
    EXPECT_EQ(state_->shellMenu.queryPaths, std::vector<std::wstring>{StripLongPathPrefix(Pane().path)});
    EXPECT_TRUE(state_->shellMenu.queryBackground);
    EXPECT_EQ(state_->shellMenu.queryKey, L":bg");
    answer_ = 16;  // Select all
    Send(WM_RBUTTONUP, p);
    EXPECT_EQ(record_.shown, 1);
    EXPECT_TRUE(HasId(record_.entries, 11)) << "New folder in a real folder";
    EXPECT_TRUE(HasId(record_.entries, 85)) << "the View submenu";
    // Docs and six files make seven, so the count shows that the choice was carried out and not
    // merely returned by the menu.
    EXPECT_EQ(Pane().SelectedCount(), 7) << "the chosen Select all ran";
    EXPECT_FALSE(state_->shellMenu.queryPending);
}

TEST_F(ClickMenuTest, TheItemAndBackgroundMenusPinToQuickAccessAndUnpinAgain) {
    state_->places.persist_enabled = false;
    state_->contextMenuConfig.persist = false;
    const std::wstring docs = folder_->Child(L"docs");
    const std::wstring here = Pane().path;
    // "docs" sorts first: a right press on it alone asks for the folder.
    answer_ = 178;
    // Nothing is selected at this point, so the release selects docs and the menu is about that
    // folder alone. The second right click on the same row then offers the opposite entry, because
    // the folder is pinned by now.
    RightClick(RowPoint(0));
    ASSERT_EQ(record_.shown, 1);
    EXPECT_TRUE(HasId(record_.entries, 178)) << "Pin to Quick access";
    EXPECT_TRUE(state_->places.IsQuickAccessPath(docs)) << "the chosen entry pinned the folder";

    answer_ = 179;
    RightClick(RowPoint(0));
    EXPECT_TRUE(HasId(record_.entries, 179)) << "Unpin from Quick access";
    EXPECT_FALSE(state_->places.IsQuickAccessPath(docs));

    // A file beside the folder: no entry, and a pin id that arrives anyway pins nothing.
    SelectPositions({0, 1});
    answer_ = 178;
    // Position 1 belongs to the selection, so the menu is for both rows, one of which is a file.
    // The hook answers 178 although the entry is absent, which tests the command itself and not
    // just the way the menu is filled.
    RightClick(RowPoint(1));
    EXPECT_FALSE(HasId(record_.entries, 178));
    EXPECT_TRUE(state_->places.quick_access_paths.empty());

    // The background's entry is for the pane's own folder.
    Pane().ClearSelection();
    RightClick(EmptyPoint());
    EXPECT_TRUE(HasId(record_.entries, 178));
    EXPECT_TRUE(state_->places.IsQuickAccessPath(here));
    answer_ = 179;
    RightClick(EmptyPoint());
    EXPECT_FALSE(state_->places.IsQuickAccessPath(here));
}

TEST_F(ClickMenuTest, TheQuickAccessHeaderButtonOpensTheAddMenuForTheShownFolder) {
    state_->places.persist_enabled = false;
    ui::HitResult hit;
    // The hit is built by hand and given straight to HandleElementPress, so the test does not
    // depend on where the button is drawn. The menu is still answered by the hook.
    hit.element = ui::ElementId::SidebarSectionButton;
    hit.flags = 3;
    answer_ = 1;
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 120, 300));
    ASSERT_EQ(record_.shown, 1);
    ASSERT_EQ(record_.entries.size(), 3u);
    EXPECT_EQ(record_.entries[0].label, L"Add current folder");
    EXPECT_TRUE(record_.entries[0].enabled);
    EXPECT_FALSE(record_.entries[0].detail.empty()) << "the folder's name";
    EXPECT_TRUE(state_->places.IsQuickAccessPath(Pane().path)) << "the chosen entry pinned the folder";
    // The places belong to the whole suite, so the pin is taken back. Otherwise a later test would
    // find the folder pinned and its menu offering the other entry.
    state_->places.SetQuickAccessPinned({Pane().path}, false);
}

// A set bit in sidebarHidden hides the section of that number. 0xFF without bits 1 and 5 is 0xDD,
// which leaves Quick access and Network locations visible, and the old value is put back at the
// end. Each row is searched for just before it is clicked, because unpinning the folder moves the
// rows below it.
TEST_F(ClickMenuTest, APinnedFolderAndASavedNetworkPlaceInTheSidebarOpenTheirOwnMenus) {
    state_->places.persist_enabled = false;
    const int32_t savedHidden = state_->sidebarHidden;
    // Only Quick access and Network locations, so that both rows are on screen.
    state_->sidebarHidden = 0xFF & ~((1 << 1) | (1 << 5));
    const std::wstring docs = folder_->Child(L"docs");
    state_->places.SetQuickAccessPinned({docs}, true);
    const std::wstring share = L"\\\\nas\\media";
    ASSERT_GE(state_->places.AddNetworkPlace(share, L"Media"), 0);
    // Makes a matcher for one location. The inner lambda copies the string, since it is used after
    // the call has returned, and Plain on both sides makes the prefix and the case irrelevant.
    const auto rowOf = [](const std::wstring& location) {
        return [location](const ui::HitResult& hit) {
            return hit.element == ui::ElementId::SidebarItem && Plain(hit.text) == Plain(location);
        };
    };

    const std::optional<POINT> pinned = FindHit(rowOf(docs), 4);
    ASSERT_TRUE(pinned.has_value()) << "the pinned folder is a Quick access row";
    answer_ = 179;
    RightClick(*pinned);
    ASSERT_EQ(record_.shown, 1);
    EXPECT_TRUE(HasId(record_.entries, 1)) << "Open";
    EXPECT_TRUE(HasId(record_.entries, 179)) << "Unpin from Quick access";
    EXPECT_FALSE(state_->places.IsQuickAccessPath(docs)) << "the chosen entry unpinned it";

    const std::optional<POINT> place = FindHit(rowOf(share), 4);
    ASSERT_TRUE(place.has_value()) << "the saved place is a Network locations row";
    answer_ = 179;
    RightClick(*place);
    ASSERT_EQ(record_.shown, 2);
    ASSERT_EQ(record_.entries.size(), 2u) << "Open and Unpin";
    EXPECT_EQ(record_.entries[1].label, L"Unpin");
    EXPECT_TRUE(state_->places.network_places.empty()) << "the chosen entry forgot the place";

    state_->sidebarHidden = savedHidden;
}

// The entry with this id, searched through submenus; null when there is none.
const ui::FluentMenuItem* EntryWithId(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        // An entry is tested before its submenu, so the outer one wins when an id occurs twice.
        // The pointer leads into the vector that was passed in. For record_.entries it holds until
        // the next menu replaces them.
        if (entry.id == id) return &entry;
        if (const ui::FluentMenuItem* inner = EntryWithId(entry.submenu, id)) return inner;
    }
    return nullptr;
}

// Sets the thread's key state the key handler reads.
void HoldKeys(bool ctrl, bool shift, bool alt = false) {
    // Starts from the present state of the keyboard, so other keys keep theirs. The high bit,
    // 0x80, means held. The general and the left-hand code are set together, so that code asking
    // for either one sees the same answer.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0x00;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0x00;
    keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0x00;
    SetKeyboardState(keys);
}

// The expected values come from CommandAvailable and not from fixed lists, so the test stays valid
// whichever commands can run. It compares the places where a command is offered with that one
// answer: both menus, the view model, the keys and the shortcut sheet.
TEST_F(ClickMenuTest, CommandsThatCannotRunAreDisabledOrLeftOutWhereverTheyAreOffered) {
    // Rows 1 and 2 are files; one selected file could be cut, copied, renamed and deleted.
    SelectPositions({1});
    const POINT row = RowPoint(1);

    // The item menu's button row keeps only what runs.
    RightClick(row);
    ASSERT_EQ(record_.shown, 1);
    const struct {
        uint32_t id;
        bool runs;
    } buttons[] = {{2, CommandAvailable(CommandKind::Cut)},
                   {3, CommandAvailable(CommandKind::Copy)},
                   {5, CommandAvailable(CommandKind::Delete)},
                   {6, true}};
    for (const auto& button : buttons) {
        EXPECT_EQ(HasId(record_.entries, button.id), button.runs) << "item menu button " << button.id;
    }

    // The background menu shows New folder, New file and Paste disabled.
    Pane().ClearSelection();
    RightClick(EmptyPoint());
    ASSERT_EQ(record_.shown, 2);
    for (const uint32_t id : {11u, 12u, 4u}) {
        const ui::FluentMenuItem* entry = EntryWithId(record_.entries, id);
        ASSERT_NE(entry, nullptr) << "background menu entry " << id;
        // Paste runs only with something to paste: the tray's items or files on the clipboard.
        const bool something = id != 4 || state_->tray.ItemCount() > 0 || ClipboardHasFiles();
        EXPECT_EQ(entry->enabled, MenuCommandAvailable(static_cast<int32_t>(id)) && something)
            << "background menu entry " << id;
    }

    // The toolbar, the pane header and the empty folder's button, as the frame gets them.
    SelectPositions({1});
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    EXPECT_EQ(vm.selection_traits[0], CommandAvailable(CommandKind::Cut));
    EXPECT_EQ(vm.selection_traits[1], CommandAvailable(CommandKind::Copy));
    EXPECT_TRUE(vm.selection_traits[2]) << "Rename runs";
    EXPECT_EQ(vm.selection_traits[3], CommandAvailable(CommandKind::Delete));
    EXPECT_EQ(vm.new_item_available, CommandAvailable(CommandKind::NewFolder));
    EXPECT_EQ(vm.new_menu_available, CommandAvailable(CommandKind::NewMenu));
    EXPECT_EQ(vm.toolbar_more_available, CommandAvailable(CommandKind::ToolbarActions));
    EXPECT_EQ(vm.pane_more_available, CommandAvailable(CommandKind::PaneViewMenu));
    // Tested in one direction only. An unavailable Paste must not be offered, but an available one
    // may still be off because there is nothing to paste.
    if (!CommandAvailable(CommandKind::Paste)) {
        EXPECT_FALSE(vm.can_paste);
    }
    EXPECT_EQ(vm.active_pane.new_folder_runs, CommandAvailable(CommandKind::NewFolder))
        << "the empty folder's New folder button";
    EXPECT_EQ(vm.search_chips_available, CommandAvailable(CommandKind::SearchChipMenu)) << "search filter chips";
    EXPECT_EQ(vm.search_options_available, CommandAvailable(CommandKind::SearchOptions)) << "search options";
    EXPECT_EQ(vm.duplicates_available, CommandAvailable(CommandKind::DuplicateFinder)) << "duplicate finder";
    EXPECT_EQ(vm.tray.transfers_available, CommandAvailable(CommandKind::TrayTransfer)) << "tray transfers";
    // The details pane is switched on just for this view model, so that its fields are checked as
    // they are when it is shown, and then switched off for the tests that follow.
    state_->detailsPanel = true;
    EXPECT_EQ(BuildWindowViewModel(*state_, false).details.tags_editable,
              CommandAvailable(CommandKind::TagItems) && CommandAvailable(CommandKind::TagPicker))
        << "the details pane's tags";
    state_->detailsPanel = false;

    // A key whose command cannot run is passed on: the window takes it without a repaint.
    const struct {
        const char* name;
        UINT key;
        bool ctrl;
        bool shift;
        CommandKind command;
        bool alt = false;
    } keys[] = {
        {"Delete", VK_DELETE, false, false, CommandKind::Delete},
        {"Shift Delete", VK_DELETE, false, true, CommandKind::Delete},
        {"Ctrl D", 'D', true, false, CommandKind::Delete},
        {"Ctrl C", 'C', true, false, CommandKind::Copy},
        {"Ctrl X", 'X', true, false, CommandKind::Cut},
        {"Ctrl V", 'V', true, false, CommandKind::Paste},
        {"F7", VK_F7, false, false, CommandKind::NewFolder},
        {"Ctrl Shift N", 'N', true, true, CommandKind::NewFolder},
        {"Space", VK_SPACE, false, false, CommandKind::QuickPreview},
        {"Ctrl Shift R", 'R', true, true, CommandKind::BatchRename},
        {"Ctrl Shift F", 'F', true, true, CommandKind::AdvancedSearch},
        {"Ctrl Shift K", 'K', true, true, CommandKind::CommandPalette},
        {"Ctrl P", 'P', true, false, CommandKind::ProjectFolders},
        {"Ctrl Alt Shift 1", '1', true, true, CommandKind::TagItems, true},
    };
    // Makes the window's update region empty, sends the key and looks whether the region has been
    // filled again. The modifier keys are released before returning, as otherwise later clicks of
    // this thread would look like Ctrl or Shift clicks.
    const auto repainted_by = [](UINT key, bool ctrl, bool shift, bool alt = false) {
        HoldKeys(ctrl, shift, alt);
        ValidateRect(window_, nullptr);
        SendMessageW(window_, WM_KEYDOWN, key, 1);
        const bool repainted = GetUpdateRect(window_, nullptr, FALSE) != FALSE;
        HoldKeys(false, false);
        return repainted;
    };
    for (const auto& key : keys) {
        // A command that can run is skipped, since its key would really delete, copy or create
        // something here. Its result is not what this loop is about.
        if (CommandAvailable(key.command)) continue;
        SelectPositions({1});
        EXPECT_FALSE(repainted_by(key.key, key.ctrl, key.shift, key.alt)) << key.name;
        EXPECT_EQ(Selected(), std::vector<int32_t>{RowAt(1)}) << key.name << ": the selection stays";
    }
    // The counter-check for the loop above: if the way of detecting a repaint did not work, the
    // loop would pass for the wrong reason, and this line would fail.
    EXPECT_TRUE(repainted_by('I', true, false)) << "a key whose command runs is taken and repaints";

    // The shortcut sheet leaves their rows out, and shows the rows of the commands that run.
    const std::vector<int32_t> hidden = UnavailableShortcutActions();
    const struct {
        int32_t action;
        bool runs;
    } sheet_rows[] = {{1039, CommandAvailable(CommandKind::QuickPreview)},
                      {2043, CommandAvailable(CommandKind::Cut) || CommandAvailable(CommandKind::Copy) ||
                                 CommandAvailable(CommandKind::Paste)},
                      {1320, CommandAvailable(CommandKind::BatchRename)},
                      {1099, CommandAvailable(CommandKind::NewFolder)},
                      {1220, CommandAvailable(CommandKind::Delete)},
                      {1332, CommandAvailable(CommandKind::Delete)},
                      {1369, CommandAvailable(CommandKind::AdvancedSearch)},
                      {2389, CommandAvailable(CommandKind::CommandPalette)},
                      {2390, CommandAvailable(CommandKind::ProjectFolders)},
                      {2392, CommandAvailable(CommandKind::TagItems)}};
    for (const auto& sheet_row : sheet_rows) {
        // A row is expected in the sheet exactly when its command runs. Cut, copy and paste share
        // the row 2043, so it stays as long as one of the three can run.
        EXPECT_EQ(std::find(hidden.begin(), hidden.end(), sheet_row.action) == hidden.end(), sheet_row.runs)
            << "sheet row " << sheet_row.action;
    }
    size_t shown_rows = 0;
    for (const ui::ShortcutGroup& group : ui::ShortcutGroups(hidden)) {
        for (const ui::ShortcutRow& sheet_row : group.rows) {
            EXPECT_EQ(std::find(hidden.begin(), hidden.end(), sheet_row.action), hidden.end()) << sheet_row.action;
            ++shown_rows;
        }
    }
    size_t all_rows = 0;
    for (const ui::ShortcutGroup& group : ui::ShortcutGroups()) all_rows += group.rows.size();
    // The sum fits only if each hidden action stands for exactly one row of the full sheet. An
    // action in the hidden list that has no row would make the left side too large.
    EXPECT_EQ(shown_rows + hidden.size(), all_rows);
}

TEST_F(ClickMenuTest, TheMenusFollowTheUsersOwnMenuConfiguration) {
    app::ContextMenuConfig& config = state_->contextMenuConfig;
    // A full copy, because the test changes both the hidden commands and the order. The reference
    // above it leads to the configuration the menus read, so each change counts from the next
    // right click on.
    const app::ContextMenuConfig saved = config;

    // Copy path switched off: gone from the item menu, whose Open and button row stay, and from
    // the background menu, where it stands too.
    config.hiddenOwnCommands = 1u << app::kOwnCopyPath;
    SelectPositions({1});
    RightClick(RowPoint(1));
    ASSERT_EQ(record_.shown, 1);
    EXPECT_FALSE(HasId(record_.entries, 9)) << "copy path in the item menu";
    EXPECT_TRUE(HasId(record_.entries, 1)) << "Open";
    EXPECT_TRUE(HasId(record_.entries, 6)) << "the Rename button";
    Pane().ClearSelection();
    RightClick(EmptyPoint());
    ASSERT_EQ(record_.shown, 2);
    EXPECT_FALSE(HasId(record_.entries, 9)) << "copy path in the background menu";
    EXPECT_TRUE(HasId(record_.entries, 19)) << "Refresh";

    // Refresh moved before View: the entries change places, the separators keep theirs, and a
    // chosen entry still runs.
    config.hiddenOwnCommands = 0;
    config.SetItemOrder(app::kOwnMenuBackground, {16, 13});
    // This 16 is the menu id of Select all. The 16 in the order above is the number of an own
    // command, here Refresh, so the two are not related.
    answer_ = 16;
    RightClick(EmptyPoint());
    ASSERT_EQ(record_.shown, 3);
    std::vector<uint8_t> commands;
    std::vector<size_t> separators;
    for (size_t i = 0; i < record_.entries.size(); ++i) {
        // Notes the own command behind each entry and, apart from that, the positions that end a
        // group. This way the test can show that an entry moved while the separators stayed at
        // their places.
        commands.push_back(app::OwnCommandOfItem(record_.entries[i]));
        if (record_.entries[i].separatorAfter) separators.push_back(i);
    }
    // The New submenu (no own command) is added after the configuration, behind New text document;
    // the folder's Quick access pin stands before Pin as workspace.
    EXPECT_EQ(commands, (std::vector<uint8_t>{16, 17, 18, app::kNoOwnMenuCommand, 19, 1, 8, 8, 8, 2, 3, 4, 5, 7, 9,
                                              21, 13, 14, 15}));
    // These are positions in the list of 19 entries, counted from 0. The first group ends at
    // position 4, with command 19, and the swapped commands 16 and 13 at positions 0 and 16 have
    // no separator of their own.
    EXPECT_EQ(separators, (std::vector<size_t>{4, 8, 10, 11, 12, 15, 17}));
    EXPECT_EQ(Pane().SelectedCount(), 7) << "the chosen Select all ran";
    config = saved;
}

TEST_F(ClickMenuTest, EmptySpaceOfAVirtualLocationAsksNothingButStillOpensTheBackgroundMenu) {
    Open(L"quorl:starred");
    // Makes sure that the location is virtual before the press is judged, since a real folder
    // would start a query at the same point.
    ASSERT_TRUE(fs::IsVirtualPath(Pane().path));
    const POINT p = EmptyPoint();
    Send(WM_RBUTTONDOWN, p, MK_RBUTTON);
    EXPECT_FALSE(state_->shellMenu.queryPending) << "no shell query for a virtual location";
    EXPECT_TRUE(state_->shellMenu.queryPaths.empty());
    Send(WM_RBUTTONUP, p);
    EXPECT_EQ(record_.shown, 1) << "the background menu opens";
    EXPECT_TRUE(HasId(record_.entries, 19)) << "Refresh";
    EXPECT_FALSE(HasId(record_.entries, 11)) << "no New folder outside a real folder";
    EXPECT_FALSE(HasId(record_.entries, 4)) << "no Paste outside a real folder";
}

TEST_F(ClickMenuTest, TheSettingsPageOpensNoMenu) {
    OpenSettingsPage(*state_, 0);
    ASSERT_TRUE(IsSettingsTab(state_->activePane));
    const D2D1_RECT_F list = ActivePaneRect(*state_);
    // The middle of the pane is taken because the settings page has no rows to aim at. The press
    // must start no shell query and the release must open no menu.
    const POINT p{static_cast<LONG>((list.left + list.right) / 2), static_cast<LONG>((list.top + list.bottom) / 2)};
    RightClick(p);
    EXPECT_EQ(record_.shown, 0);
    EXPECT_FALSE(state_->shellMenu.queryPending);
}

TEST_F(ClickMenuTest, TheSortEntriesOfTheBackgroundMenuSortThePane) {
    const POINT p = EmptyPoint();
    // A column keeps the direction, a direction keeps the column; -1: whatever it was.
    const struct {
        uint32_t id;
        int32_t column;
        int32_t direction;
    } cases[] = {{26, -1, 0}, {24, 3, 0}, {27, 3, 1}, {21, 0, 1}, {26, 0, 0}};
    // The cases build on each other. 26 sets ascending, 24 changes to column 3 and stays
    // ascending, 27 turns to descending on column 3, 21 goes to column 0 but stays descending, and
    // the last 26 turns that column back to ascending.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        answer_ = c.id;
        RightClick(p);
        EXPECT_TRUE(HasId(record_.entries, c.id));
        if (c.column >= 0) {
            EXPECT_EQ(Pane().sort_column, c.column);
        }
        EXPECT_EQ(Pane().sort_direction, c.direction);
    }
}

TEST_F(ClickMenuTest, TheTabMenuOpensANewTabRightOfTheClickedOne) {
    NewTab(*state_, folder_->Child(L"docs"));
    ASSERT_EQ(state_->tabs.tabs.size(), 2u);
    // Remembers the tab by its address. The vector holds pointers, so the tab object stays where
    // it is when a new tab is inserted before it, and finding it at index 2 proves the place of
    // the insertion.
    const app::LayoutTab* second = state_->tabs.tabs[1].get();
    const std::optional<POINT> first = FindHit([](const ui::HitResult& hit) {
        return hit.element == ui::ElementId::Tab && hit.index == 0;
    });
    ASSERT_TRUE(first.has_value());
    answer_ = app::TabMenuCommand::kNewTabToTheRight;
    RightClick(*first);
    EXPECT_EQ(record_.shown, 1);
    EXPECT_TRUE(HasId(record_.entries, app::TabMenuCommand::kCloseTab));
    ASSERT_EQ(state_->tabs.tabs.size(), 3u);
    EXPECT_EQ(state_->tabs.tabs[2].get(), second) << "the new tab went between the two";

    answer_ = app::TabMenuCommand::kCloseOtherTabs;
    // The point found at the start is still good, because the first tab has kept its index while
    // the new one was put to its right.
    RightClick(*first);
    EXPECT_EQ(state_->tabs.tabs.size(), 1u);
}

TEST_F(ClickMenuTest, TheSidebarBackgroundMenuCollapsesAndExpandsAllSections) {
    const std::optional<POINT> p =
        FindHit([](const ui::HitResult& hit) { return hit.element == ui::ElementId::SidebarBackground; }, 4);
    ASSERT_TRUE(p.has_value());
    answer_ = 32101;
    RightClick(*p);
    EXPECT_EQ(record_.shown, 1);
    EXPECT_TRUE(HasId(record_.entries, 32100));
    // 255 is eight set bits, one for each of the sidebar's eight sections, and expanding brings
    // the value back to 0. The background is clicked twice at one point, which must therefore stay
    // free of rows in both states.
    EXPECT_EQ(state_->sidebarCollapsed, 255);
    answer_ = 32100;
    RightClick(*p);
    EXPECT_EQ(state_->sidebarCollapsed, 0);
}

TEST_F(ClickMenuTest, TheSidebarMenusNameTheirSections) {
    // Indexed by section number, not by place in the sidebar. With the order set below, the first
    // menu entry belongs to section 6 and must be called OneDrive, the second to section 7 and
    // must be called Starred.
    const std::vector<std::wstring> names = {L"Workspaces", L"Quick access", L"Saved searches", L"This PC",
                                             L"Tags", L"Network locations", L"OneDrive", L"Starred"};
    const int32_t savedHidden = state_->sidebarHidden;
    const std::vector<int32_t> savedOrder = state_->sidebarOrder;
    state_->sidebarOrder = {6, 7, 1, 0, 2, 4, 3, 5};

    // The background menu: every section by name, in the sidebar's order, shown ones checked.
    state_->sidebarHidden = 1 << 2;
    ShowSidebarMenu(*state_, POINT{100, 100});
    ASSERT_EQ(record_.shown, 1);
    ASSERT_GE(record_.entries.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const int32_t id = state_->sidebarOrder[i];
        const ui::FluentMenuItem& entry = record_.entries[i];
        EXPECT_EQ(entry.id, kSidebarShowSectionBase + static_cast<uint32_t>(id)) << i;
        EXPECT_EQ(entry.label, names[static_cast<size_t>(id)]) << "section " << id;
        EXPECT_EQ(entry.isChecked, id != 2) << "section " << id;
    }

    // A section's own menu names the hidden ones it can show again.
    state_->sidebarHidden = (1 << 5) | (1 << 7);
    ShowSidebarSectionMenu(*state_, 3, POINT{100, 100});
    ASSERT_EQ(record_.shown, 2);
    const auto show = std::find_if(record_.entries.begin(), record_.entries.end(),
                                   [](const ui::FluentMenuItem& entry) { return !entry.submenu.empty(); });
    ASSERT_NE(show, record_.entries.end()) << "Show hidden sections";
    EXPECT_EQ(show->label, L"Show hidden sections");
    ASSERT_EQ(show->submenu.size(), 2u);
    // The order comes from sidebarOrder and not from the bits: section 7 stands second there and
    // section 5 last, so Starred is listed before Network locations.
    EXPECT_EQ(show->submenu[0].label, L"Starred") << "in the sidebar's order";
    EXPECT_EQ(show->submenu[1].label, L"Network locations");

    state_->sidebarHidden = savedHidden;
    state_->sidebarOrder = savedOrder;
}

TEST_F(ClickMenuTest, TheMenuOfATagEntryOffersRenameColoursAndDelete) {
    // The shared places may already have a tag from elsewhere. One is made only when there is
    // none, and the test then works with the first tag, whichever it is.
    if (state_->places.tags.empty()) state_->places.CreateTag(L"Test tag", 0xEF4444);
    const std::wstring tagId = state_->places.tags.front().id;
    const uint32_t colour = state_->places.tags.front().rgb;
    answer_ = 0;
    ShowTagSidebarMenu(*state_, tagId, POINT{100, 100});
    EXPECT_EQ(record_.shown, 1);
    EXPECT_TRUE(HasId(record_.entries, 31000)) << "rename";
    EXPECT_TRUE(HasId(record_.entries, 31100)) << "the first palette colour";
    EXPECT_TRUE(HasId(record_.entries, 31200)) << "delete";
    EXPECT_FALSE(HasId(record_.entries, 32400)) << "no open entries";
    EXPECT_EQ(state_->places.tags.front().rgb, colour) << "dismissed: nothing changed";
    // An empty tag id belongs to no tag, so the function returns before it opens a menu and the
    // count stays at 1.
    ShowTagSidebarMenu(*state_, std::wstring(), POINT{100, 100});
    EXPECT_EQ(record_.shown, 1) << "no menu for an unresolved tag";
}

TEST_F(ClickMenuTest, ABreadcrumbSegmentNavigatesToItsPath) {
    Open(folder_->Child(L"docs"));
    const std::wstring child = Pane().path;
    // A segment without a text has no target, and the last one is the folder itself, where a click
    // would change nothing. The scan meets the leftmost remaining segment first, so the target may
    // lie several levels up.
    const std::optional<POINT> p = FindHit([&](const ui::HitResult& hit) {
        return hit.element == ui::ElementId::BreadcrumbSegment && !hit.text.empty() && hit.text != child;
    });
    ASSERT_TRUE(p.has_value()) << "a segment above the folder";
    // The target is read before the click, since the navigation rebuilds the breadcrumbs and the
    // same point may then belong to another segment. The path is compared in plain form after the
    // listing has arrived.
    const std::wstring target = Plain(HitTestClientPoint(*state_, p->x, p->y).text);
    LeftClick(*p);
    EXPECT_TRUE(WaitFor([&] { return Plain(Pane().path) == target && !Pane().loading; }))
        << "now at " << testing::PrintToString(Pane().path);
}

TEST_F(ClickMenuTest, TheSplitLayoutButtonsMenuMarksTheCurrentLayoutAndSwitchesToTheChosenOne) {
    const std::optional<POINT> p =
        FindHit([](const ui::HitResult& hit) { return hit.element == ui::ElementId::SplitLayout; }, 8);
    ASSERT_TRUE(p.has_value()) << "the split-layout button";
    ASSERT_NE(state_->tabs.ActiveTab(), nullptr);
    ASSERT_EQ(state_->tabs.ActiveTab()->layout_kind, 0);
    answer_ = 51;
    // The hook records the entries while the menu opens and the choice is carried out after that.
    // So the dot still marks the single pane, while layout_kind already tells of the new layout.
    LeftClick(*p);
    ASSERT_EQ(record_.shown, 1);
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& entry : record_.entries) ids.push_back(entry.id);
    // Comparing needs two panes: the single pane offers it disabled.
    EXPECT_EQ(ids, (std::vector<uint32_t>{50, 51, 52, 53, 54, 55, 56, 184}));
    EXPECT_FALSE(record_.entries.back().enabled);
    EXPECT_TRUE(record_.entries[0].dot) << "single pane is the current layout";
    EXPECT_FALSE(record_.entries[1].dot);
    EXPECT_EQ(state_->tabs.ActiveTab()->layout_kind, 1) << "side by side was chosen";

    answer_ = 50;
    // The same button is used again and the answer 50 leads back to the single pane. This leaves
    // the tab with one pane, as the test found it.
    LeftClick(*p);
    ASSERT_EQ(record_.shown, 2);
    EXPECT_TRUE(record_.entries[1].dot) << "side by side is now the current layout";
    EXPECT_EQ(state_->tabs.ActiveTab()->layout_kind, 0);
    answer_ = 0;
}

TEST_F(ClickMenuTest, AColumnHeaderSortsAscendingAndThenDescending) {
    const std::optional<POINT> p = FindHit([](const ui::HitResult& hit) {
        return hit.element == ui::ElementId::ColumnHeader && hit.column == 3;
    });
    ASSERT_TRUE(p.has_value()) << "the Size header";
    // The first click on a column other than the sorted one begins ascending, which is direction
    // 0, and a second click on the same column turns it to 1.
    LeftClick(*p);
    EXPECT_EQ(Pane().sort_column, 3);
    EXPECT_EQ(Pane().sort_direction, 0);
    LeftClick(*p);
    EXPECT_EQ(Pane().sort_column, 3);
    EXPECT_EQ(Pane().sort_direction, 1);
}

TEST_F(ClickMenuTest, TheColumnHeaderMenuShowsDateCreatedAndResetColumnsGoesBack) {
    // Searches for the header again at each call, because showing or hiding a column can change
    // how the header row is laid out.
    const auto header = [] {
        return FindHit([](const ui::HitResult& hit) { return hit.element == ui::ElementId::ColumnHeader; });
    };
    // Looks at the top level only and returns a pointer into the recorded entries. The pointer is
    // used at once, since the next menu replaces the vector.
    const auto entry = [this](uint32_t id) -> const ui::FluentMenuItem* {
        for (const ui::FluentMenuItem& item : record_.entries) {
            if (item.id == id) return &item;
        }
        return nullptr;
    };
    // 0x1C has the bits 2, 3 and 4 set. Choosing 33005 adds bit 5, which is 0x20, and gives 0x3C.
    // Setting the start value here and passing it to the renderer makes the test independent of
    // the columns left by earlier ones.
    state_->settings.details_columns = 0x1C;
    WriteRendererSettings(*state_);
    std::optional<POINT> p = header();
    ASSERT_TRUE(p.has_value()) << "a column header";
    answer_ = 33005;
    RightClick(*p);
    ASSERT_EQ(record_.shown, 1);
    ASSERT_NE(entry(33000), nullptr);
    EXPECT_FALSE(entry(33000)->enabled) << "Name cannot be hidden";
    ASSERT_NE(entry(33100), nullptr);
    // The entries show the state before the choice, when the columns were still the default ones,
    // although the settings checked next already contain the new column.
    EXPECT_FALSE(entry(33100)->enabled) << "the default columns need no reset";
    EXPECT_EQ(state_->settings.details_columns, 0x3Cu) << "Date created is shown";
    // The mask 0x7C keeps the bits 2 to 6 for the comparison, so other bits the renderer may hold
    // in the same field do not disturb it. Settings and renderer have separate copies and both
    // have to follow the choice.
    EXPECT_EQ(state_->renderer.detailsColumns & 0x7Cu, 0x3Cu) << "and drawn from the next frame";

    p = header();
    ASSERT_TRUE(p.has_value());
    answer_ = 33100;
    RightClick(*p);
    ASSERT_EQ(record_.shown, 2);
    ASSERT_NE(entry(33005), nullptr);
    EXPECT_TRUE(entry(33005)->isChecked);
    ASSERT_NE(entry(33100), nullptr);
    EXPECT_TRUE(entry(33100)->enabled);
    EXPECT_EQ(state_->settings.details_columns, 0x1Cu) << "Reset columns";
    EXPECT_EQ(state_->renderer.detailsColumns & 0x7Cu, 0x1Cu);

    // A choice outside the menu's own commands, or none, changes nothing.
    answer_ = 0;
    RightClick(*header());
    EXPECT_EQ(state_->settings.details_columns, 0x1Cu);
}

TEST_F(ClickMenuTest, ClosingTabsWithTheMouseKeepsTheirWidthsUntilThePointerLeavesTheTitleBar) {
    // Three more tabs beside the one from SetUp make four. After two of them are closed at one
    // point, two remain.
    for (int i = 0; i < 3; ++i) NewTab(*state_, folder_->Path());
    ASSERT_EQ(state_->tabs.tabs.size(), 4u);
    const std::optional<POINT> p = FindHit([](const ui::HitResult& hit) {
        return hit.element == ui::ElementId::TabClose && hit.index == 1;
    }, 2);
    ASSERT_TRUE(p.has_value());
    LeftClick(*p);
    EXPECT_EQ(state_->tabs.tabs.size(), 3u);
    EXPECT_GT(state_->renderer.frozenTabCount, 0u) << "the widths are held";
    // The next tab's close button is under the pointer now.
    Send(WM_MOUSEMOVE, *p);
    // The pointer has not moved, yet it must meet a close button again. That works because the
    // widths are held after the first close: the next tab slides into the freed place with the
    // same size.
    const ui::HitResult again = HitTestClientPoint(*state_, p->x, p->y);
    EXPECT_EQ(again.element, ui::ElementId::TabClose);
    LeftClick(*p);
    EXPECT_EQ(state_->tabs.tabs.size(), 2u);
    EXPECT_GT(state_->renderer.frozenTabCount, 0u) << "still held inside the title bar";
    Send(WM_MOUSEMOVE, POINT{p->x, static_cast<LONG>(state_->renderer.titleBarHeight + 30)});
    // The function returns whether there were widths left to release. False means that the mouse
    // move below the title bar had already done it.
    EXPECT_FALSE(state_->renderer.UnfreezeTabWidths()) << "the move below the title bar let them go";
}

TEST_F(ClickMenuTest, AnAccentSwatchActsOnTheReleaseAndOnlyOnTheSameSwatch) {
    // One view model serves all presses here, since the hits are built by hand. The colour set
    // next is just a value the test can recognise as unchanged.
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    state_->settings.accent_follow_system = false;
    state_->settings.accent_rgb = L"123456";
    ui::HitResult swatch;
    swatch.element = ui::ElementId::SettingsAccent;
    swatch.index = 3;

    ASSERT_TRUE(HandleElementPress(*state_, window_, vm, swatch, 10, 10));
    EXPECT_EQ(state_->motion.pressedSwatch, 3);
    EXPECT_EQ(state_->settings.accent_rgb, L"123456") << "the press changes nothing";
    EXPECT_EQ(GetCapture(), window_);

    ui::HitResult other = swatch;
    other.index = 5;
    // Returns true because a swatch was pressed and the release ends that press, even though it
    // applies nothing. The pressed index and the capture are cleared in this case too, so the
    // following call finds no press and returns false.
    EXPECT_TRUE(ReleaseAccentSwatch(*state_, window_, other));
    EXPECT_EQ(state_->settings.accent_rgb, L"123456") << "a release on another swatch changes nothing";
    EXPECT_EQ(state_->motion.pressedSwatch, -1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(ReleaseAccentSwatch(*state_, window_, swatch)) << "no swatch is pressed any more";

    HandleElementPress(*state_, window_, vm, swatch, 10, 10);
    EXPECT_TRUE(ReleaseAccentSwatch(*state_, window_, swatch));
    wchar_t expected[8]{};
    // Six hexadecimal digits and the terminating zero need seven of the eight characters. The
    // settings keep the colour as text in this form, with capitals and leading zeros.
    swprintf(expected, 8, L"%06X", static_cast<unsigned>(ui::AccentSwatchColor(3)));
    EXPECT_EQ(state_->settings.accent_rgb, expected);
    EXPECT_FALSE(state_->settings.accent_follow_system);

    // The swatch with index 0 is not a colour of its own. It turns following the system back on
    // and empties the stored colour, whereas index 3 before it stored a colour and left following
    // off.
    swatch.index = 0;
    HandleElementPress(*state_, window_, vm, swatch, 10, 10);
    ReleaseAccentSwatch(*state_, window_, swatch);
    EXPECT_TRUE(state_->settings.accent_follow_system);
    EXPECT_TRUE(state_->settings.accent_rgb.empty());
}

// Presses whose effect is a state change of the window, element by element.
TEST_F(ClickMenuTest, PressesOnToolbarAndPaneElementsRunTheirCommands) {
    const std::wstring root = Plain(Pane().path);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    const struct {
        const char* name;
        ui::ElementId element;
        int32_t index;
        std::function<bool()> done;
    } cases[] = {
        {"Details view", ui::ElementId::ViewDetails, -1, [] { return Pane().view_mode == ui::ViewMode::kDetails; }},
        {"Medium icons", ui::ElementId::ViewMediumIcons, -1,
         [] { return Pane().view_mode == ui::ViewMode::kMediumIcons; }},
        {"Details again", ui::ElementId::ViewDetails, -1, [] { return Pane().view_mode == ui::ViewMode::kDetails; }},
        {"Up", ui::ElementId::Up, -1, [&] { return Plain(Pane().path) != root && !Pane().loading; }},
        {"Back", ui::ElementId::Back, -1, [&] { return Plain(Pane().path) == root && !Pane().loading; }},
        {"Forward", ui::ElementId::Forward, -1, [&] { return Plain(Pane().path) != root && !Pane().loading; }},
        {"Settings", ui::ElementId::SettingsButton, -1, [] { return IsSettingsTab(state_->activePane); }},
    };
    // The cases depend on their order. Up has to leave the test folder before Back can return to
    // it, and Forward needs the history that Back has left. Navigation finishes later, so each
    // condition is waited for while messages are pumped, and the settings page comes last because
    // it leaves the folder altogether.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::HitResult hit;
        hit.element = c.element;
        hit.index = c.index;
        EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
        EXPECT_TRUE(WaitFor(c.done));
    }
    ui::HitResult nothing;
    nothing.element = ui::ElementId::PaneBackground;
    EXPECT_FALSE(HandleElementPress(*state_, window_, vm, nothing, 10, 10)) << "empty space is left to the marquee";
}

// Presses whose effect is a flag or setting of the window, element by element. Each case runs on
// the state the previous one left.
TEST_F(ClickMenuTest, PressesFlipTheWindowsFlagsAndSettings) {
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    const app::AppSettings saved = state_->settings;
    const bool dark = state_->dark;
    const bool details = state_->detailsPanel;
    // In the theme cases a dark window goes to mode 1 and a light one to mode 2. The collapsed
    // sections are bits: section 3 gives 8, section 0 makes it 9, section 3 again leaves 1, and
    // index 32 is ignored. Each out-of-range case follows one that set a value, so the test sees
    // that this value was kept.
    const struct {
        const char* name;
        ui::ElementId element;
        int32_t index;
        std::function<bool()> done;
    } cases[] = {
        {"Toggle theme", ui::ElementId::ThemeToggle, -1,
         [&] { return state_->dark != dark && state_->settings.theme_mode == (dark ? 1 : 2); }},
        {"Toggle theme back", ui::ElementId::ThemeToggle, -1,
         [&] { return state_->dark == dark && state_->settings.theme_mode == (dark ? 2 : 1); }},
        {"Details pane", ui::ElementId::DetailsToggle, -1,
         [&] { return state_->detailsPanel != details && state_->renderer.detailsPaneShown != details; }},
        {"Details pane back", ui::ElementId::DetailsToggle, -1,
         [&] { return state_->detailsPanel == details && state_->renderer.detailsPaneShown == details; }},
        {"Details section 3", ui::ElementId::DetailsSectionToggle, 3, [] { return state_->detailsCollapsedSections == 8; }},
        {"Details section 0", ui::ElementId::DetailsSectionToggle, 0, [] { return state_->detailsCollapsedSections == 9; }},
        {"Details section 3 again", ui::ElementId::DetailsSectionToggle, 3,
         [] { return state_->detailsCollapsedSections == 1; }},
        {"Details section 32 is no section", ui::ElementId::DetailsSectionToggle, 32,
         [] { return state_->detailsCollapsedSections == 1; }},
        {"Collapse details", ui::ElementId::DetailsCollapse, -1,
         [] { return state_->detailsPreviewOnly && state_->detailsPanelMotion.startTick != 0 && state_->detailsScroll == 0.0f; }},
        {"Expand details", ui::ElementId::DetailsCollapse, -1, [] { return !state_->detailsPreviewOnly; }},
        {"Hide preview", ui::ElementId::DetailsPreviewToggle, -1,
         [] { return !state_->detailsPreview && state_->detailsScroll == 0.0f; }},
        {"Show preview", ui::ElementId::DetailsPreviewToggle, -1, [] { return state_->detailsPreview; }},
        {"Contents switch on", ui::ElementId::SearchModeToggle, -1, [] { return state_->omnibar.contentSearch; }},
        {"Contents switch off", ui::ElementId::SearchModeToggle, -1, [] { return !state_->omnibar.contentSearch; }},
        {"Contents", ui::ElementId::SearchContents, -1, [] { return state_->omnibar.contentSearch; }},
        {"Contents stays on", ui::ElementId::SearchContents, -1, [] { return state_->omnibar.contentSearch; }},
        {"Row height 28", ui::ElementId::SettingsRowHeight, 0, [] { return state_->settings.row_height == 28; }},
        {"Row height 40", ui::ElementId::SettingsRowHeight, 2, [] { return state_->settings.row_height == 40; }},
        {"Row height out of range", ui::ElementId::SettingsRowHeight, 3, [] { return state_->settings.row_height == 40; }},
        {"Font size 125", ui::ElementId::SettingsFontSize, 3, [] { return state_->settings.ui_font_scale == 125; }},
        {"Font size 90", ui::ElementId::SettingsFontSize, 0, [] { return state_->settings.ui_font_scale == 90; }},
        {"Staging icons 56", ui::ElementId::SettingsStagingIconSize, 2, [] { return state_->settings.tray_icon_size == 56; }},
        {"Double-click empty: up", ui::ElementId::SettingsDoubleClickEmpty, 2,
         [] { return state_->settings.blank_click_action == 2; }},
        {"Folders mixed", ui::ElementId::SettingsFoldersFirst, 2, [] { return state_->settings.folder_sort_mode == 2; }},
        {"External folders in a window", ui::ElementId::SettingsExternalFolders, 2,
         [] { return state_->settings.external_open == 2; }},
        {"Start with the default location", ui::ElementId::SettingsStartup, 1,
         [] { return state_->settings.startup_open == 1; }},
        {"New tabs at the default location", ui::ElementId::SettingsNewTabs, 1,
         [] { return state_->settings.new_tab_open == 1; }},
        {"No window effect", ui::ElementId::SettingsWindowEffect, 0, [] { return state_->settings.window_effect == L"none"; }},
        {"Mica", ui::ElementId::SettingsWindowEffect, 2, [] { return state_->settings.window_effect == L"mica"; }},
        {"Effect out of range", ui::ElementId::SettingsWindowEffect, 4, [] { return state_->settings.window_effect == L"mica"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::HitResult hit;
        hit.element = c.element;
        hit.index = c.index;
        EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
        // Checked without waiting, because these presses change the state within the call.
        EXPECT_TRUE(c.done());
    }
    // Puts the settings back as a whole, then the two flags that live outside them. The renderer
    // has its own copies of some settings, so it is given the restored ones explicitly.
    state_->settings = saved;
    state_->detailsCollapsedSections = 0;
    state_->omnibar.contentSearch = false;
    WriteRendererSettings(*state_);
}

TEST_F(ClickMenuTest, TheSearchBoxsBackLeavesTheSearchAndItsScopeChipOpensTheScopeMenu) {
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult hit;
    // With this setting off, a search begins with the entire index as its scope. The assertions
    // below confirm that before the menu is asked to change it.
    state_->settings.address_search_current = false;
    BeginOmnibarEdit(*state_);
    ASSERT_TRUE(state_->omnibar.searching);
    ASSERT_FALSE(state_->omnibar.scopeIsCurrentFolder);
    hit.element = ui::ElementId::SearchScope;
    answer_ = 1;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    ASSERT_EQ(record_.shown, 1);
    ASSERT_EQ(record_.entries.size(), 3u);
    EXPECT_EQ(record_.entries[0].id, 1u);
    EXPECT_TRUE(record_.entries[0].enabled) << "a real folder can be searched in";
    EXPECT_FALSE(record_.entries[0].isChecked);
    EXPECT_TRUE(record_.entries[1].isChecked) << "the entire index was the scope";
    EXPECT_EQ(record_.entries[2].id, 3u);
    EXPECT_EQ(record_.entries[2].enabled, CommandAvailable(CommandKind::FolderPicker))
        << "choosing a folder needs the folder picker";
    EXPECT_TRUE(state_->omnibar.scopeIsCurrentFolder) << "the chosen current folder";

    answer_ = 2;
    HandleElementPress(*state_, window_, vm, hit, 10, 10);
    EXPECT_FALSE(state_->omnibar.scopeIsCurrentFolder);
    // The menu opened while the current folder was still the scope, so its check mark stands there
    // although the choice has already moved the scope back to the index.
    EXPECT_TRUE(record_.entries[0].isChecked) << "the menu showed the current folder as the scope";
    EXPECT_FALSE(record_.entries[1].isChecked);

    hit.element = ui::ElementId::SearchBack;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    EXPECT_FALSE(state_->omnibar.searching);
    hit.element = ui::ElementId::SearchScope;
    // The search has been left by now, so this press has to do two things: begin a search and then
    // open the scope menu. The menu is the third of this test, and the answer is still 2.
    HandleElementPress(*state_, window_, vm, hit, 10, 10);
    EXPECT_TRUE(state_->omnibar.searching) << "the scope chip begins a search first";
    EXPECT_EQ(record_.shown, 3) << "and then shows its menu";
    EndOmnibarEdit(*state_, false);
    state_->settings.address_search_current = false;
}

TEST_F(ClickMenuTest, TheFilterClearAndTheEmptyResultHintsEmptyTheFilter) {
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult hit;
    for (const ui::ElementId element : {ui::ElementId::FilterClear, ui::ElementId::EmptyStateAction}) {
        // Sets three things that clearing must undo together: the filter, the scroll position that
        // belonged to the shorter list, and the open filter box. Both elements run through the
        // same checks, the hint with index 1.
        Pane().filter_text = L"file1";
        Pane().scroll_y = 40.0;
        state_->filterEdit.open = true;
        hit.element = element;
        hit.index = 1;
        EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
        EXPECT_TRUE(Pane().filter_text.empty());
        EXPECT_EQ(Pane().scroll_y, 0.0);
        EXPECT_FALSE(state_->filterEdit.open);
    }

    // The first hint, and the status line's hint of kind 8, search the folder and its subfolders
    // for the filter.
    ui::WindowViewModel with_hint = vm;
    with_hint.status.hint_kind = 8;
    const struct {
        ui::ElementId element;
        const ui::WindowViewModel* view;
    } everywhere[] = {{ui::ElementId::EmptyStateAction, &vm}, {ui::ElementId::StatusSideText, &with_hint}};
    // Each pass opens the test folder anew, because the one before ended in a search. The second
    // hint gets a view model whose status line has kind 8, as the press reads the kind of hint
    // from there.
    for (const auto& c : everywhere) {
        Open(folder_->Path());
        Pane().filter_text = L"file2";
        hit.element = c.element;
        hit.index = 0;
        EXPECT_TRUE(HandleElementPress(*state_, window_, *c.view, hit, 10, 10));
        // The folder is the scope of the whole query, so it stands before the filter's words.
        const std::wstring prefix = L"quorl:search:path:";
        EXPECT_EQ(Pane().path.compare(0, prefix.size(), prefix), 0) << test::Narrow(Pane().path);
        // The whole location reads quorl:search:path:, then the folder, then a blank and file2.
        // The three checks look at the beginning, the end and the folder between them, and leave
        // open how the folder is written.
        EXPECT_TRUE(Pane().path.ends_with(L" file2")) << test::Narrow(Pane().path);
        EXPECT_NE(Pane().path.find(folder_->Path()), std::wstring::npos) << test::Narrow(Pane().path);
        EXPECT_TRUE(Pane().filter_text.empty());
    }
}

TEST_F(ClickMenuTest, TheStarButtonsStarAndUnstarTheirItem) {
    const int32_t row = RowAt(1);
    const std::wstring path = TabRowPath(Pane(), row);
    ASSERT_FALSE(state_->places.IsStarred(path));
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult star;
    star.element = ui::ElementId::ItemStar;
    star.index = row;
    // One and the same hit first stars the item and then removes the star. The view model is from
    // before the first press, so the decision rests on the places and not on what was drawn.
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, star, 10, 10));
    EXPECT_TRUE(state_->places.IsStarred(path));
    ASSERT_NE(state_->places.FindStarredItem(path), nullptr);
    EXPECT_EQ(state_->places.FindStarredItem(path)->kind, 1) << "a file";
    HandleElementPress(*state_, window_, vm, star, 10, 10);
    EXPECT_FALSE(state_->places.IsStarred(path));
    star.index = 999;
    HandleElementPress(*state_, window_, vm, star, 10, 10);
    // An empty list shows two things: the index without a row added nothing, and the star set
    // earlier is really gone.
    EXPECT_TRUE(state_->places.starred_items.empty()) << "a row out of range";

    // The details pane's Favorite stars the caret row, a folder here.
    const int32_t docs = RowAt(0);
    Pane().SelectOnly(docs);
    // The view model was built while nothing was selected, so the folder flag is set by hand in a
    // copy. The starred item must then have kind 2, where the file above had kind 1.
    ui::WindowViewModel folder_vm = vm;
    folder_vm.details.is_directory = true;
    ui::HitResult favorite;
    favorite.element = ui::ElementId::DetailsFavorite;
    EXPECT_TRUE(HandleElementPress(*state_, window_, folder_vm, favorite, 10, 10));
    const app::StarredItem* item = state_->places.FindStarredItem(TabRowPath(Pane(), docs));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, 2);
    EXPECT_TRUE(state_->detailsStarred);
    HandleElementPress(*state_, window_, folder_vm, favorite, 10, 10);
    EXPECT_TRUE(state_->places.starred_items.empty());
}

TEST_F(ClickMenuTest, AFolderSizeCellSelectsItsRowAndAsksForTheSize) {
    SelectPositions({2, 3});
    const int32_t docs = RowAt(0);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult hit;
    hit.element = ui::ElementId::ItemFolderSize;
    hit.index = docs;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    EXPECT_EQ(Selected(), std::vector<int32_t>{docs});
    EXPECT_EQ(state_->folderSizeClickPath, TabRowPath(Pane(), docs));
    // Now docs itself is part of the selection, so the press must leave both rows selected. The
    // first press hit a row outside the selection and reduced it to that row.
    SelectPositions({0, 2});
    HandleElementPress(*state_, window_, vm, hit, 10, 10);
    EXPECT_EQ(Selected(), Rows({0, 2})) << "a selected row keeps the selection";
}

TEST_F(ClickMenuTest, TheRecentViewsFilterReloadsOnlyOnAChange) {
    Open(L"quorl:recent");
    ASSERT_EQ(Pane().places_view_index, 0);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult hit;
    hit.element = ui::ElementId::RecentRangeChip;
    // The view has three segments, 0 to 2, so 7 is brought down to 2.
    hit.index = 7;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    EXPECT_EQ(Pane().places_view_index, 2) << "clamped to the last segment";
    // Read directly after the press and before any message is pumped, so the flag still shows the
    // load that was just begun. The wait that follows is needed as well: without it the next check
    // could not tell an old load from a new one.
    EXPECT_TRUE(Pane().loading) << "reloaded";
    ASSERT_TRUE(WaitFor([] { return !Pane().loading; }));
    HandleElementPress(*state_, window_, vm, hit, 10, 10);
    EXPECT_FALSE(Pane().loading) << "the same segment loads nothing";
    hit.index = 1;
    HandleElementPress(*state_, window_, vm, hit, 10, 10);
    EXPECT_EQ(Pane().places_view_index, 1);
    EXPECT_TRUE(WaitFor([] { return !Pane().loading; }));
}

TEST_F(ClickMenuTest, TheDetailsMoreMenuOffersTheSizeOnlyForFolders) {
    ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult hit;
    hit.element = ui::ElementId::DetailsMore;
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder);
        // Path and folder flag are written into the view model by hand, so the menu is tested
        // without selecting a row first. The handler takes the item from there.
        vm.details.path = folder ? folder_->Child(L"docs") : folder_->Child(L"file1.txt");
        vm.details.is_directory = folder;
        const int before = record_.shown;
        EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
        ASSERT_EQ(record_.shown, before + 1);
        std::vector<uint32_t> ids;
        for (const ui::FluentMenuItem& entry : record_.entries) ids.push_back(entry.id);
        // The folder's menu has the one additional entry 102 for the size. Id 7 stands next to
        // last in both lists, at index 2 for the folder and at index 1 for the file, which is what
        // the check of the separator relies on.
        const std::vector<uint32_t> expected = folder ? std::vector<uint32_t>{8, 102, 7, 103} : std::vector<uint32_t>{8, 7, 103};
        EXPECT_EQ(ids, expected);
        EXPECT_TRUE(record_.entries[ids.size() - 2].separatorAfter) << "Properties ends its group";
    }
    vm.details.path.clear();
    const int before = record_.shown;
    HandleElementPress(*state_, window_, vm, hit, 10, 10);
    EXPECT_EQ(record_.shown, before) << "no item, no menu";
}

TEST_F(ClickMenuTest, ADoubleClickClosesTheTabOnlyWhenItsPressHitTheSameTab) {
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    NewTab(*state_, folder_->Path());
    NewTab(*state_, folder_->Path());
    ASSERT_EQ(state_->tabs.tabs.size(), 3u);
    ui::HitResult tab;
    tab.element = ui::ElementId::Tab;
    tab.index = 1;
    state_->settings.close_tab_on_double_click = false;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, tab, 10, 10));
    // Stands in for the release of the button. The press on a tab has captured the mouse and
    // marked the tab as pressed, and without clearing both the following steps would run in the
    // middle of a possible drag.
    if (GetCapture() == window_) ReleaseCapture();
    state_->pointer.parts.tabPressed = false;
    EXPECT_EQ(state_->tabs.active_tab, 1u);
    EXPECT_FALSE(CloseTabOnDoubleClick(*state_, tab)) << "the setting is off";
    EXPECT_EQ(state_->tabs.tabs.size(), 3u);

    state_->settings.close_tab_on_double_click = true;
    // Records a press on tab 2 while the double click arrives on tab 1. The two have to agree
    // before a tab is closed, so that a tab sliding under the pointer is not closed by a click
    // meant for another.
    NoteTabPress(*state_, 2);
    EXPECT_FALSE(CloseTabOnDoubleClick(*state_, tab)) << "the press hit another tab";
    HandleElementPress(*state_, window_, vm, tab, 10, 10);
    if (GetCapture() == window_) ReleaseCapture();
    state_->pointer.parts.tabPressed = false;
    EXPECT_TRUE(CloseTabOnDoubleClick(*state_, tab));
    EXPECT_EQ(state_->tabs.tabs.size(), 2u);
    // Two tabs are left, so index 1 still exists and the refusal does not come from the range. The
    // recorded press was used up by closing the first tab.
    EXPECT_FALSE(CloseTabOnDoubleClick(*state_, tab)) << "one press closes one tab";

    // A tab's sidebar entry counts as the tab.
    ui::HitResult entry;
    entry.element = ui::ElementId::SidebarItem;
    // The number at the end of the text is the index of the tab, so this entry stands for the
    // second one. The hit has no tab index of its own.
    entry.text = L"quorl:tab:1";
    HandleElementPress(*state_, window_, vm, entry, 10, 10);
    EXPECT_TRUE(CloseTabOnDoubleClick(*state_, entry));
    EXPECT_EQ(state_->tabs.tabs.size(), 1u);
    state_->settings.close_tab_on_double_click = false;
}

TEST_F(ClickMenuTest, TheMissingItemsButtonEmptiesTheTrayOfMissingItems) {
    state_->tray.Clear();
    state_->tray.AddGroup({folder_->Child(L"file1.txt")}, false);
    // This file was never created, so its group holds a missing item, while file1.txt comes from
    // the suite's setup. After the press the first group must be left with its one item, and the
    // group of the missing file must be gone as a whole.
    state_->tray.AddGroup({folder_->Child(L"gone.txt")}, false);
    ASSERT_EQ(state_->tray.ItemCount(), 2);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ui::HitResult hit;
    hit.element = ui::ElementId::TrayMissingAction;
    hit.index = 1;
    EXPECT_TRUE(HandleElementPress(*state_, window_, vm, hit, 10, 10));
    EXPECT_EQ(state_->tray.ItemCount(), 1);
    ASSERT_EQ(state_->tray.groups.size(), 1u);
    EXPECT_EQ(Plain(state_->tray.groups[0].items[0].path), Plain(folder_->Child(L"file1.txt")));
    state_->tray.Clear();
}

TEST_F(ClickMenuTest, ASearchFilterChipDropsDownItsOptionsAndThePaneHeaderMoreButtonItsViewMenu) {
    // The type, date and size chips open their options; the chips past them stay closed.
    NavigateTo(*state_, L"quorl:search:report");
    // A single pass over the waiting messages is enough here, because the chips belong to the
    // search location itself and do not need finished results.
    test::PumpWindowMessages();
    const std::optional<POINT> date = FindHitInPaneTop(
        [](const ui::HitResult& hit) { return hit.element == ui::ElementId::SearchFilterChip && hit.index == 1; });
    ASSERT_TRUE(date.has_value()) << "the date chip";
    // The answer 4 belongs to the fourth entry, which the label check below reads at index 3.
    // Choosing it rewrites the search location, so the path must differ from the first one and
    // still be a search.
    answer_ = 4;
    LeftClick(*date);
    ASSERT_EQ(record_.shown, 1);
    ASSERT_EQ(record_.entries.size(), 6u);
    EXPECT_EQ(record_.entries[3].label, L"This week");
    EXPECT_NE(Pane().path, L"quorl:search:report") << "the chosen date is written into the query";
    EXPECT_TRUE(Pane().path.starts_with(L"quorl:search:"));
    test::PumpWindowMessages();
    for (const int32_t chip : {3, 4}) {
        const std::optional<POINT> further = FindHitInPaneTop([chip](const ui::HitResult& hit) {
            return hit.element == ui::ElementId::SearchFilterChip && hit.index == chip;
        });
        // Not every chip has to be found within the scanned strip. A missing one is passed over,
        // and one that is there must leave the menu count at 1.
        if (!further.has_value()) continue;
        LeftClick(*further);
        EXPECT_EQ(record_.shown, 1) << "chip " << chip << " opens nothing";
    }

    Open(folder_->Path());
    answer_ = 0;
    // Starts the count again for the second half, which is about another button. The answer was
    // set back to 0 just before, so the view menu is opened and looked at but nothing in it is
    // run.
    record_ = MenuRecord{};
    const std::optional<POINT> more =
        FindHitInPaneTop([](const ui::HitResult& hit) { return hit.element == ui::ElementId::ViewMore; });
    ASSERT_TRUE(more.has_value()) << "the pane header's More button";
    LeftClick(*more);
    ASSERT_EQ(record_.shown, 1);
    EXPECT_EQ(record_.entries.back().id, 182u);
}

}  // namespace
}  // namespace quorl
