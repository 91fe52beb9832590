// The interaction tips of a window: which tip applies, when the card shows and hides, and what its
// buttons do. Times are passed in; the foreground and capture checks need a real window in front.
#include "ui/view_model/window_ops/context_tips.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/settings/settings_store.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/session_test_support.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

// The rows come from MixedListing, which SetUp puts straight into the pane, so no test here
// creates this folder.
const std::wstring kFolder = L"\\\\?\\C:\\quorl-tips-test";

// Rows 0 and 1 are folders, 2 to 7 files.
app::ListingSnapshot MixedListing() {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const wchar_t* name : {L"alpha", L"beta", L"a.txt", L"b.txt", L"c.txt", L"d.txt", L"e.txt", L"f.txt"}) {
        fs::DirEntry entry;
        entry.name = name;
        // A name without a dot makes a folder: "alpha" gets the directory attribute, "a.txt" the
        // normal one.
        entry.is_directory = std::wstring(name).find(L'.') == std::wstring::npos;
        entry.attributes = entry.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        entries->push_back(std::move(entry));
    }
    return entries;
}

HWND MakeWindow() {
    // STATIC is a class the system registers, so no window class is needed; WS_VISIBLE matters
    // because the window has to be able to come to the front.
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Brings a window to the front and tells whether the system agrees that it is there.
bool Activate(HWND window) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // Windows may refuse SetForegroundWindow, so the answer comes from asking which window really
    // is in front, after the messages of the activation have been handled.
    return GetForegroundWindow() == window;
}

class ContextTipsTest : public testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        test::AllowSaving(state_);
        state_.settings.show_hints = true;
        state_.settings.tips_seen = 0;
        state_.settings.sidebar_collapsed = false;
        // Emptying the list first gives the new tab index 0, which active_tab and the tests'
        // tabs[0] rely on.
        state_.tabs.tabs.clear();
        pane_ = test::AddLayoutTab(state_, {kFolder})[0];
        state_.tabs.active_tab = 0;
        state_.activePane = pane_;
        pane_->SetListing(MixedListing());
        window_ = MakeWindow();
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
    }
    void TearDown() override {
        // state_ outlives the window, so its handle is cleared before the window goes. gtest also
        // runs TearDown when the ASSERT in SetUp fails, hence the null check.
        state_.hwnd = nullptr;
        if (window_ != nullptr) DestroyWindow(window_);
    }

    // The tests that start a tip need this window in front, as it is when the user works in it.
    bool InFront() { return Activate(window_); }

    // Sets the caret along with the selection because the kind depends on both: with row 2
    // selected but the caret at 40, ContextTipKind gives -1.
    void Select(int32_t row) {
        pane_->SelectOnly(row);
        pane_->caret = row;
    }

    // In these tests the result is true on the call that shows or hides the card and false on
    // calls that leave it as it is, including the one that merely starts the timer.
    bool Tick(uint64_t now) { return UpdateContextTipAt(state_, now); }

    // Shows tip 0 (one folder selected) at `at`.
    void ShowFolderTip(uint64_t at) {
        // The first tick starts the 700 ms wait and the second ends it, so `at` = 10700 ticks at
        // 10000 and 10700. The window must be in front and must not have shown a tip before.
        Select(0);
        ASSERT_FALSE(Tick(at - 700));
        ASSERT_TRUE(Tick(at));
        ASSERT_EQ(state_.tip_kind, 0);
    }

    // Declared before state_, so it is built first and destroyed last and spans whatever the state
    // does with the stored settings.
    test::DataFileKeeper app_json_{test::AppJsonPath()};
    AppState state_;
    // Borrowed: the layout tab owns its panes through unique_ptr, so this stays valid when a test
    // adds a second pane to the vector.
    app::Pane* pane_ = nullptr;
    HWND window_ = nullptr;
};

// A macro rather than a function because GTEST_SKIP returns from the function it stands in; inside
// a helper it would leave only the helper and the test would go on.
#define REQUIRE_FRONT()                                                                                     \
    if (!InFront()) GTEST_SKIP() << "the display does not put the window in front; on Windows it is there, " \
                                    "and the tip starts"

// Needs no window in front, since ContextTipKind judges the situation alone; the foreground
// matters only to the timer. The steps build on each other, so each one undoes or reuses the state
// left by the one before.
TEST_F(ContextTipsTest, TheSituationGivesTheKind) {
    EXPECT_EQ(ContextTipKind(state_), -1) << "nothing selected";
    Select(0);
    EXPECT_EQ(ContextTipKind(state_), 0) << "one folder";
    Select(2);
    EXPECT_EQ(ContextTipKind(state_), 5) << "one file";
    pane_->caret = 40;
    EXPECT_EQ(ContextTipKind(state_), -1) << "a caret outside the listing";
    // The caret is still at 40, so the kind for many rows does not depend on it; all eight rows
    // count as selected.
    pane_->select_all = true;
    EXPECT_EQ(ContextTipKind(state_), 1) << "five or more rows";
    // Row 1 is a folder and would give 0 by itself; the collapsed sidebar takes precedence and
    // gives 4.
    pane_->SelectOnly(1);
    state_.settings.sidebar_collapsed = true;
    EXPECT_EQ(ContextTipKind(state_), 4) << "the sidebar collapsed before one selected row";
    state_.settings.sidebar_collapsed = false;

    pane_->path = L"quorl:search:report";
    EXPECT_EQ(ContextTipKind(state_), 3) << "a search with results";
    pane_->SetListing(std::make_shared<std::vector<fs::DirEntry>>());
    EXPECT_EQ(ContextTipKind(state_), -1) << "a search without results";
    pane_->path = L"quorl:settings:general";
    EXPECT_EQ(ContextTipKind(state_), -1) << "a settings page";
    pane_->path = kFolder;
    pane_->SetListing(MixedListing());

    app::LayoutTab& layout = *state_.tabs.tabs[0];
    layout.panes.push_back(std::make_unique<app::Pane>());
    // A selected folder would give 0, but two panes that are not compared come first. Once the
    // comparison is on, the same selection gives 0 again.
    Select(0);
    EXPECT_EQ(ContextTipKind(state_), 2) << "two panes not compared";
    layout.compare_folders = true;
    EXPECT_EQ(ContextTipKind(state_), 0) << "two panes compared";
    state_.activePane = nullptr;
    EXPECT_EQ(ContextTipKind(state_), -1) << "no active pane";
}

// The wait belongs to the kind, not to the row. Rows 0 and 1 are both kind 0, so the change at
// 10600 restarts nothing and the tip shows at 10000 + 700 = 10700.
TEST_F(ContextTipsTest, ASecondFolderKeepsTheFirstFoldersTimer) {
    REQUIRE_FRONT();
    Select(0);
    EXPECT_FALSE(Tick(10000));
    EXPECT_EQ(state_.tip_candidate, 0);
    Select(1);
    EXPECT_FALSE(Tick(10600));
    EXPECT_FALSE(Tick(10699));
    EXPECT_EQ(state_.tip_kind, -1);
    EXPECT_TRUE(Tick(10700)) << "0.7 s after the first folder";
    EXPECT_EQ(state_.tip_kind, 0);
    EXPECT_TRUE(state_.tip_shown_once);
    // tips_seen is a bit mask with one bit per kind: kind 0 sets 1, kind 5 sets 1 << 5 = 32.
    EXPECT_EQ(state_.settings.tips_seen, 1u);
    // Saved at once.
    app::AppSettings stored;
    // Loading into a fresh object shows that the bit reached the stored settings and not just the
    // state in memory.
    ASSERT_TRUE(app::LoadAppSettings(stored));
    EXPECT_EQ(stored.tips_seen, 1u);
    // The card carries the tip's texts.
    const ui::WindowViewModel vm = BuildWindowViewModel(state_, false);
    EXPECT_TRUE(vm.tip_visible);
    EXPECT_EQ(vm.tip_title, L"Open tabs faster");
    EXPECT_EQ(vm.tip_action, L"Got it");
    EXPECT_EQ(vm.tip_dismiss, L"Don't show tips");
}

TEST_F(ContextTipsTest, AFileAfterAFolderRestartsTheTimerAsKind5) {
    REQUIRE_FRONT();
    Select(0);
    EXPECT_FALSE(Tick(10000));
    Select(2);
    // The kind changes from 0 to 5 here, so the wait starts again and ends at 10300 + 700 = 11000,
    // not at 10700.
    EXPECT_FALSE(Tick(10300));
    EXPECT_EQ(state_.tip_candidate, 5);
    EXPECT_FALSE(Tick(10700)) << "only 400 ms of the file";
    EXPECT_FALSE(Tick(10999));
    EXPECT_TRUE(Tick(11000));
    EXPECT_EQ(state_.tip_kind, 5);
    EXPECT_EQ(state_.settings.tips_seen, 1u << 5);
}

TEST_F(ContextTipsTest, ATipStays3SAfterItsSituationEndsAnd15SWhileItLasts) {
    REQUIRE_FRONT();
    ShowFolderTip(20000);
    pane_->ClearSelection();
    EXPECT_FALSE(Tick(21000));
    EXPECT_FALSE(Tick(22999));
    EXPECT_EQ(state_.tip_kind, 0);
    EXPECT_TRUE(Tick(23000)) << "3 s after it was shown";
    EXPECT_EQ(state_.tip_kind, -1);
    // A window shows one tip in its lifetime.
    Select(2);
    // Kind 5 has not been seen yet and far more than 700 ms pass, so it is tip_shown_once that
    // keeps even a candidate from being set.
    for (uint64_t t = 23100; t < 30000; t += 100) EXPECT_FALSE(Tick(t));
    EXPECT_EQ(state_.tip_candidate, -1);

    // A window that has not shown a tip yet, with the situation lasting.
    state_.tip_shown_once = false;
    // Both marks have to be reset: the flag blocks a second tip in this window, and the seen bit
    // blocks kind 0 by itself.
    state_.settings.tips_seen = 0;
    Select(0);
    ASSERT_FALSE(Tick(40000));
    ASSERT_TRUE(Tick(40700));
    // The folder stays selected, so the longer limit applies: 40700 + 15000 = 55700.
    EXPECT_FALSE(Tick(55699));
    EXPECT_EQ(state_.tip_kind, 0);
    EXPECT_TRUE(Tick(55700)) << "15 s while the situation lasts";
    EXPECT_EQ(state_.tip_kind, -1);
}

TEST_F(ContextTipsTest, WithAllSixSeenNoTipShows) {
    REQUIRE_FRONT();
    // 0x3F has bits 0 to 5 set, one for each kind. A folder and a file are then held for 3 s each,
    // well past the 700 ms wait.
    state_.settings.tips_seen = 0x3F;
    for (const int32_t row : {0, 2}) {
        Select(row);
        for (uint64_t t = 10000; t <= 13000; t += 100) EXPECT_FALSE(Tick(t));
    }
    EXPECT_EQ(state_.tip_kind, -1);
    EXPECT_EQ(state_.tip_candidate, -1);
}

TEST_F(ContextTipsTest, DontShowTipsHidesTheCardAndStoresTheSetting) {
    REQUIRE_FRONT();
    ShowFolderTip(10700);
    // Action 2 is the button that turns tips off; action 0, used in the next two tests, is the
    // primary one.
    HandleTipAction(state_, 2);
    EXPECT_EQ(state_.tip_kind, -1);
    EXPECT_FALSE(state_.settings.show_hints);
    app::AppSettings stored;
    ASSERT_TRUE(app::LoadAppSettings(stored));
    EXPECT_FALSE(stored.show_hints);
    EXPECT_FALSE(BuildWindowViewModel(state_, false).tip_visible);
}

TEST_F(ContextTipsTest, TheCompareTipsButtonTurnsTheComparisonOn) {
    REQUIRE_FRONT();
    app::LayoutTab& layout = *state_.tabs.tabs[0];
    layout.panes.push_back(std::make_unique<app::Pane>());
    layout.panes.back()->path = kFolder + L"2";
    layout.panes.back()->SetListing(MixedListing());
    // Side by side.
    layout.layout_kind = 1;
    layout.SyncLayout();
    // Nothing is selected in this test: two panes side by side without a comparison are enough for
    // kind 2.
    ASSERT_FALSE(Tick(10000));
    ASSERT_TRUE(Tick(10700));
    ASSERT_EQ(state_.tip_kind, 2);
    EXPECT_EQ(BuildWindowViewModel(state_, false).tip_action, L"Try it \u2192");
    HandleTipAction(state_, 0);
    EXPECT_EQ(state_.tip_kind, -1);
    EXPECT_TRUE(layout.compare_folders) << "command 184 ran";
}

TEST_F(ContextTipsTest, ThePrimaryButtonOfAnotherTipOnlyHidesIt) {
    REQUIRE_FRONT();
    ShowFolderTip(10700);
    HandleTipAction(state_, 0);
    EXPECT_EQ(state_.tip_kind, -1);
    EXPECT_FALSE(state_.tabs.tabs[0]->compare_folders);
    // Tells the primary button from action 2, which would have turned the hints off as well.
    EXPECT_TRUE(state_.settings.show_hints);
}

TEST_F(ContextTipsTest, AWindowInTheBackgroundNeverStartsATip) {
    const HWND front = MakeWindow();
    ASSERT_NE(front, nullptr);
    if (!Activate(front)) {
        // GTEST_SKIP returns at once, so the extra window has to be destroyed before it.
        DestroyWindow(front);
        GTEST_SKIP() << "the display does not put the other window in front; on Windows this window is then "
                        "in the background and starts no tip";
    }
    Select(0);
    for (uint64_t t = 10000; t <= 12000; t += 100) EXPECT_FALSE(Tick(t));
    // Not even the wait has begun, so time spent in the background does not count towards the 700
    // ms.
    EXPECT_EQ(state_.tip_candidate, -1);
    EXPECT_EQ(state_.tip_kind, -1);
    DestroyWindow(front);
}

TEST_F(ContextTipsTest, AnOpenEditOrTipsOffStartNoTip) {
    REQUIRE_FRONT();
    Select(0);
    state_.filterEdit.open = true;
    // The two ticks lie 1000 ms apart: had the first one started the wait, the second would show
    // the tip. The edit is closed before the hints go off, so each cause is tested alone.
    EXPECT_FALSE(Tick(10000));
    EXPECT_FALSE(Tick(11000));
    EXPECT_EQ(state_.tip_candidate, -1);
    state_.filterEdit.open = false;
    state_.settings.show_hints = false;
    EXPECT_FALSE(Tick(12000));
    EXPECT_FALSE(Tick(13000));
    EXPECT_EQ(state_.tip_kind, -1);
}

TEST_F(ContextTipsTest, FilesDraggedOverTheWindowWithAHintStartNoTipAndHideAShownOne) {
    REQUIRE_FRONT();
    // The hint is what the drag's evaluation leaves for the frame to draw.
    state_.fileDrop.hintText = L"Move to alpha";
    state_.fileDrop.hintX = 40.0f;
    state_.fileDrop.hintY = 60.0f;
    ASSERT_TRUE(BuildWindowViewModel(state_, false).drop_hint_visible) << "the frame shows the hint";
    Select(0);
    EXPECT_FALSE(Tick(10000));
    EXPECT_FALSE(Tick(11000));
    EXPECT_EQ(state_.tip_candidate, -1) << "no tip waits while the hint shows";
    EXPECT_EQ(state_.tip_kind, -1);

    state_.fileDrop.hintText.clear();
    ShowFolderTip(20700);
    EXPECT_FALSE(Tick(21000)) << "the tip stays while nothing covers it";
    state_.fileDrop.hintText = L"Copy to alpha";
    // Only 400 ms after the tip was shown at 20700, so the hint overrides the 3 s a tip otherwise
    // stays.
    EXPECT_TRUE(Tick(21100)) << "a hint that shows hides the tip at once";
    EXPECT_EQ(state_.tip_kind, -1);
}

}  // namespace
}  // namespace quorl
