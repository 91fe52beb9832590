// Closed tabs over real main windows of this process: what closing records, the notice of a
// multi-tab close and its "Restore", reopening batches in place, Ctrl+Shift+T between closed tabs and
// closed windows, and the groups reopened tabs come back into. The tabs' folders are real folders,
// so that every reopened pane's listing arrives and the windows come to rest.

#include "app/panes/window_ops/closed_tabs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_commands.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/tab_controller.h"
#include "app/window/window_registry.h"
#include "app/window/window_switcher.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/app/first_window_fixture.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

// Closing and reopening run through the same entry points the program uses: CloseTab, the tab
// menu, RememberClosedTabs, ReopenLastClosed and the ReopenClosedTabs message. Fill turns short
// words into a tab strip and Strip turns the strip back into such words, so an expected result
// reads like its input. The windows share closed_tabs, closedWindows and closed_sequence, which is
// why a close in one window can be checked through another. Reopened panes read their folders
// asynchronously, so Settle pumps messages until the listings are in, and this time-out bounds
// each such wait.
constexpr ULONGLONG kWaitMs = 15000;

// The folders belong to the whole suite, while windows and strips are rebuilt for each test. Most
// helpers are static and take the window's state, so they work on a further window as well as on
// first_.
class ClosedTabsTest : public test::FirstWindowTest {
protected:
    // Each word a test puts in a strip, apart from "S", needs its folder here, because a reopened
    // pane reads that folder from disk. A test that uses a new word has to add it to this list.
    static void SetUpTestSuite() {
        folders_ = std::make_unique<test::TempDir>();
        for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E", L"X", L"Y"}) {
            CreateDirectoryW(folders_->Child(name).c_str(), nullptr);
        }
    }
    // The folders are removed after the last test's TearDown, when no pane of that test is still
    // reading them.
    static void TearDownTestSuite() { folders_.reset(); }

    void SetUp() override {
        FirstWindowTest::SetUp();
        // The tests compare notice texts literally, such as "3 tabs closed", so the language is
        // fixed whatever the machine's own setting is.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        ASSERT_TRUE(Settle());
    }

    void TearDown() override {
        // The hook is global to the process. Clearing it here keeps a canned menu choice from
        // leaking into the next test.
        ui::SetFluentMenuPopupHookForTesting({});
        // Every reopened pane has its listing before the windows go.
        Settle();
        FirstWindowTest::TearDown();
    }

    // The folder of a tab's word; "S" is the settings page.
    static std::wstring FolderOf(const std::wstring& word) {
        // Folders are given in extended form, the form the tests later compare with a pane's path.
        // The settings page has no folder on disk, just its fixed name.
        return word == L"S" ? std::wstring(L"quorl:settings") : fs::ToExtendedPath(folders_->Child(word));
    }

    // Replaces the strip by one listed tab per word: a leading '*' pins it, "/n" puts it in group n.
    static void Fill(AppState& state, const std::vector<std::wstring>& words, size_t active = 0) {
        // This has to run while the old tabs are still in the strip, before the next line drops
        // them.
        RememberActiveTabIndices(state);
        state.tabs.tabs.clear();
        state.tabs.groups.clear();
        // The word is taken by value because its marks are cut off below. For example, "*B/1"
        // becomes a pinned tab on folder B in group 1.
        for (std::wstring word : words) {
            const bool pinned = !word.empty() && word[0] == L'*';
            if (pinned) word.erase(0, 1);
            int32_t group = 0;
            if (const size_t slash = word.find(L'/'); slash != std::wstring::npos) {
                // The text after the slash must be a number, since std::stoi throws on anything
                // else.
                group = std::stoi(word.substr(slash + 1));
                word.resize(slash);
            }
            auto tab = ListedTab(FolderOf(word));
            tab->panes[0]->path = FolderOf(word);
            tab->pinned = pinned;
            tab->group_id = group;
            // A group entry is made just for the first group number met, so one strip should use a
            // single number, as "A/1 B/1 C" does.
            if (group != 0 && state.tabs.groups.empty()) {
                state.tabs.groups.push_back({group, L"Work", 0x0078D4, false});
                // A group created later by reopening takes the next number. After "A/1 B/1 C" that
                // is 2, which the group test expects to see as "B/2".
                state.tabs.next_group_id = group + 1;
            }
            state.tabs.tabs.push_back(std::move(tab));
        }
        // The index refers to the new strip, so it is set once the tabs are in place and before
        // the active tab is synced.
        state.tabs.active_tab = active;
        SyncActiveTab(state);
    }

    // The strip as the words of its folders, with "/n" for a group.
    static std::string Strip(const AppState& state) {
        std::string text;
        for (const auto& tab : state.tabs.tabs) {
            if (!text.empty()) text += " ";
            const std::wstring& path = tab->panes[0]->path;
            // The settings page needs its own case: its path has no backslash, so find_last_of
            // gives npos, npos + 1 wraps to 0, and the whole path would come out instead of "S".
            text += path == L"quorl:settings" ? "S" : test::Narrow(path.substr(path.find_last_of(L'\\') + 1));
            if (tab->group_id != 0) text += "/" + std::to_string(tab->group_id);
        }
        return text;
    }

    // Gives "-" when no tab is active, so that a comparison fails readably instead of reading
    // through a null tab. A settings page comes out as its full path here, unlike in Strip.
    static std::string ActiveWord(const AppState& state) {
        const app::LayoutTab* tab = state.tabs.ActiveTab();
        if (tab == nullptr) return "-";
        const std::wstring& path = tab->panes[0]->path;
        return test::Narrow(path.substr(path.find_last_of(L'\\') + 1));
    }

    // Handles messages until no pane of any window waits for its listing.
    static bool Settle() {
        return test::PumpMessagesUntil(
            [] {
                // The windows are collected anew at each check, because a window may open or go
                // while messages are pumped.
                for (HWND window : CollectRegisteredWindows()) {
                    const AppState* state = FindRegisteredWindow(window);
                    if (state == nullptr) continue;
                    for (const app::Pane* pane : state->tabs.Panes()) {
                        if (pane->loading) return false;
                    }
                }
                return true;
            },
            kWaitMs);
    }

    // Runs a choice of the tab menu of tab `index` as the user would pick it.
    static void ChooseFromTabMenu(AppState& state, int32_t index, uint32_t command) {
        // The hook answers in place of the popup and returns the command at once, so the test does
        // not wait for a click. The screen position passed below has no effect on the choice.
        ui::SetFluentMenuPopupHookForTesting(
            [command](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>&) { return command; });
        ui::FluentMenu menu;
        state.tabController.ShowTabMenu(state.tabs, index, POINT{100, 100}, menu);
        ui::SetFluentMenuPopupHookForTesting({});
        // The chosen command may have removed the active tab, so the active tab is synced before
        // the test looks at the state.
        SyncActiveTab(state);
    }

    static bool ShowsTabsClosed(const AppState& state) {
        // Both parts are needed: a toast can be visible for another reason, and just one that
        // posts ReopenClosedTabs counts as the notice of closed tabs.
        return state.toast.visible && state.toast.PostsMessage(AppMessage::ReopenClosedTabs);
    }

    // Returns null if the new window did not register, which callers must check. The pointer is
    // not owning and must not be used once the window is destroyed.
    AppState* FurtherWindow(const std::vector<std::wstring>& words) {
        const HWND handle = CreateBrowserWindow(*first_, NewWindowRequest{});
        AppState* state = FindRegisteredWindow(handle);
        if (state == nullptr) return nullptr;
        Fill(*state, words);
        return state;
    }

    static std::unique_ptr<test::TempDir> folders_;
};

std::unique_ptr<test::TempDir> ClosedTabsTest::folders_;

TEST_F(ClosedTabsTest, OneClosedTabReopensInPlaceAndActiveWithoutANotice) {
    Fill(*first_, {L"A", L"B", L"C"}, 2);
    CloseTab(*first_, 1);
    EXPECT_EQ(Strip(*first_), "A C");
    ASSERT_EQ(first_->shared.closed_tabs.size(), 1u);
    // This reference points into the shared list, so it may be read just until the reopening below
    // takes the record out.
    const app::ClosedTab& record = first_->shared.closed_tabs.back();
    EXPECT_EQ(record.index, 1u);
    EXPECT_EQ(record.window, first_->hwnd);
    EXPECT_EQ(record.batch, first_->shared.closed_sequence);
    EXPECT_EQ(record.group.id, 0);
    EXPECT_FALSE(first_->toast.visible) << "a single closed tab shows no notice";

    EXPECT_TRUE(ReopenLastClosed(*first_));
    EXPECT_EQ(Strip(*first_), "A B C");
    EXPECT_EQ(ActiveWord(*first_), "B");
    ASSERT_NE(first_->activePane, nullptr);
    EXPECT_EQ(first_->activePane->path, FolderOf(L"B"));
    EXPECT_TRUE(first_->shared.closed_tabs.empty());
    EXPECT_FALSE(first_->toast.visible);
    ASSERT_TRUE(Settle());
    EXPECT_NE(first_->activePane->listing, nullptr) << "the reopened pane lists its folder";

    // With neither a closed tab nor a closed window recorded, the call reports false and leaves
    // the strip alone.
    EXPECT_FALSE(ReopenLastClosed(*first_)) << "nothing is left to reopen";
}

TEST_F(ClosedTabsTest, TabsClosedTogetherComeBackTogetherThroughTheNoticesRestore) {
    Fill(*first_, {L"A", L"B", L"C", L"D"}, 0);
    // The counter is compared with its value before the close, so the test does not depend on the
    // number it starts from.
    const uint64_t before = first_->shared.closed_sequence;
    ChooseFromTabMenu(*first_, 0, app::TabMenuCommand::kCloseTabsToTheRight);
    EXPECT_EQ(Strip(*first_), "A");
    // The notice is read at once: its life is wall time, which a loaded machine may spend in a pump.
    ASSERT_TRUE(ShowsTabsClosed(*first_));
    EXPECT_EQ(first_->toast.title, L"3 tabs closed");
    EXPECT_TRUE(first_->toast.message.empty());
    EXPECT_EQ(first_->toast.icon, 2);
    ASSERT_EQ(first_->toast.actions.size(), 1u);
    EXPECT_EQ(first_->toast.actions[0].label, L"Restore");
    EXPECT_EQ(first_->toast.actions[0].messageId, static_cast<uint32_t>(AppMessage::ReopenClosedTabs));
    EXPECT_EQ(first_->toast.hint, L"Ctrl+Shift+T");
    EXPECT_EQ(first_->toast.lifetime, 6000u);

    ASSERT_EQ(first_->shared.closed_tabs.size(), 3u);
    EXPECT_EQ(first_->shared.closed_sequence, before + 1) << "one batch takes one number";
    std::vector<uint64_t> order;
    for (const app::ClosedTab& record : first_->shared.closed_tabs) {
        EXPECT_EQ(record.batch, before + 1);
        order.push_back(record.index);
    }
    // Closing runs from right to left, so each recorded index is also the tab's original place: D
    // at 3, C at 2, B at 1. Read from the back, the list gives 1, 2, 3, and each place exists by
    // the time it is needed.
    EXPECT_EQ(order, (std::vector<uint64_t>{3, 2, 1})) << "kept in the order the tabs closed";

    ASSERT_TRUE(first_->toast.ClickAction(first_->hwnd, 0));
    // The click posts a message instead of reopening directly, so the strip grows back to four
    // tabs during the pump.
    ASSERT_TRUE(test::PumpMessagesUntil([&] { return first_->tabs.tabs.size() == 4; }, kWaitMs));
    EXPECT_EQ(Strip(*first_), "A B C D");
    EXPECT_EQ(ActiveWord(*first_), "B") << "the leftmost reopened tab";
    EXPECT_TRUE(first_->shared.closed_tabs.empty());
    EXPECT_FALSE(ShowsTabsClosed(*first_));
}

TEST_F(ClosedTabsTest, TheNoticeCountsTheClosedTabsInTheTextOfTheUiLanguage) {
    const struct {
        const wchar_t* language;
        const wchar_t* title;
    } rows[] = {
        {L"zh-CN", L"已关闭 3 个标签页"},
        {L"zh-TW", L"已關閉 3 個索引標籤"},
        {L"en-US", L"3 tabs closed"},
    };
    for (const auto& row : rows) {
        ui::InitUiLanguage(GetModuleHandleW(nullptr), row.language);
        // The strip is refilled but closed_tabs is not cleared, so by the third row the list holds
        // more than three records. The title still says 3, because it counts the batch and not the
        // list.
        Fill(*first_, {L"A", L"B", L"C", L"D"}, 0);
        ChooseFromTabMenu(*first_, 0, app::TabMenuCommand::kCloseOtherTabs);
        ASSERT_TRUE(ShowsTabsClosed(*first_)) << test::Narrow(row.language);
        EXPECT_EQ(first_->toast.title, row.title) << test::Narrow(row.language);
    }
    // If an assertion ends the test early this line is skipped, but SetUp sets en-US again before
    // the next test.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
}

TEST_F(ClosedTabsTest, ASecondMultiTabCloseHidesTheFirstNoticeInEveryWindow) {
    Fill(*first_, {L"A", L"B", L"C"});
    AppState* other = FurtherWindow({L"X", L"Y", L"D", L"E"});
    ASSERT_NE(other, nullptr);
    ChooseFromTabMenu(*first_, 0, app::TabMenuCommand::kCloseOtherTabs);
    ASSERT_TRUE(ShowsTabsClosed(*first_));
    EXPECT_EQ(first_->toast.title, L"2 tabs closed");

    // Index 1 is Y, so D and E close and X and Y stay.
    ChooseFromTabMenu(*other, 1, app::TabMenuCommand::kCloseTabsToTheRight);
    EXPECT_FALSE(ShowsTabsClosed(*first_)) << "the earlier notice went";
    ASSERT_TRUE(ShowsTabsClosed(*other));
    EXPECT_EQ(other->toast.title, L"2 tabs closed");

    // Asked from the first window, the newest batch goes back to the window it closed in, and its
    // notice goes from every window.
    EXPECT_TRUE(ReopenLastClosed(*first_));
    EXPECT_EQ(Strip(*other), "X Y D E");
    EXPECT_EQ(ActiveWord(*other), "D");
    EXPECT_EQ(Strip(*first_), "A");
    EXPECT_FALSE(ShowsTabsClosed(*other));

    // A single close also clears an earlier multi-tab notice, and shows none of its own.
    ChooseFromTabMenu(*other, 0, app::TabMenuCommand::kCloseOtherTabs);
    ASSERT_TRUE(ShowsTabsClosed(*other));
    // The refill gives the first window a second tab to close, since its strip was down to "A".
    Fill(*first_, {L"A", L"B"});
    CloseTab(*first_, 1);
    EXPECT_FALSE(ShowsTabsClosed(*other));
    EXPECT_FALSE(first_->toast.visible);
}

// Closed tabs and closed windows draw their numbers from one counter, and the higher number is
// reopened first. Here the two tabs share one number and the window takes a later one, so the
// first press brings back the window and the second the tabs.
TEST_F(ClosedTabsTest, CtrlShiftTReopensTheWindowClosedAfterTheTabsAndThenTheTabs) {
    Fill(*first_, {L"A", L"B", L"C"});
    ChooseFromTabMenu(*first_, 0, app::TabMenuCommand::kCloseOtherTabs);
    ASSERT_EQ(first_->shared.closed_tabs.size(), 2u);
    AppState* other = FurtherWindow({L"X", L"Y"});
    ASSERT_NE(other, nullptr);
    // The handle is copied first, because the state behind the pointer must not be read after the
    // window is destroyed.
    const HWND gone = other->hwnd;
    DestroyWindow(gone);
    test::PumpWindowMessages();
    ASSERT_EQ(first_->shared.closedWindows.size(), 1u);
    EXPECT_GT(first_->shared.closedWindows.back().sequence, first_->shared.closed_tabs.back().batch)
        << "the window took the next number after the tabs";

    EXPECT_TRUE(ReopenLastClosed(*first_));
    AppState* reopened = nullptr;
    ASSERT_TRUE(test::PumpMessagesUntil(
        [&] {
            for (HWND window : CollectRegisteredWindows()) {
                // The reopened window has a new handle, so it is found as the registered window
                // that is not the first one.
                if (window != first_->hwnd) reopened = FindRegisteredWindow(window);
            }
            return reopened != nullptr;
        },
        kWaitMs));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Strip(*reopened), "X Y");
    EXPECT_TRUE(first_->shared.closedWindows.empty());
    EXPECT_EQ(Strip(*first_), "A") << "the tabs wait for the next press";
    EXPECT_EQ(first_->shared.closed_tabs.size(), 2u);

    EXPECT_TRUE(ReopenLastClosed(*first_));
    EXPECT_EQ(Strip(*first_), "A B C") << "both tabs together";
    EXPECT_TRUE(first_->shared.closed_tabs.empty());
}

TEST_F(ClosedTabsTest, AReopenedTabRejoinsItsGroupOrAGroupLikeIt) {
    struct Row {
        const char* name;
        std::wstring rename;  // empty: the group keeps its name
        bool collapse;
        std::string expected;
        size_t expected_groups;
    };
    const Row rows[] = {
        {"renamed meanwhile: a new group with the old name and colour", L"Play", false, "A/1 B/2 C", 2},
        {"unchanged but collapsed: it rejoins, expanded", L"", true, "A/1 B/1 C", 1},
    };
    for (const Row& row : rows) {
        // Fill also clears the groups, so the rename, the collapse and the extra group of one row
        // do not reach the next.
        Fill(*first_, {L"A/1", L"B/1", L"C"}, 2);
        CloseTab(*first_, 1);
        ASSERT_EQ(first_->shared.closed_tabs.size(), 1u) << row.name;
        EXPECT_EQ(first_->shared.closed_tabs.back().group,
                  (app::GroupSessionSnapshot{1, L"Work", 0x0078D4, false}))
            << row.name;
        if (!row.rename.empty()) first_->tabs.groups[0].name = row.rename;
        first_->tabs.groups[0].collapsed = row.collapse;
        // The tabs are reopened directly, without weighing them against closed windows as
        // ReopenLastClosed does.
        ReopenClosedTabs(*first_);
        EXPECT_EQ(Strip(*first_), row.expected) << row.name;
        ASSERT_EQ(first_->tabs.groups.size(), row.expected_groups) << row.name;
        // The last group is the one the tab came back into in both rows: the new group 2 beside
        // the renamed one, or the sole group 1.
        const app::TabGroup& joined = first_->tabs.groups.back();
        EXPECT_EQ(joined.name, L"Work") << row.name;
        EXPECT_EQ(joined.color, 0x0078D4u) << row.name;
        EXPECT_FALSE(joined.collapsed) << row.name;
        ASSERT_TRUE(Settle()) << row.name;
    }
}

TEST_F(ClosedTabsTest, OnlyTheLast25ClosedTabsAreKept) {
    std::vector<std::wstring> words(31, L"A");
    words[0] = L"B";
    for (size_t i = 1; i < words.size(); ++i) words[i] = i % 2 == 0 ? L"C" : L"D";
    Fill(*first_, words);
    // Each closed tab gets its own title, so that it can be told apart in the list.
    for (size_t i = 0; i < first_->tabs.tabs.size(); ++i) first_->tabs.tabs[i]->title = std::to_wstring(i);
    // Closing from the right end drops titles 30 down to 1, each as its own batch. With room for
    // 25, titles 30 to 26 fall off the front and 25 to 1 remain.
    for (size_t closed = 0; closed < 30; ++closed) CloseTab(*first_, first_->tabs.tabs.size() - 1);
    ASSERT_EQ(first_->tabs.tabs.size(), 1u);
    // A reference and not a copy, so the size check after reopening sees the shortened list.
    const std::deque<app::ClosedTab>& list = first_->shared.closed_tabs;
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list.front().snapshot.title, L"25") << "the five closed first are gone";
    EXPECT_EQ(list.back().snapshot.title, L"1");
    EXPECT_EQ(list.back().index, 1u);

    EXPECT_TRUE(ReopenLastClosed(*first_));
    EXPECT_EQ(first_->tabs.tabs.size(), 2u);
    EXPECT_EQ(first_->tabs.tabs[1]->title, L"1");
    EXPECT_EQ(list.size(), 24u);
}

TEST_F(ClosedTabsTest, SettingsPagesAndPinnedTabsAreNotRecordedButTheLastTabStays) {
    struct Row {
        const char* name;
        std::vector<std::wstring> strip;
        std::vector<uint64_t> indices;
        std::vector<uint64_t> recorded;  // in list order
    };
    // In the first row three closes are asked for but one tab must stay. B at 2 stays, the
    // settings page uses up one of the two closes without a record, and A at 0 is left as the sole
    // record. In the second row the pinned tab stays by itself, so B and C are both recorded,
    // right to left as 2 and 1. In the third, the repeated 1 counts once and 9 is dropped.
    const Row rows[] = {
        {"a settings page counts toward the tab that stays", {L"A", L"S", L"B"}, {2, 1, 0}, {0}},
        {"pinned tabs are skipped and do not count", {L"*A", L"B", L"C"}, {0, 1, 2}, {2, 1}},
        {"indices past the strip and twice", {L"A", L"B", L"C"}, {1, 1, 9}, {1}},
        {"only the settings page", {L"A", L"S"}, {1}, {}},
    };
    for (const Row& row : rows) {
        first_->shared.closed_tabs.clear();
        Fill(*first_, row.strip);
        const uint64_t before = first_->shared.closed_sequence;
        // Called directly, this records the tabs without taking them out of the strip, so the
        // indices keep their meaning.
        RememberClosedTabs(*first_, row.indices);
        std::vector<uint64_t> recorded;
        for (const app::ClosedTab& record : first_->shared.closed_tabs) recorded.push_back(record.index);
        EXPECT_EQ(recorded, row.recorded) << row.name;
        EXPECT_EQ(first_->shared.closed_sequence, before + (row.recorded.empty() ? 0 : 1))
            << row.name << ": the counter moves only for a batch";
        EXPECT_EQ(ShowsTabsClosed(*first_), row.recorded.size() > 1) << row.name;
        // The notice is hidden so that the next row does not find this row's notice still showing.
        first_->toast.Hide(first_->hwnd);
    }
}

TEST_F(ClosedTabsTest, ABatchWhoseWindowIsGoneReopensInTheAskingWindow) {
    Fill(*first_, {L"A"});
    AppState* other = FurtherWindow({L"X", L"Y", L"D"});
    ASSERT_NE(other, nullptr);
    ChooseFromTabMenu(*other, 0, app::TabMenuCommand::kCloseTabsToTheRight);
    // The close happened in the other window, yet it is read through first_, because the list is
    // shared between windows.
    ASSERT_EQ(first_->shared.closed_tabs.size(), 2u);
    DestroyWindow(other->hwnd);
    test::PumpWindowMessages();
    // The window closed last now: Ctrl+Shift+T would bring it back; the notice's Restore asks for
    // the tabs themselves.
    SendMessageW(first_->hwnd, AppMessage::ReopenClosedTabs, 0, 0);
    EXPECT_EQ(Strip(*first_), "A Y D") << "at their old places, clamped to this strip";
    EXPECT_EQ(ActiveWord(*first_), "Y");
}

}  // namespace
}  // namespace quorl
