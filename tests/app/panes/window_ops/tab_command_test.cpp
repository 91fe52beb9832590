// The tab and pane commands of a window: new tabs, finding and activating the tab that shows a
// path, closing tabs (the last one closes a real window), focusing panes with their keys, and the
// split layouts with their hidden panes, compare flags and swaps.

#include "app/panes/window_ops/tab_commands.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/input/key_input.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/pane_layout.h"
#include "app/places/places_catalog.h"
#include "ui/view_model/window_ops/window_title.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::ListLayoutPanes;
using quorl::app::LayoutTab;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::ui::ViewMode;

// A pane opened on D:\Work holds the extended form of that path, so expected values go through the
// same conversion instead of spelling out the prefix.
std::wstring Extended(const std::wstring& path) { return quorl::fs::ToExtendedPath(path); }

// A plain top-level window that is never shown: the commands post to it and set its caption.
class PlainWindow {
public:
    PlainWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTabCommandTest";
        // The result is not checked: the class stays registered for the life of the process, so a
        // second PlainWindow finds the name taken, the call fails, and the class from the first
        // one still serves CreateWindowExW.
        RegisterClassW(&wc);
        // The style has no WS_VISIBLE, which is what keeps the window off the screen. Its caption
        // starts out empty.
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    }
    ~PlainWindow() {
        // The handle is null when creation failed. Windows lets only the creating thread destroy a
        // window, so the object has to live and die on one thread.
        if (window_ != nullptr) DestroyWindow(window_);
    }
    // A copy would hold the same handle and destroy the window a second time.
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HWND get() const { return window_; }

    // Takes a posted WM_CLOSE out of the queue; false when none is there.
    bool TakeClose() const {
        MSG message{};
        // The filter runs from WM_CLOSE to WM_CLOSE on this one window, so other queued messages
        // stay where they are. PM_REMOVE makes the answer count one message per call, which lets a
        // test call twice to see that only one was posted.
        return PeekMessageW(&message, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }

private:
    HWND window_ = nullptr;
};

// Each test works on one AppState as the commands would see it in a running window: tabs are put
// in by hand, one is made active, a command runs, and the state is read back. No message loop
// runs, so whatever a command posts waits in the queue until the test takes it out.
class TabCommandTest : public testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }

    // A layout tab whose tree shows the first `shown` panes of the locations as preset `kind`;
    // the others are held but hidden.
    std::vector<Pane*> AddTab(std::initializer_list<std::wstring> locations, int32_t kind = 0, size_t shown = 1) {
        // The tab owns its panes; the returned pointers only observe them and dangle once the tab
        // is closed or the strip is cleared.
        std::vector<Pane*> panes = AddLayoutTab(state_, locations);
        LayoutTab& tab = *state_.tabs.tabs.back();
        tab.layout_kind = kind;
        // The count must not exceed the number of locations, since it moves an iterator into the
        // list, and it has to suit the preset: the tests pass 1 for kind 0, 2 for kind 1 and 3 for
        // kind 3. With two locations, kind 0 and a count of 1, the tab holds two panes and its
        // tree has one leaf.
        tab.layout_root = quorl::app::BuildPresetLayout(kind, std::vector<Pane*>(panes.begin(), panes.begin() + shown));
        return panes;
    }

    // Makes the tab at the index active and points the window at its first pane.
    void Activate(size_t index) {
        // The index has to be written first because the sync works from it. Which pane gets the
        // focus depends on the tab's own active_pane_index: a test that sets it to 1 beforehand
        // gets the second pane.
        state_.tabs.active_tab = index;
        quorl::SyncActiveTab(state_);
    }

    // The index is not checked. The reference names the tab object, not its slot in the strip, so
    // it holds while other tabs come and go, but not after this tab is closed.
    LayoutTab& Tab(size_t index) { return *state_.tabs.tabs[index]; }

    // Opens the address edit over `window`, so that the commands find an edit to end.
    void OpenAddressEdit(const PlainWindow& window) {
        // The handle stays in the state after this returns, so the window must outlive the
        // commands that the test runs next.
        state_.hwnd = window.get();
        quorl::BeginAddressEdit(state_);
    }

    // GoogleTest builds a new fixture for every test, so nothing carries over between tests. The
    // cases of one loop do share this object, which is why loops that need a fresh strip clear the
    // tabs first.
    AppState state_;
};

TEST_F(TabCommandTest, NewTabWithoutPathOpensThisPcBehindTheTabs) {
    std::vector<Pane*> first = AddTab({L"C:\\A"});
    AddTab({L"C:\\B"});
    Tab(0).pinned = true;
    // A mode set on the focused pane gives the new tab something to start from, so that the later
    // check can show the folder view defaults winning over it.
    first[0]->view_mode = ViewMode::kList;
    Activate(0);

    quorl::NewTab(state_, L"");

    ASSERT_EQ(state_.tabs.tabs.size(), 3u);
    EXPECT_EQ(state_.tabs.active_tab, 2u);
    ASSERT_EQ(Tab(2).panes.size(), 1u);
    Pane* added = Tab(2).panes[0].get();
    EXPECT_EQ(state_.activePane, added);
    EXPECT_TRUE(added->path.empty()) << "the This PC view, not the C:\\ that a new tab starts at";
    EXPECT_NE(added->requested_generation, 0u) << "the drive list is requested";
    // The new tab starts from the focused pane's view, and loading the location then applies the
    // folder view defaults, which decide for This PC.
    EXPECT_EQ(static_cast<uint8_t>(added->view_mode), state_.settings.folder_view_defaults.default_mode);
    EXPECT_TRUE(added->is_active);
}

TEST_F(TabCommandTest, OpenInNewTabAndNewTabWithPath) {
    struct Case {
        const char* name;
        bool through_new_tab;
        std::wstring path;
        std::wstring shown;
    };
    // An empty path means different things to the two commands: OpenInNewTab goes to C:\, while
    // NewTab, as the test before this one shows, opens This PC.
    const Case cases[] = {
        {"empty path", false, L"", Extended(L"C:\\")},
        {"a folder", false, L"D:\\Work", Extended(L"D:\\Work")},
        {"new tab with a folder", true, L"E:\\Music", Extended(L"E:\\Music")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        // The list is emptied so that the entry found at its front must come from this case and
        // not from the one before.
        state_.places.recent_items.clear();
        AddTab({L"C:\\Start"});
        Activate(0);

        if (c.through_new_tab) {
            quorl::NewTab(state_, c.path);
        } else {
            quorl::OpenInNewTab(state_, c.path);
        }

        ASSERT_EQ(state_.tabs.tabs.size(), 2u);
        EXPECT_EQ(state_.tabs.active_tab, 1u);
        ASSERT_NE(state_.activePane, nullptr);
        EXPECT_EQ(state_.activePane, Tab(1).panes[0].get());
        EXPECT_EQ(state_.activePane->path, c.shown);
        EXPECT_NE(state_.activePane->requested_generation, 0u);
        ASSERT_FALSE(state_.places.recent_items.empty());
        // The recent list keeps paths in catalog form, not in the extended form that the pane
        // holds, so the expected path is converted too.
        EXPECT_EQ(state_.places.recent_items.front().path, quorl::app::CatalogPath(c.shown));
        EXPECT_EQ(state_.places.recent_items.front().kind, 2);
    }
}

TEST_F(TabCommandTest, FindTabShowingLooksOnlyAtShownPanes) {
    AddTab({L"C:\\Temp", L"quorl:recent"}, 1, 2);
    // C:\Users is held by this tab, but its one-pane layout hides it.
    std::vector<Pane*> hiding = AddTab({L"D:\\Work", L"C:\\Users"}, 0, 1);
    // C:\Users is now held twice: hidden in tab 1 and shown in tab 2. A search that looked at
    // every held pane would stop at index 1, so an answer of 2 shows that the layout tree is
    // consulted.
    std::vector<Pane*> showing = AddTab({L"E:\\Other", L"C:\\Users"}, 1, 2);

    struct Case {
        const char* name;
        std::wstring path;
        int32_t index;
        Pane* pane;
    };
    // The program location is on screen in tab 0 and still gives -1: only folders can be found
    // this way. The two C:\Users rows differ from the pane's path in letter case and in prefix,
    // and both must match.
    const Case cases[] = {
        {"other letter case", L"c:\\users", 2, showing[1]},
        {"extended form", L"\\\\?\\C:\\USERS", 2, showing[1]},
        {"first pane of a tab", L"d:\\work", 1, hiding[0]},
        {"a program location", L"quorl:recent", -1, nullptr},
        {"empty path", L"", -1, nullptr},
        {"nobody shows it", L"C:\\Nowhere", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pointer that is neither null nor a real pane shows whether a miss writes null. It is
        // compared and never followed.
        Pane* found = reinterpret_cast<Pane*>(1);
        EXPECT_EQ(quorl::FindTabShowing(state_, c.path, &found), c.index);
        EXPECT_EQ(found, c.pane);
        EXPECT_EQ(quorl::FindTabShowing(state_, c.path), c.index) << "without asking for the pane";
    }

    // The tab that showed C:\Users goes, which leaves only the tab that hides it. The pointers in
    // showing are dead from here on.
    state_.tabs.tabs.pop_back();
    EXPECT_EQ(quorl::FindTabShowing(state_, L"C:\\Users"), -1) << "the hidden pane is never found";
}

TEST_F(TabCommandTest, ActivateTabShowingFocusesFlashesAndNotesTheFolder) {
    AddTab({L"C:\\Zero"});
    AddTab({L"C:\\One"});
    AddTab({L"C:\\Two"});
    std::vector<Pane*> third = AddTab({L"E:\\Left", L"E:\\Right"}, 1, 2);
    Activate(0);
    const PlainWindow window;
    OpenAddressEdit(window);
    ASSERT_TRUE(state_.omnibar.shown);
    // A rename counts as under way while its row is not -1. With the address edit and the filter
    // box also open, the activation has three edits to end.
    state_.rename.row = 0;
    state_.filterEdit.open = true;

    // The flash time must lie between two readings of the same clock. The bounds are inclusive
    // because GetTickCount64 advances in steps of several milliseconds, so all three values are
    // often equal.
    const uint64_t before = GetTickCount64();
    // The path differs in case from E:\Right and belongs to the second pane of the last tab, so
    // the call has to change both the active tab and the focused pane inside it.
    ASSERT_TRUE(quorl::ActivateTabShowing(state_, L"e:\\right"));
    const uint64_t after = GetTickCount64();

    EXPECT_EQ(state_.tabs.active_tab, 3u);
    EXPECT_EQ(state_.activePane, third[1]);
    EXPECT_TRUE(third[1]->is_active);
    EXPECT_FALSE(third[0]->is_active);
    EXPECT_EQ(Tab(3).active_pane_index, 1);
    EXPECT_FALSE(state_.omnibar.shown);
    EXPECT_EQ(state_.rename.row, -1);
    EXPECT_FALSE(state_.filterEdit.open);
    ASSERT_FALSE(state_.places.recent_items.empty());
    // Keys are compared instead of the texts, so the check does not depend on whether the entry is
    // spelled as the caller wrote it or as the pane holds it.
    EXPECT_EQ(quorl::app::PathKey(state_.places.recent_items.front().path), quorl::app::PathKey(L"E:\\Right"));
    EXPECT_EQ(state_.places.recent_items.front().kind, 2);
    EXPECT_EQ(state_.flashedTab, &Tab(3));
    EXPECT_GE(state_.flashTick, before);
    EXPECT_LE(state_.flashTick, after);

    // A path that no tab shows changes nothing.
    state_.flashedTab = nullptr;
    // The flash mark was cleared just before, so a flash set by the failing call could not hide
    // behind the earlier one.
    const size_t recent = state_.places.recent_items.size();
    EXPECT_FALSE(quorl::ActivateTabShowing(state_, L"C:\\Elsewhere"));
    EXPECT_EQ(state_.tabs.active_tab, 3u);
    EXPECT_EQ(state_.activePane, third[1]);
    EXPECT_EQ(state_.flashedTab, nullptr);
    EXPECT_EQ(state_.places.recent_items.size(), recent);
}

TEST_F(TabCommandTest, FlashLayoutTabIgnoresIndicesOutsideTheStrip) {
    AddTab({L"C:\\A"});
    AddTab({L"C:\\B"});
    // Two tabs have the indices 0 and 1, so 2 is the first one outside.
    quorl::FlashLayoutTab(state_, 2);
    EXPECT_EQ(state_.flashedTab, nullptr);
    quorl::FlashLayoutTab(state_, 1);
    EXPECT_EQ(state_.flashedTab, &Tab(1));
    EXPECT_NE(state_.flashTick, 0u);
}

TEST_F(TabCommandTest, ClosingTheOnlyTabClosesTheWindowWhenTheSettingsSaySo) {
    PlainWindow window;
    ASSERT_NE(window.get(), nullptr);
    state_.hwnd = window.get();
    struct Case {
        const char* name;
        bool pinned;
        bool close_window;
        bool posts_close;
    };
    // Only an unpinned tab with the setting on posts WM_CLOSE. A pin wins over the setting.
    const Case cases[] = {
        {"setting on", false, true, true},
        {"setting off", false, false, false},
        {"pinned, setting on", true, true, false},
        {"pinned, setting off", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        AddTab({L"C:\\Only"});
        Tab(0).pinned = c.pinned;
        Activate(0);
        state_.settings.close_window_with_last_tab = c.close_window;

        quorl::CloseTab(state_, 0);

        // The command only posts the message, and nothing dispatches it here, so one window serves
        // all the cases.
        EXPECT_EQ(window.TakeClose(), c.posts_close);
        // The second look also leaves the queue without a WM_CLOSE that the next case could
        // mistake for its own.
        EXPECT_FALSE(window.TakeClose()) << "posted once at most";
        ASSERT_EQ(state_.tabs.tabs.size(), 1u) << "the tab stays in any case";
        EXPECT_EQ(state_.activePane, Tab(0).panes[0].get());
    }
    // The window dies with this test body, before the fixture that holds the state, so the handle
    // is taken out first.
    state_.hwnd = nullptr;
}

TEST_F(TabCommandTest, CloseTabAmongSeveral) {
    PlainWindow window;
    state_.hwnd = window.get();
    AddTab({L"C:\\Pinned"});
    AddTab({L"C:\\B"});
    AddTab({L"C:\\C"});
    Tab(0).pinned = true;
    Activate(1);

    quorl::CloseTab(state_, 0);
    EXPECT_EQ(state_.tabs.tabs.size(), 3u) << "a pinned tab is not closed";
    EXPECT_EQ(state_.tabs.active_tab, 1u);

    quorl::CloseTab(state_, 7);
    EXPECT_EQ(state_.tabs.tabs.size(), 3u) << "an index outside the strip does nothing";

    LayoutTab* closing = &Tab(1);
    // The flash refers to its tab by address, so closing that tab has to clear the mark or it
    // would point at freed memory.
    state_.flashedTab = closing;
    quorl::CloseTab(state_, 1);
    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.flashedTab, nullptr) << "the flash does not outlive its tab";
    // C moved from index 2 to 1 when B went.
    EXPECT_EQ(Tab(1).panes[0]->path, Extended(L"C:\\C"));
    // The check follows whichever tab became active, and asks only that the focus lies in that
    // tab.
    EXPECT_EQ(state_.activePane, Tab(state_.tabs.active_tab).panes[0].get());
    EXPECT_FALSE(window.TakeClose()) << "the window stays while tabs remain";

    // A pinned tab would refuse to close, so ending with one tab here also shows that closing B
    // had made C active and not the pinned one.
    quorl::CloseActiveTab(state_);
    ASSERT_EQ(state_.tabs.tabs.size(), 1u) << "the pinned tab is left, now active";
    EXPECT_EQ(state_.tabs.active_tab, 0u);
    EXPECT_EQ(state_.activePane, Tab(0).panes[0].get());
    EXPECT_FALSE(window.TakeClose());
    state_.hwnd = nullptr;
}

TEST_F(TabCommandTest, SetActivePaneEndsEditsAndStartsItsOwnScroll) {
    std::vector<Pane*> panes = AddTab({L"C:\\Left", L"C:\\Right"}, 1, 2);
    Activate(0);
    // The window has one smooth scroll for all its panes. It is set to a running scroll towards 40
    // while the next pane rests at 120, so the focus change must stop the movement and take over
    // 120; otherwise the new pane would be scrolled to the old pane's target.
    panes[1]->scroll_y = 120.0f;
    state_.smoothScroll.targetY = 40.0f;
    state_.smoothScroll.active = true;
    const PlainWindow window;
    OpenAddressEdit(window);
    ASSERT_TRUE(state_.omnibar.shown);
    state_.rename.row = 0;
    state_.filterEdit.open = true;

    quorl::SetActivePane(state_, panes[1]);

    EXPECT_EQ(state_.activePane, panes[1]);
    EXPECT_TRUE(panes[1]->is_active);
    EXPECT_FALSE(panes[0]->is_active);
    EXPECT_EQ(Tab(0).active_pane_index, 1);
    EXPECT_EQ(state_.smoothScroll.targetY, 120.0f);
    EXPECT_FALSE(state_.smoothScroll.active);
    EXPECT_FALSE(state_.omnibar.shown);
    EXPECT_EQ(state_.rename.row, -1);
    EXPECT_FALSE(state_.filterEdit.open);

    // Null and the active pane change nothing.
    state_.omnibar.shown = true;
    // The flag was raised by hand as a marker: a call that really changed the focus would end the
    // address edit and lower it.
    quorl::SetActivePane(state_, nullptr);
    quorl::SetActivePane(state_, panes[1]);
    EXPECT_TRUE(state_.omnibar.shown);
    EXPECT_EQ(state_.activePane, panes[1]);
}

TEST_F(TabCommandTest, FocusingAPaneRefreshesAFolderThatChangedMeanwhile) {
    struct Case {
        const char* name;
        std::wstring path;
        bool stale;
        bool flagged;
        bool loading;
        bool reloads;
    };
    // A focused pane is listed again when its cached folder is stale or a new item waits to be
    // selected, and then only if it is not already loading. Network folders and This PC are left
    // alone even when stale.
    const Case cases[] = {
        {"stale folder", L"C:\\Stale", true, false, false, true},
        {"fresh folder", L"C:\\Fresh", false, false, false, false},
        {"new item waits for selection", L"C:\\Created", false, true, false, true},
        {"stale but loading", L"C:\\Busy", true, false, true, false},
        {"stale network folder", L"\\\\server\\share\\x", true, false, false, false},
        {"This PC", L"", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        std::vector<Pane*> panes = AddTab({L"C:\\Focused", Extended(c.path)}, 1, 2);
        Activate(0);
        Pane& target = *panes[1];
        // With a listing whose path equals the pane's own, the pane counts as loaded. Only the
        // reason under test can then cause a request.
        target.listing = quorl::test::ListingOfPaths({Extended(c.path) + L"\\a.txt"});
        target.listing_path = target.path;
        target.loading = c.loading;
        // The entry goes in before it is marked, so that the stale mark is the last thing the
        // cache hears about the folder.
        state_.listingCache.Put(target.path, target.listing);
        if (c.stale) state_.listingCache.MarkStale(target.path);
        if (c.flagged) {
            // The selection is added and resolved with the same number, path and view serial. It
            // names new.txt, while the listing holds only a.txt, so the row to select can appear
            // only after another listing.
            target.pending_selections.Add(7, target.path, target.view_serial);
            ASSERT_TRUE(target.pending_selections.Resolve(7, target.path, target.view_serial, target.path + L"\\new.txt"));
        }

        quorl::SetActivePane(state_, &target);

        EXPECT_EQ(state_.activePane, &target);
        // A pane starts with generation 0, so any other value means that a listing was requested.
        EXPECT_EQ(target.requested_generation != 0, c.reloads);
        EXPECT_EQ(target.listing != nullptr, true) << "the shown rows stay while the folder is listed again";
    }
}

TEST_F(TabCommandTest, FocusNextPaneFollowsTheTreeAndWraps) {
    std::vector<Pane*> panes = AddTab({L"C:\\1", L"C:\\2", L"C:\\3", L"C:\\Hidden"}, 3, 3);
    Activate(0);
    // From the first pane, four steps give 2, 3, 1, 2. The fourth pane is held by the tab but is
    // not in the tree, so the focus never lands on it.
    const std::vector<Pane*> expected = {panes[1], panes[2], panes[0], panes[1]};
    for (size_t step = 0; step < expected.size(); ++step) {
        SCOPED_TRACE(step);
        quorl::FocusNextPane(state_);
        EXPECT_EQ(state_.activePane, expected[step]);
    }

    // A focused pane that the tree does not show hands the focus to the second shown pane.
    state_.activePane = panes[3];
    quorl::FocusNextPane(state_);
    EXPECT_EQ(state_.activePane, ListLayoutPanes(Tab(0))[1]);

    state_.tabs.tabs.clear();
    std::vector<Pane*> single = AddTab({L"C:\\Alone"});
    // Clearing the strip destroyed the pane that had the focus, so the state has to be pointed at
    // the new tab before the next command uses it.
    Activate(0);
    quorl::FocusNextPane(state_);
    EXPECT_EQ(state_.activePane, single[0]);
}

TEST_F(TabCommandTest, KeysMoveTheFocusAndCloseTheTab) {
    PlainWindow window;
    state_.hwnd = window.get();
    std::vector<Pane*> panes = AddTab({L"C:\\Left", L"C:\\Right"}, 1, 2);
    AddTab({L"C:\\Second"});
    Activate(0);

    EXPECT_EQ(quorl::HandleKeyDown(&state_, window.get(), WM_KEYDOWN, VK_F6, 0), 0);
    EXPECT_EQ(state_.activePane, panes[1]);

    BYTE keys[256]{};
    // The thread's key state is saved here and put back after the loop, so that later tests do not
    // run with Ctrl held down.
    ASSERT_TRUE(GetKeyboardState(keys));
    BYTE held[256];
    std::copy(std::begin(keys), std::end(keys), held);
    struct Case {
        const char* name;
        bool shift;
        size_t tabs_after;
    };
    // The order matters because both cases share one strip: the first must leave both tabs, and
    // the second then closes one of them.
    const Case cases[] = {
        {"Ctrl+Shift+W is not this command", true, 2},
        {"Ctrl+W closes the active tab", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The high bit of a byte marks a key as down. SetKeyboardState changes what GetKeyState
        // reports on this thread, so the handler sees Ctrl as if it were held.
        held[VK_CONTROL] = 0x80;
        held[VK_SHIFT] = c.shift ? 0x80 : 0;
        ASSERT_TRUE(SetKeyboardState(held));
        quorl::HandleKeyDown(&state_, window.get(), WM_KEYDOWN, 'W', 0);
        EXPECT_EQ(state_.tabs.tabs.size(), c.tabs_after);
    }
    SetKeyboardState(keys);
    EXPECT_EQ(state_.activePane, Tab(0).panes[0].get());
    state_.hwnd = nullptr;
}

TEST_F(TabCommandTest, SplitLayoutsKeepTheirHiddenPanes) {
    std::vector<Pane*> first = AddTab({Extended(L"D:\\Work")});
    Activate(0);
    first[0]->view_mode = ViewMode::kTiles;
    // The user chose tiles for this folder, so the added panes keep them when they load it.
    state_.settings.folder_view_defaults.SetViewMode(Extended(L"D:\\Work"), static_cast<uint8_t>(ViewMode::kTiles));
    // The two sets have different lengths, five and four, and each adds up to 1. Copying one into
    // the other would show.
    first[0]->column_fractions = {0.4f, 0.2f, 0.2f, 0.1f, 0.1f};
    first[0]->search_column_fractions = {0.5f, 0.3f, 0.1f, 0.1f};

    quorl::SetSplitLayout(state_, 4);
    LayoutTab& tab = Tab(0);
    ASSERT_EQ(tab.panes.size(), 4u);
    EXPECT_EQ(tab.layout_kind, 4);
    std::vector<Pane*> all;
    std::vector<uint64_t> generations;
    for (const std::unique_ptr<Pane>& pane : tab.panes) {
        const bool added = pane.get() != first[0];
        all.push_back(pane.get());
        // The numbers are kept so that a later change can reveal a reload when the hidden panes
        // come back.
        generations.push_back(pane->requested_generation);
        EXPECT_EQ(pane->path, Extended(L"D:\\Work"));
        EXPECT_EQ(pane->view_mode, ViewMode::kTiles);
        EXPECT_EQ(pane->column_fractions, first[0]->column_fractions);
        EXPECT_EQ(pane->search_column_fractions, first[0]->search_column_fractions);
        // The first pane was there before the split, so the split owes it no load.
        if (added) {
            EXPECT_NE(pane->requested_generation, 0u) << "every added pane is loading";
        }
    }
    // The tree lists its leaves in the order in which the tab holds the panes.
    EXPECT_EQ(ListLayoutPanes(tab), all);
    EXPECT_EQ(state_.activePane, first[0]);

    quorl::SetSplitLayout(state_, 0);
    EXPECT_EQ(tab.layout_kind, 0);
    EXPECT_EQ(ListLayoutPanes(tab), std::vector<Pane*>{first[0]});
    EXPECT_EQ(tab.panes.size(), 4u) << "the other three stay, hidden";

    // The offset is set while this pane is hidden. Finding it again later shows that the pane
    // object itself survived and was not replaced by a new one for the same folder.
    all[2]->scroll_y = 33.0f;
    quorl::SetSplitLayout(state_, 4);
    ASSERT_EQ(tab.panes.size(), 4u);
    EXPECT_EQ(ListLayoutPanes(tab), all) << "the same four panes again";
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(tab.panes[i]->requested_generation, generations[i]) << "pane " << i << " was not loaded again";
    }
    EXPECT_EQ(all[2]->scroll_y, 33.0f);
}

TEST_F(TabCommandTest, SplitLayoutMovesTheFocusAndTargetIntoTheShownPanes) {
    std::vector<Pane*> panes = AddTab({L"C:\\A", L"C:\\B"}, 1, 2);
    Tab(0).active_pane_index = 1;
    Tab(0).target_pane_index = 0;
    Activate(0);
    ASSERT_EQ(state_.activePane, panes[1]);
    ASSERT_EQ(state_.secondPane, panes[0]);

    // One leaf is left for two panes. The focused pane gets it although it is second in the tab,
    // so the user keeps what they were working in.
    quorl::SetSplitLayout(state_, 0);

    EXPECT_EQ(ListLayoutPanes(Tab(0)), std::vector<Pane*>{panes[1]}) << "the focused pane is the one shown";
    EXPECT_EQ(state_.activePane, panes[1]);
    EXPECT_EQ(state_.secondPane, nullptr) << "a hidden pane is no target";
    EXPECT_FALSE(panes[0]->is_current);
    EXPECT_FALSE(panes[1]->is_current);
}

TEST_F(TabCommandTest, TheSettingsPageIsShownAlone) {
    std::vector<Pane*> panes = AddTab({L"quorl:settings", L"C:\\Other"}, 1, 2);
    Activate(0);

    quorl::SetSplitLayout(state_, 1);
    // A refused layout also adds no panes: a four-way split would have raised the count from 2 to
    // 4.
    quorl::SetSplitLayout(state_, 4);
    EXPECT_EQ(Tab(0).layout_kind, 1) << "no split layout while the settings page is focused";
    EXPECT_EQ(Tab(0).panes.size(), 2u);

    quorl::SetSplitLayout(state_, 0);
    EXPECT_EQ(Tab(0).layout_kind, 0);
    EXPECT_EQ(ListLayoutPanes(Tab(0)), std::vector<Pane*>{panes[0]});
}

TEST_F(TabCommandTest, CompareFlagsNeedTwoPanes) {
    AddTab({L"C:\\A", L"C:\\B"}, 1, 2);
    Activate(0);
    Tab(0).compare_folders = true;
    Tab(0).compare_only_differences = true;
    struct Step {
        int32_t kind;
        bool kept;
    };
    // The steps run on one tab, each from the layout the last one left. Kinds 2 and 1 show two
    // panes, and kind 3 shows three, which ends the comparison. That step comes last because
    // nothing here would raise the flags again.
    const Step steps[] = {{2, true}, {1, true}, {3, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        quorl::SetSplitLayout(state_, step.kind);
        EXPECT_EQ(Tab(0).compare_folders, step.kept);
        EXPECT_EQ(Tab(0).compare_only_differences, step.kept);
    }
}

TEST_F(TabCommandTest, SwapSplitPanes) {
    struct Case {
        const char* name;
        std::wstring layout;
        bool swaps;
    };
    // The text names a node before its children: V puts two parts side by side, H stacks them, and
    // P is a pane. VPHPP is thus a pane beside a stacked pair.
    const Case cases[] = {
        {"two leaves side by side", L"VPP", true},
        {"two leaves stacked", L"HPP", true},
        {"a split inside the split", L"VPHPP", false},
        {"a single leaf", L"P", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        std::vector<Pane*> panes = AddLayoutTab(state_, {L"C:\\A", L"C:\\B", L"C:\\C"});
        LayoutTab& tab = Tab(0);
        size_t position = 0;
        size_t cursor = 0;
        // Parsing starts at the first character and hands out panes from the first. VPP takes A
        // and B and leaves C hidden.
        tab.layout_root = quorl::app::ParseLayoutText(c.layout, position, panes, cursor);
        ASSERT_NE(tab.layout_root, nullptr);
        tab.layout_kind = quorl::app::LayoutKindOfTree(tab.layout_root.get());
        const quorl::app::ListingSnapshot left = quorl::test::ListingOfPaths({L"C:\\A\\x"});
        const quorl::app::ListingSnapshot right = quorl::test::ListingOfPaths({L"C:\\B\\x"});
        tab.compare_left = left;
        tab.compare_right = right;
        Activate(0);
        // Both fields refer to panes by position. After a swap the same number would mean the
        // other pane, so the command must reset them to -1.
        state_.pressedPaneSlot = 1;
        state_.hover.row_pane = 0;
        const std::wstring before = quorl::app::LayoutText(tab.layout_root.get());
        const std::vector<Pane*> shown_before = ListLayoutPanes(tab);

        quorl::SwapSplitPanes(state_);

        EXPECT_EQ(state_.activePane, panes[0]) << "the focus stays on the same pane";
        if (c.swaps) {
            // A and B trade places in the tree and in the tab's list alike, and the compare
            // snapshots trade sides with them. Hidden C keeps place 2.
            EXPECT_EQ(ListLayoutPanes(tab), (std::vector<Pane*>{panes[1], panes[0]}));
            EXPECT_EQ(tab.panes[0].get(), panes[1]);
            EXPECT_EQ(tab.panes[1].get(), panes[0]);
            EXPECT_EQ(tab.panes[2].get(), panes[2]);
            EXPECT_EQ(tab.compare_left, right);
            EXPECT_EQ(tab.compare_right, left);
            EXPECT_EQ(tab.active_pane_index, 1) << "the focused pane's new place";
            EXPECT_EQ(state_.pressedPaneSlot, -1);
            EXPECT_EQ(state_.hover.row_pane, -1);
        } else {
            EXPECT_EQ(ListLayoutPanes(tab), shown_before);
            EXPECT_EQ(tab.panes[0].get(), panes[0]);
            EXPECT_EQ(tab.compare_left, left);
            EXPECT_EQ(state_.pressedPaneSlot, 1);
        }
        EXPECT_EQ(quorl::app::LayoutText(tab.layout_root.get()), before) << "the shape stays";
    }
}

TEST_F(TabCommandTest, ActivateTabLoadsTheShownPanesOnce) {
    AddTab({L"C:\\First"});
    // This tab has never been active, so both of its panes still have generation 0.
    std::vector<Pane*> second = AddTab({L"C:\\Never", L"C:\\Hidden"}, 0, 1);
    Activate(0);
    const PlainWindow window;
    OpenAddressEdit(window);
    ASSERT_TRUE(state_.omnibar.shown);

    quorl::ActivateTab(state_, 1);

    EXPECT_EQ(state_.tabs.active_tab, 1u);
    EXPECT_EQ(state_.activePane, second[0]);
    EXPECT_FALSE(state_.omnibar.shown);
    EXPECT_NE(second[0]->requested_generation, 0u) << "a pane never loaded starts loading";
    EXPECT_EQ(second[1]->requested_generation, 0u) << "a hidden pane is not loaded";

    // The strip has two tabs, so index 2 names none and the active tab stays.
    quorl::ActivateTab(state_, 2);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
}

TEST_F(TabCommandTest, WindowTitleFollowsTheActivePane) {
    PlainWindow window;
    state_.hwnd = window.get();
    // With no tab there is no folder to name, so the caption is the program name alone. True means
    // that the caption was set.
    EXPECT_TRUE(quorl::UpdateWindowTitle(state_));
    EXPECT_FALSE(quorl::UpdateWindowTitle(state_)) << "an unchanged caption is not set again";
    wchar_t caption[64]{};
    GetWindowTextW(window.get(), caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Quorl");

    std::vector<Pane*> panes = AddTab({Extended(L"C:\\Music"), Extended(L"C:\\Films")}, 1, 2);
    Activate(0);
    // The title is not updated by hand here: the focus change does it, and the caption shows the
    // folder's name without the rest of its path.
    quorl::SetActivePane(state_, panes[1]);
    GetWindowTextW(window.get(), caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Films \u2014 Quorl");
    state_.hwnd = nullptr;
}

}  // namespace
