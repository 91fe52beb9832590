// The window's watches of the shown folders, the path keys, and the caption.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/window/window_display_name.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "ui/view_model/window_ops/window_title.h"

namespace {

// Owns one message-only window: with HWND_MESSAGE as parent it never shows on screen, yet it is a
// real HWND that can hold a caption and serve as a key in the window registry. Copying is deleted
// because two owners would each destroy the same handle.
class WindowServicesMessageWindow {
public:
    WindowServicesMessageWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~WindowServicesMessageWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    WindowServicesMessageWindow(const WindowServicesMessageWindow&) = delete;
    WindowServicesMessageWindow& operator=(const WindowServicesMessageWindow&) = delete;
    HWND Handle() const { return window_; }
    std::wstring Caption() const {
        // The buffer holds 127 characters and the terminator, so a longer caption would come back
        // cut. Zeroed first, it reads as an empty string if the window has no text or the call
        // fails.
        wchar_t text[128] = {};
        GetWindowTextW(window_, text, 128);
        return text;
    }

private:
    HWND window_;
};

TEST(NormalizedPathKey, SpellingsOfOnePathGiveOneKey) {
    const struct {
        const char* name;
        const wchar_t* a;
        const wchar_t* b;
    } cases[] = {
        {"slashes, trailing separator and case", L"c:/A/", L"C:\\a\\"},
        {"plain and extended", L"C:\\Data\\x.txt", L"\\\\?\\c:\\data\\X.TXT"},
        {"letters beyond A to Z", L"C:\\\u00C9t\u00E9", L"C:\\\u00E9t\u00E9"},
        {"Cyrillic", L"C:\\\u0414", L"C:\\\u0434"},
    };
    for (const auto& row : cases) {
        // The two spellings are compared with each other and not with a fixed text, so the form of
        // the key may change as long as both sides change alike. The check for an empty key is
        // needed because two empty results would also compare equal.
        const std::wstring key = quorl::NormalizedPathKey(row.a);
        EXPECT_FALSE(key.empty()) << row.name;
        EXPECT_EQ(key, quorl::NormalizedPathKey(row.b)) << row.name;
    }
    // Guards the other direction: a function that folded different folders into one key would
    // still satisfy the rows above.
    EXPECT_NE(quorl::NormalizedPathKey(L"C:\\a"), quorl::NormalizedPathKey(L"C:\\b"));
    EXPECT_EQ(quorl::NormalizedPathKey(L"quorl:recent"), L"quorl:recent") << "own locations pass unchanged";
}

// Four quarter batches bring "busy" up to the bound, and the single event after them tips it over.
// The earlier "busy" batches are then replaced by one rescan, which stands behind "quiet" because
// "quiet" was queued before the overflow.
TEST(PendingFolderChanges, ABurstPastTheBoundBecomesOneRescan) {
    quorl::PendingFolderChanges queue;
    const quorl::fs::DirNotifyEvent added{1, L"n", {}};
    const std::vector<quorl::fs::DirNotifyEvent> batch(quorl::kMaxQueuedFolderEvents / 4, added);
    for (int i = 0; i < 4; ++i) queue.Push(L"busy", false, batch);
    queue.Push(L"quiet", false, {added});
    queue.Push(L"busy", false, {added});  // one past the bound
    queue.Push(L"busy", false, batch);    // dropped: the rescan stands for it
    const std::vector<quorl::FolderChangeBatch> batches = queue.TakeAll();
    // ASSERT ends the test here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].folder, L"quiet");
    EXPECT_EQ(batches[1].folder, L"busy");
    EXPECT_TRUE(batches[1].rescan);
    // A rescan batch carries no events: reading the folder again covers whatever they would have
    // told.
    EXPECT_TRUE(batches[1].events.empty());
}

// Two halves reach the bound without passing it, so nothing is dropped. The two pushes for one
// folder also stay two batches in the result; they are not merged.
TEST(PendingFolderChanges, BatchesUpToTheBoundAreKept) {
    quorl::PendingFolderChanges queue;
    const quorl::fs::DirNotifyEvent added{1, L"n", {}};
    const std::vector<quorl::fs::DirNotifyEvent> batch(quorl::kMaxQueuedFolderEvents / 2, added);
    queue.Push(L"busy", false, batch);
    queue.Push(L"busy", false, batch);
    const std::vector<quorl::FolderChangeBatch> batches = queue.TakeAll();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FALSE(batches[1].rescan);
    EXPECT_EQ(batches[1].events.size(), batch.size());
}

// Two windows that show two folders, both watched; when one window goes, the watches follow the
// window that remains.
TEST(SyncVisibleWatches, ClosingOneOfTwoWindowsWatchesOnlyWhatTheOtherShows) {
    quorl::test::TempDir dir;
    // This one string creates the folder, becomes the tab's location, and is later compared with
    // batch.folder by plain equality, so the same extended spelling has to be used throughout.
    const std::wstring first_folder = quorl::fs::ToExtendedPath(dir.Child(L"first"));
    const std::wstring second_folder = quorl::fs::ToExtendedPath(dir.Child(L"second"));
    ASSERT_TRUE(CreateDirectoryW(first_folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(second_folder.c_str(), nullptr));

    quorl::AppState first;
    // The second window is built on the first one's shared part, which holds the watches and the
    // change queue, so `first` has to outlive it. The unique_ptr lets the test end this window
    // halfway through.
    auto second = std::make_unique<quorl::AppState>(first.shared);
    WindowServicesMessageWindow first_window;
    WindowServicesMessageWindow second_window;
    first.hwnd = first_window.Handle();
    second->hwnd = second_window.Handle();
    quorl::test::AddLayoutTab(first, {first_folder});
    quorl::test::AddLayoutTab(*second, {second_folder});
    // Both windows must be registered before the first sync. That sync is called with the second
    // window only, yet the first window's folder is expected to be watched too.
    quorl::RegisterWindow(first.hwnd, &first);
    quorl::RegisterWindow(second->hwnd, second.get());

    const auto watching = [&](const std::wstring& folder) { return first.shared.watchSync.IsWatching(folder); };
    // Syncing through one window and waiting through the other works because both reach the same
    // shared watches.
    quorl::SyncVisibleWatches(*second);
    quorl::WaitForVisibleWatches(first);
    // A new watch reports a rescan of its folder once its first read is in place: the sign it runs.
    const auto reported = [&](const std::wstring& folder) {
        // The returned predicate copies the folder name, so it does not depend on the reference
        // parameter of the lambda that made it.
        return [folder](const std::vector<quorl::FolderChangeBatch>& batches) {
            for (const quorl::FolderChangeBatch& batch : batches) {
                if (batch.folder == folder && batch.rescan) return true;
            }
            return false;
        };
    };
    // Twenty seconds is the limit for a slow machine, not a fixed delay: the wait is for the
    // predicate to hold.
    ASSERT_TRUE(first.shared.folderChanges->WaitFor(reported(first_folder), std::chrono::seconds(20)));
    ASSERT_TRUE(first.shared.folderChanges->WaitFor(reported(second_folder), std::chrono::seconds(20)));
    EXPECT_TRUE(watching(first_folder));
    EXPECT_TRUE(watching(second_folder));

    // What WM_DESTROY does for a window that is not the last: it leaves the registry and the
    // remaining window syncs the watches.
    quorl::UnregisterWindow(second->hwnd);
    // The registry was given a raw pointer to this state, so the window is unregistered before the
    // state is freed; the other order would leave the registry pointing at freed memory during the
    // next sync.
    second.reset();
    quorl::SyncVisibleWatches(first);
    // The wait comes before the checks so that they see the watches after the sync has taken
    // effect, not halfway through it.
    quorl::WaitForVisibleWatches(first);
    EXPECT_TRUE(watching(first_folder));
    EXPECT_FALSE(watching(second_folder));

    // Now no window of this test is registered, so the last sync has no shown folder of theirs to
    // keep. Waiting for it lets that work end before the states and the temporary folder go out of
    // scope.
    quorl::UnregisterWindow(first.hwnd);
    quorl::SyncVisibleWatches(first);
    quorl::WaitForVisibleWatches(first);
}

// Fixture for the caption tests. Members are destroyed in reverse order, so other_ goes before
// state_, whose shared part it was built on, and both message windows go before state_ as well.
class WindowTitleTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        state_.hwnd = window_.Handle();
    }
    void TearDown() override {
        if (other_) quorl::UnregisterWindow(other_window_.Handle());
        // Runs after the tests that never registered this window too, so unregistering an unknown
        // handle has to be harmless.
        quorl::UnregisterWindow(window_.Handle());
        // window_ is destroyed before state_, so the handle is cleared here to keep the state from
        // holding a dead one while it is torn down.
        state_.hwnd = nullptr;
    }
    // Registers this window and a second one, so that the process has several.
    void OpenSecondWindow() {
        other_ = std::make_unique<quorl::AppState>(state_.shared);
        other_->hwnd = other_window_.Handle();
        quorl::RegisterWindow(window_.Handle(), &state_);
        quorl::RegisterWindow(other_window_.Handle(), other_.get());
    }

    quorl::AppState state_;
    WindowServicesMessageWindow window_;
    WindowServicesMessageWindow other_window_;
    std::unique_ptr<quorl::AppState> other_;
};

TEST_F(WindowTitleTest, SetTwiceTheSecondCallChangesNothing) {
    quorl::test::AddLayoutTab(state_, {L"C:\\Music"});
    // Makes the added tab's pane the active one, which the caption "Music" is taken from.
    quorl::SyncActiveTab(state_);
    // Starting from an empty caption makes the first update a real change. The return value tells
    // whether the caption was changed, so the same call repeated must give false.
    SetWindowTextW(window_.Handle(), L"");
    EXPECT_TRUE(quorl::UpdateWindowTitle(state_));
    EXPECT_FALSE(quorl::UpdateWindowTitle(state_));
    EXPECT_EQ(window_.Caption(), L"Music \u2014 Quorl");
}

TEST_F(WindowTitleTest, WithoutAWindowHandleNothingIsSet) {
    state_.hwnd = nullptr;
    EXPECT_FALSE(quorl::UpdateWindowTitle(state_));
}

// Checks the order of choice with several windows: a name given by the user wins, then the folder
// the locations share (C:\Work\A and C:\Work\B give "Work"), and with neither the caption is the
// program name alone.
TEST_F(WindowTitleTest, SeveralWindowsAreCaptionedByTheirNames) {
    OpenSecondWindow();
    const struct {
        const char* name;
        const wchar_t* window_name;
        std::vector<std::wstring> locations;
        const wchar_t* caption;
    } cases[] = {
        {"named by the user", L"Work", {L"C:\\Music"}, L"Work \u2014 Quorl"},
        {"named after the common folder", L"", {L"C:\\Work\\A", L"C:\\Work\\B"}, L"Work \u2014 Quorl"},
        {"nothing to name it after", L"", {}, L"Quorl"},
    };
    for (const auto& row : cases) {
        state_.tabs.tabs.clear();
        // activePane is a raw pointer to a pane owned by the tabs just cleared, so it must be
        // reset along with them.
        state_.activePane = nullptr;
        state_.windowName = row.window_name;
        if (!row.locations.empty()) {
            auto tab = std::make_unique<quorl::app::LayoutTab>();
            // The panes get only a path and none is made active: the name comes from the locations
            // of the panes, not from the active one.
            for (const std::wstring& location : row.locations) {
                tab->panes.push_back(std::make_unique<quorl::app::Pane>());
                tab->panes.back()->path = location;
            }
            state_.tabs.tabs.push_back(std::move(tab));
        }
        // The result is not checked, because the second row leads to the same caption as the
        // first, and an update that changes nothing returns false.
        quorl::UpdateWindowTitle(state_);
        EXPECT_EQ(window_.Caption(), row.caption) << row.name;
    }
}

// The function gives a folder path, not a caption. C:\P\a, C:\P\b and C:\Q share only the root
// C:\, so C:\P wins with two of the three. A drive root keeps its separator while other folders
// lose a trailing one, and different drives give an empty string.
TEST(AutoWindowName, NamesTheFolderTheLocationsShare) {
    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        const wchar_t* folder;
    } cases[] = {
        {"common folder", {L"C:\\Work\\A", L"C:\\Work\\B"}, L"C:\\Work"},
        {"one drive root twice", {L"D:\\", L"d:"}, L"D:\\"},
        {"no common folder", {L"C:\\X", L"D:\\Y"}, L""},
        {"the fullest folder below a root", {L"C:\\P\\a", L"C:\\P\\b", L"C:\\Q"}, L"C:\\P"},
        {"own locations are left out", {L"quorl:recent", L"C:\\Only\\"}, L"C:\\Only"},
    };
    for (const auto& row : cases) EXPECT_EQ(quorl::AutoWindowName(row.paths), row.folder) << row.name;
}

// The gap follows the scale but the given rectangle does not: at 1.5 the cells stand 12 apart
// while the outer edges stay at 100 and 1108. A first argument of 1 to MakeSplit puts the panes
// side by side.
TEST(ActivePaneCell, TheRightPaneOfAVerticalSplitStartsEightDipRightOfTheLeft) {
    quorl::app::Pane left;
    quorl::app::Pane right;
    const auto root = quorl::app::MakeSplit(1, 0.5f, quorl::app::MakeLeaf(&left), quorl::app::MakeLeaf(&right));
    const D2D1_RECT_F panes = D2D1::RectF(100, 50, 1108, 650);
    for (const float scale : {1.0f, 1.5f}) {
        const D2D1_RECT_F left_cell = quorl::ActivePaneCell(root.get(), &left, panes, scale);
        const D2D1_RECT_F right_cell = quorl::ActivePaneCell(root.get(), &right, panes, scale);
        EXPECT_FLOAT_EQ(right_cell.left - left_cell.right, 8.0f * scale) << scale;
        EXPECT_FLOAT_EQ(left_cell.left, 100.0f);
        EXPECT_FLOAT_EQ(right_cell.right, 1108.0f);
        EXPECT_FLOAT_EQ(right_cell.top, 50.0f);
    }
    // This pane is in no leaf of the tree, so the lookup finds no cell of its own and falls back
    // to the left one.
    quorl::app::Pane stranger;
    const D2D1_RECT_F fallback = quorl::ActivePaneCell(root.get(), &stranger, panes, 1.0f);
    EXPECT_FLOAT_EQ(fallback.right, quorl::ActivePaneCell(root.get(), &left, panes, 1.0f).right)
        << "a pane outside the tree gets the first cell";
    // Without a layout tree there is nothing to divide, and the pane gets the whole area.
    const D2D1_RECT_F whole = quorl::ActivePaneCell(nullptr, &left, panes, 1.0f);
    EXPECT_FLOAT_EQ(whole.left, panes.left);
    EXPECT_FLOAT_EQ(whole.right, panes.right);
}

TEST(SetHoveredElement, StoresTheHitAndStartsTheTooltipDelayAgain) {
    quorl::AppState state;
    // A leftover text from the previous element, which must be gone after the call; otherwise the
    // old tip could appear over the new element.
    state.hover.pending_tooltip = L"old tip";
    quorl::ui::HitResult hit;
    hit.element = quorl::ui::ElementId::Tab;
    hit.index = 3;
    hit.sub_index = 2;
    hit.pane = 1;
    hit.text = L"C:\\x";
    hit.key = L"label";
    // Read before the call, so a start_tick at or above it proves that the delay began anew.
    // Equality is normal, since GetTickCount64 advances in steps of several milliseconds.
    const uint64_t before = GetTickCount64();
    quorl::SetHoveredElement(state, hit);
    EXPECT_EQ(state.hover.element, quorl::ui::ElementId::Tab);
    EXPECT_EQ(state.hover.index, 3);
    EXPECT_EQ(state.hover.sub_index, 2);
    EXPECT_EQ(state.hover.pane, 1);
    EXPECT_EQ(state.hover.text, L"C:\\x");
    EXPECT_EQ(state.hover.key, L"label");
    EXPECT_GE(state.hover.start_tick, before);
    EXPECT_TRUE(state.hover.pending_tooltip.empty());
}

TEST(PaneTabAt, GivesTheCellsPaneOrTheActivePane) {
    quorl::AppState state;
    const std::vector<quorl::app::Pane*> panes = quorl::test::AddLayoutTab(state, {L"C:\\a", L"C:\\b"});
    state.tabs.active_tab = 0;
    quorl::app::LayoutTab& tab = *state.tabs.tabs[0];
    tab.layout_root = quorl::app::MakeSplit(1, 0.5f, quorl::app::MakeLeaf(panes[0]), quorl::app::MakeLeaf(panes[1]));
    // Two panes allow the indexes 0 and 1, so 5 becomes 1, and SyncActiveTab writes that back to
    // the tab besides setting activePane.
    tab.active_pane_index = 5;
    quorl::SyncActiveTab(state);
    EXPECT_EQ(tab.active_pane_index, 1) << "an index past the panes is clamped and stored";
    EXPECT_EQ(state.activePane, panes[1]);
    EXPECT_EQ(quorl::PaneTabAt(state, 0), panes[0]);
    EXPECT_EQ(quorl::PaneTabAt(state, 1), panes[1]);
    // Cell 2 is one past the last and -1 is below the first; both give the active pane instead of
    // null.
    EXPECT_EQ(quorl::PaneTabAt(state, 2), state.activePane);
    EXPECT_EQ(quorl::PaneTabAt(state, -1), state.activePane);
}

// A window of 1280 x 800 pixels at scale 1 with one layout tab of the given panes, the last active.
class ActivePaneGeometryTest : public testing::Test {
protected:
    // Builds the tab and makes its last pane active. It works on tabs[0], so a test that calls it
    // again must clear the tabs first, which also frees the panes returned before. At least one
    // location is needed, as none would give an active index of -1.
    std::vector<quorl::app::Pane*> Show(std::initializer_list<std::wstring> locations) {
        state_.compositor.width = 1280;
        state_.compositor.height = 800;
        const std::vector<quorl::app::Pane*> panes = quorl::test::AddLayoutTab(state_, locations);
        state_.tabs.active_tab = 0;
        quorl::app::LayoutTab& tab = *state_.tabs.tabs[0];
        // Only two locations get a split here; a single pane keeps the layout that AddLayoutTab
        // gave it.
        if (panes.size() == 2) {
            tab.layout_root =
                quorl::app::MakeSplit(1, 0.5f, quorl::app::MakeLeaf(panes[0]), quorl::app::MakeLeaf(panes[1]));
        }
        tab.active_pane_index = static_cast<int32_t>(panes.size()) - 1;
        quorl::SyncActiveTab(state_);
        return panes;
    }
    // Uses the same 1280 x 800 as Show, so the tests can state positions relative to the panes
    // area and need not know what surrounds it.
    D2D1_RECT_F Panes() const { return state_.renderer.PanesRect(1280.0f, 800.0f); }

    quorl::AppState state_;
};

TEST_F(ActivePaneGeometryTest, ASinglePaneFillsThePanesAreaAndASplitGivesTheActiveCell) {
    Show({L"C:\\a"});
    const D2D1_RECT_F whole = quorl::ActivePaneRect(state_);
    EXPECT_FLOAT_EQ(whole.left, Panes().left);
    EXPECT_FLOAT_EQ(whole.top, Panes().top);
    EXPECT_FLOAT_EQ(whole.right, Panes().right);
    EXPECT_FLOAT_EQ(whole.bottom, Panes().bottom);

    state_.tabs.tabs.clear();
    const std::vector<quorl::app::Pane*> panes = Show({L"C:\\a", L"C:\\b"});
    ASSERT_EQ(state_.activePane, panes[1]);
    const D2D1_RECT_F right = quorl::ActivePaneRect(state_);
    // Only the pointer is changed, not the tab's active index, so this also shows that the
    // rectangle follows activePane.
    state_.activePane = panes[0];
    const D2D1_RECT_F left = quorl::ActivePaneRect(state_);
    EXPECT_FLOAT_EQ(right.left - left.right, 8.0f);
    EXPECT_FLOAT_EQ(right.right, Panes().right);
    EXPECT_FLOAT_EQ(left.left, Panes().left);
}

// The expected tops are sums of bands. A plain folder has 40, and details view adds 32 for its
// headers. A notice, a status text and the recent changes location add 36 each, while recent items
// and a search add 40. Recent changes with a status thus start at 36 + 36 + 40 + 32 = 144.
TEST_F(ActivePaneGeometryTest, TheListStartsBelowTheBandsOfTheLocationAndView) {
    const struct {
        const char* name;
        const wchar_t* location;
        quorl::ui::ViewMode mode;
        const wchar_t* notice;
        const wchar_t* status;
        float notice_height;
        float below_top;
    } cases[] = {
        {"a folder in details view", L"C:\\a", quorl::ui::ViewMode::kDetails, L"", L"", 0.0f, 40.0f + 32.0f},
        {"a folder in an icon view", L"C:\\a", quorl::ui::ViewMode::kLargeIcons, L"", L"", 0.0f, 40.0f},
        {"recent changes", L"quorl:changes:C:\\a", quorl::ui::ViewMode::kDetails, L"", L"", 0.0f,
         36.0f + 40.0f + 32.0f},
        {"recent changes with their status above the strip", L"quorl:changes:C:\\a", quorl::ui::ViewMode::kDetails,
         L"", L"Cannot read the change records", 0.0f, 36.0f + 36.0f + 40.0f + 32.0f},
        {"recent items", L"quorl:recent", quorl::ui::ViewMode::kDetails, L"", L"", 0.0f, 40.0f + 40.0f + 32.0f},
        {"a search has its chip bar", L"quorl:search:report", quorl::ui::ViewMode::kDetails, L"", L"", 0.0f,
         40.0f + 40.0f + 32.0f},
        {"a notice", L"C:\\a", quorl::ui::ViewMode::kDetails, L"3 items", L"", 0.0f, 36.0f + 40.0f + 32.0f},
        // The band is laid out from the view, as the frame and the pane hit test lay it out, not taken
        // from what the last frame drew.
        {"a notice, whatever the last frame measured", L"C:\\a", quorl::ui::ViewMode::kDetails, L"3 items", L"",
         52.0f, 36.0f + 40.0f + 32.0f},
    };
    for (const auto& row : cases) {
        state_.tabs.tabs.clear();
        quorl::app::Pane& pane = *Show({row.location})[0];
        pane.view_mode = row.mode;
        pane.banner_text = row.notice;
        pane.status_text = row.status;
        // Stands for the height left over from an earlier frame. The last row sets 52 and still
        // expects a band of 36, so the list position must not depend on this value.
        state_.renderer.noticeBarHeight = row.notice_height;
        const D2D1_RECT_F list = quorl::ActivePaneListRect(state_);
        EXPECT_FLOAT_EQ(list.top - Panes().top, row.below_top) << row.name;
        EXPECT_FLOAT_EQ(list.bottom, Panes().bottom) << row.name;
        EXPECT_FLOAT_EQ(list.left, Panes().left) << row.name;

        // The frame's own view of the pane puts its items at the same place.
        quorl::ui::PaneView view;
        // The view is filled in two steps, first from the pane and then with the part for recent
        // changes, before its layout is asked for. The list rectangle, the content rectangle and
        // the item area must agree on the top, or a click would be matched to a different row than
        // the one drawn there.
        quorl::BuildRowPresentation(view, &pane, &state_.places);
        quorl::FillChangesView(state_, pane, view, quorl::ActivePaneRect(state_));
        const D2D1_RECT_F content = state_.renderer.PaneContentRect(view, quorl::ActivePaneRect(state_));
        EXPECT_FLOAT_EQ(content.top, list.top) << row.name;
        EXPECT_FLOAT_EQ(state_.renderer.PaneItemLayout(view, quorl::ActivePaneRect(state_)).area.top, list.top)
            << row.name;
    }
}

TEST_F(ActivePaneGeometryTest, WithoutAnActivePaneTheListStartsBelowTheDetailsHeaders) {
    // Show is not called here, so the window size has to be set by hand. The expected 72 is the 40
    // + 32 of a folder in details view.
    state_.compositor.width = 1280;
    state_.compositor.height = 800;
    const D2D1_RECT_F list = quorl::ActivePaneListRect(state_);
    EXPECT_FLOAT_EQ(list.top - Panes().top, 72.0f);
}

TEST_F(ActivePaneGeometryTest, RowsThatSpanTheWidthHaveNoSidewaysScrollBar) {
    Show({L"C:\\a"});
    quorl::ui::PaneView view;
    D2D1_RECT_F track{};
    // The thumb and the maximum start with values the call would not leave by chance; the -1 shows
    // that the maximum is really written as 0 even when the answer is false.
    D2D1_RECT_F thumb{1, 2, 3, 4};
    double maximum = -1.0;
    EXPECT_FALSE(quorl::ActivePaneHScrollbar(state_, view, track, thumb, maximum));
    EXPECT_DOUBLE_EQ(maximum, 0.0);
    const D2D1_RECT_F list = quorl::ActivePaneListRect(state_);
    EXPECT_FLOAT_EQ(track.top, list.top) << "the track holds the list rectangle";
    EXPECT_FLOAT_EQ(track.bottom, list.bottom);
}

TEST_F(ActivePaneGeometryTest, AListWiderThanThePaneHasASidewaysScrollBarAlongItsBottom) {
    quorl::app::Pane& pane = *Show({L"C:\\a"})[0];
    pane.view_mode = quorl::ui::ViewMode::kList;
    // 200 blank entries are enough, as only their number matters for the width. They must be set
    // before the view is built from the pane.
    pane.SetListing(std::make_shared<const std::vector<quorl::fs::DirEntry>>(200));
    quorl::ui::PaneView view;
    quorl::BuildRowPresentation(view, &pane, &state_.places);
    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    double maximum = 0.0;
    ASSERT_TRUE(quorl::ActivePaneHScrollbar(state_, view, track, thumb, maximum));
    // 24 rows of 24 in the 588 pixels below the header: 9 columns of 220 in 1048.
    EXPECT_DOUBLE_EQ(maximum, 9 * 220.0 - 1048.0);
    const D2D1_RECT_F list = quorl::ActivePaneListRect(state_);
    // The bar is 12 high and lies inside the list rectangle, over its lowest part, not below it.
    EXPECT_FLOAT_EQ(track.top, list.bottom - 12.0f);
    EXPECT_FLOAT_EQ(track.bottom, list.bottom);
    // Nothing has been scrolled yet, so the thumb sits at the left end of the track.
    EXPECT_FLOAT_EQ(thumb.left, list.left);
    // The thumb takes the share of the track that the visible width has of the whole: 1048 / 1980
    // of 1048, about 554.7. The tolerance absorbs float rounding.
    EXPECT_NEAR(thumb.right - thumb.left, 1048.0f * 1048.0f / 1980.0f, 0.01f);
}

}  // namespace
