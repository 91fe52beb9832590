// The session in memory: the refusals and throttling of saves, what is collected and from which
// window, the closed-window list with its notices and reopening, the windows kept with the last
// close, the exit, and the two requests that must not be honoured blindly (closing into the
// notification area, the update shutdown).

#include "app/window/window_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/main_timer.h"
#include "app/window/main_window.h"
#include "app/settings/session_file.h"
#include "app/packs/software_update.h"
#include "app/window/tray_icon.h"
#include "app/window/window_registry.h"
#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "tests/app/session_test_support.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"
#include "common/modal_loops.h"

namespace quorl {
namespace {

using test::AllowSaving;
using test::AppJsonExists;
using test::DestroyedWindows;
using test::RemoveAppJson;
using test::SessionJsonExists;
using test::SessionJsonPath;
using test::SessionRecorder;
using test::SessionWindows;

// Both files are deleted before each test, so a file found later was written by that test. keeper_
// is constructed before SetUp deletes anything and destroyed after the test has ended.
class WindowSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveAppJson();
        DeleteFileW(SessionJsonPath().c_str());
    }
    test::SaveFilesKeeper keeper_;
};

// The single tab is essential, because PushClosedWindow drops a window without tabs. The name goes
// into both title and windowName since the closed list is checked by title, while pending and
// reopened windows are checked by window name.
app::ClosedWindow ClosedNamed(const std::wstring& name, uint64_t tick) {
    app::ClosedWindow closed;
    closed.title = name;
    closed.windowName = name;
    closed.closedTick = tick;
    closed.tabs.push_back({});
    closed.tabs.back().title = name;
    return closed;
}

std::vector<std::wstring> Titles(const std::deque<app::ClosedWindow>& list) {
    std::vector<std::wstring> titles;
    for (const app::ClosedWindow& closed : list) titles.push_back(closed.title);
    return titles;
}

TEST_F(WindowSessionTest, RefusedSavesWriteNothing) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    SessionRecorder recorder(true);
    const struct {
        const char* name;
        std::function<void(AppState&)> change;
    } refusals[] = {
        {"the first window has not finished loading", [](AppState& s) { s.sessionPersistence = false; }},
        {"screenshot run", [](AppState& s) { s.launch.shot = true; }},
        {"menu screenshot run", [](AppState& s) { s.launch.menuShot = true; }},
        {"colour-picker screenshot run", [](AppState& s) { s.launch.colorPickShot = true; }},
        {"colour dialog run", [](AppState& s) { s.launch.colorDialog = true; }},
        {"self-test run", [](AppState& s) { s.launch.selfTest = true; }},
        {"test instance", [](AppState& s) { s.testInstance = true; }},
        {"serving shell tag commands", [](AppState& s) { s.launch.shellTagCom = true; }},
    };
    for (const auto& refusal : refusals) {
        // Every row starts from a state that may save, so a refusal set by an earlier row cannot
        // account for the result of a later one. The launch options are cleared separately.
        AllowSaving(state);
        state.launch = {};
        refusal.change(state);
        // Forcing the save rules out the shortcut for unchanged text, which writes nothing either
        // but returns true.
        EXPECT_FALSE(SaveSession(state, state.hwnd, true)) << refusal.name;
        EXPECT_FALSE(AppJsonExists()) << refusal.name;
        EXPECT_TRUE(recorder.saves.empty()) << refusal.name;
    }
    // The same state without a refusal does save, so the rows above refused for their reason.
    AllowSaving(state);
    state.launch = {};
    EXPECT_TRUE(SaveSession(state, state.hwnd, true));
    EXPECT_TRUE(AppJsonExists());
    EXPECT_EQ(recorder.saves.size(), 1u);
}

TEST_F(WindowSessionTest, AnUnchangedTextIsWrittenOnceUnlessTheSaveIsForced) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    AllowSaving(state);
    EXPECT_TRUE(SaveSession(state, state.hwnd, false));
    ASSERT_TRUE(AppJsonExists()) << "the first save writes app.json";
    ASSERT_TRUE(SessionJsonExists()) << "and session.json";
    // With the files gone, their reappearance is proof of a write. The comparison uses the
    // remembered text and not the disk, so the missing files alone do not cause the next unforced
    // save to write.
    RemoveAppJson();
    ASSERT_TRUE(DeleteFileW(SessionJsonPath().c_str()));
    EXPECT_TRUE(SaveSession(state, state.hwnd, false)) << "unchanged texts count as saved";
    EXPECT_FALSE(AppJsonExists()) << "nothing changed, so nothing is written";
    EXPECT_FALSE(SessionJsonExists()) << "nothing changed, so nothing is written";
    EXPECT_TRUE(SaveSession(state, state.hwnd, true));
    EXPECT_TRUE(AppJsonExists()) << "a forced save writes again";
    EXPECT_TRUE(SessionJsonExists()) << "a forced save writes again";
    RemoveAppJson();
    ASSERT_TRUE(DeleteFileW(SessionJsonPath().c_str()));
    // The two halves are compared separately: the home folder belongs to app.json alone and the
    // window name to session.json, so each change brings back just its own file.
    state.settings.home_folder = L"D:\\elsewhere";
    SaveSession(state, state.hwnd, false);
    EXPECT_TRUE(AppJsonExists()) << "a changed setting is written";
    EXPECT_FALSE(SessionJsonExists()) << "the session did not change";
    state.windowName = L"renamed";
    SaveSession(state, state.hwnd, false);
    EXPECT_TRUE(SessionJsonExists()) << "a changed session is written";
}

TEST_F(WindowSessionTest, TheSavedSessionReadsBackWithItsWindows) {
    SessionWindows windows;
    windows.Add(L"back", true, L"C:\\windows");
    AppState& front = windows.Add(L"front", true, L"C:\\users");
    AllowSaving(front);
    ASSERT_TRUE(SaveSession(front, front.hwnd, true));
    app::SessionData loaded;
    ASSERT_TRUE(app::LoadSession(loaded));
    ASSERT_EQ(loaded.windows.size(), 2u);
    EXPECT_EQ(loaded.windows[0].window_name, L"front") << "the front window comes first";
    EXPECT_EQ(loaded.windows[1].window_name, L"back");
    ASSERT_EQ(loaded.layout_tabs.size(), 1u);
    ASSERT_FALSE(loaded.layout_tabs[0].panes.empty());
    EXPECT_EQ(loaded.layout_tabs[0].panes[0].path, L"C:\\users");
    // Writing the loaded data again must give the same text, so a field lost or altered while
    // reading would show here.
    EXPECT_EQ(front.shared.lastSessionText, app::WriteSession(loaded)) << "the text written is the one remembered";
}

TEST_F(WindowSessionTest, TheSessionCarriesEverySidebarSectionOnce) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    // Section 3 is listed twice and six sections are missing. Collecting keeps the first
    // occurrence of each, 3 and 1, and appends the missing ones in ascending order: 0, 2, 4, 5, 6,
    // 7.
    state.sidebarOrder = {3, 1, 3};
    const app::SessionData session = CollectSession(state, state.hwnd);
    EXPECT_EQ(session.sidebar_order, (std::vector<int32_t>{3, 1, 0, 2, 4, 5, 6, 7}));
    EXPECT_EQ(state.sidebarOrder, (std::vector<int32_t>{3, 1, 3})) << "the window keeps its own";
}

TEST_F(WindowSessionTest, ADamagedSettingsFileIsKeptWhileTheSessionIsWritten) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    AllowSaving(state);
    ASSERT_TRUE(test::WriteBytes(test::AppJsonPath(), "{"));
    // Set by hand, because the damaged file is never loaded in this test. The flag has to win over
    // both the forced save and the changed home folder below.
    state.settings.save_blocked = true;
    state.settings.home_folder = L"D:\\elsewhere";
    EXPECT_TRUE(SaveSession(state, state.hwnd, true)) << "the settings count as unchanged";
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(test::AppJsonPath(), bytes));
    EXPECT_EQ(bytes, "{") << "the user's file is left byte for byte";
    app::SessionData loaded;
    ASSERT_TRUE(app::LoadSession(loaded)) << "the session was written anyway";
    ASSERT_EQ(loaded.windows.size(), 1u);
    EXPECT_EQ(loaded.windows[0].window_name, L"one");
}

TEST_F(WindowSessionTest, ASaveIsCompleteWhenBothHalvesAreOnDisk) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    AllowSaving(state);
    SessionRecorder saved(true);
    EXPECT_TRUE(SaveSession(state, state.hwnd, false));
    EXPECT_TRUE(SaveSession(state, state.hwnd, false)) << "unchanged settings count as saved";
    // The newer recorder takes over, and its flag makes the session half report failure. The
    // settings half was saved without trouble just above, so the false result comes from the
    // session alone.
    SessionRecorder failed(false);
    EXPECT_FALSE(SaveSession(state, state.hwnd, true)) << "a session that could not be written";
}

TEST_F(WindowSessionTest, ThePeriodicSaveRunsEveryThreeSecondsAndNeverUnderCapture) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    AllowSaving(state);
    SessionRecorder recorder;
    // Ticks are passed in, so the test does not wait. The save at 100000 makes 103000 the next due
    // tick: 102999 is too early, and 103000 saves and moves the due tick on to 106000.
    const uint64_t start = 100000;
    PeriodicSessionSave(state, state.hwnd, start);
    ASSERT_EQ(recorder.saves.size(), 1u);
    EXPECT_FALSE(recorder.saves[0].force);
    PeriodicSessionSave(state, state.hwnd, start + 2999);
    EXPECT_EQ(recorder.saves.size(), 1u) << "too early";
    PeriodicSessionSave(state, state.hwnd, start + 3000);
    EXPECT_EQ(recorder.saves.size(), 2u);

    SetCapture(state.hwnd);
    ASSERT_EQ(GetCapture(), state.hwnd);
    PeriodicSessionSave(state, state.hwnd, start + 6000);
    ReleaseCapture();
    EXPECT_EQ(recorder.saves.size(), 2u) << "a drag holds the capture";
    // The tick at 106000 was due and was skipped under capture, yet it still moved the due tick to
    // 109000. Releasing the capture therefore does not bring an immediate save: 108999 stays
    // without one and 109000 saves.
    PeriodicSessionSave(state, state.hwnd, start + 8999);
    EXPECT_EQ(recorder.saves.size(), 2u);
    PeriodicSessionSave(state, state.hwnd, start + 9000);
    EXPECT_EQ(recorder.saves.size(), 3u) << "the next due tick after the release saves";
}

TEST_F(WindowSessionTest, TheMainTimerRunsThePeriodicSave) {
    SessionWindows windows;
    AppState& state = windows.Add(L"one");
    AllowSaving(state);
    SessionRecorder recorder;
    RunMainTimerTick(state, state.hwnd, 500000);
    RunMainTimerTick(state, state.hwnd, 500016);
    ASSERT_EQ(recorder.saves.size(), 1u) << "one save per three seconds";
    EXPECT_FALSE(recorder.saves[0].force);
    // The first tick at 500000 saved and set the next due tick 3000 later; the tick at 500016
    // falls before it and leaves it unchanged.
    EXPECT_EQ(state.nextSessionSaveTick, 503000u);
}

TEST_F(WindowSessionTest, TheLastWindowStopsItsSearchesWhenItCloses) {
    // The language is fixed because the status text is compared with an English literal below.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    SessionWindows windows;
    AppState& state = windows.Add(L"searching");
    app::Pane& pane = *state.tabs.tabs[0]->panes[0];
    // A nonzero request id together with the loading flag stands for a running search; stopping it
    // must reset both.
    pane.search_request_id = 42;
    pane.loading = true;
    // With this setting on, the close could hide the window instead of ending it, and the test is
    // about the ending.
    state.settings.keep_running_on_close = false;
    HandleCloseRequest(state);
    // The pane can still be read here because the state belongs to the SessionWindows helper and
    // outlives its window.
    EXPECT_EQ(pane.search_request_id, 0u);
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.status_text, L"Search stopped");
}

TEST_F(WindowSessionTest, TheSessionIsTakenFromTheFrontWindowWhoeverAsks) {
    SessionWindows windows;
    AppState& back = windows.Add(L"back");
    windows.Add(L"empty", false);
    AppState& front = windows.Add(L"front");
    // A position of its own for the front window makes session.left tell whose placement was
    // collected, as the request below comes from the back window.
    SetWindowPos(front.hwnd, nullptr, 333, 44, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    app::WindowSessionSnapshot pending;
    pending.window_name = L"pending";
    windows.Shared().pendingSessionWindows.push_back(pending);
    windows.Shared().closedWindows.push_back(ClosedNamed(L"closed first", 5));
    windows.Shared().closedWindows.push_back(ClosedNamed(L"closed second", 6));

    const app::SessionData session = CollectSession(back, back.hwnd);
    std::vector<std::wstring> names;
    for (const app::WindowSessionSnapshot& window : session.windows) names.push_back(window.window_name);
    // The front window first, the other registered windows with tabs in registry order (a window
    // without a tab is left out), then the pending windows.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"front", L"back", L"pending"}));
    // The index refers to the collected list, where the front window has been placed first, and
    // not to the order in which the windows were added.
    EXPECT_EQ(session.focused_window, 0);
    EXPECT_EQ(session.left, 333) << "the top level carries the front window's placement";
    ASSERT_EQ(session.layout_tabs.size(), 1u);
    EXPECT_EQ(session.layout_tabs[0].title, L"front");
    EXPECT_EQ(session.path, L"C:\\");
    ASSERT_EQ(session.closed_windows.size(), 2u);
    EXPECT_EQ(session.closed_windows[0].closed_name, L"closed first") << "oldest first";
    EXPECT_EQ(session.closed_windows[1].closed_name, L"closed second");
}

TEST_F(WindowSessionTest, TheClosedListKeepsTheNewestTenAndDropsWindowsWithoutTabs) {
    std::deque<app::ClosedWindow> list;
    // The eleventh push exceeds the limit of ten and removes the entry at the front, which is the
    // oldest: 1 goes and 2 to 11 remain.
    for (int index = 1; index <= 11; ++index) PushClosedWindow(list, ClosedNamed(std::to_wstring(index), 100));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().title, L"2") << "the oldest went";
    EXPECT_EQ(list.back().title, L"11");
    app::ClosedWindow empty = ClosedNamed(L"no tabs", 100);
    empty.tabs.clear();
    PushClosedWindow(list, std::move(empty));
    // The rejected window must not push out an older entry or become the newest; 11 is still at
    // the back.
    EXPECT_EQ(list.back().title, L"11");
}

TEST_F(WindowSessionTest, ClosingOneOfTwoWindowsRemembersItAndAnnouncesItInTheOther) {
    SessionWindows windows;
    AppState& stays = windows.Add(L"stays");
    AppState& closes = windows.Add(L"closes", true, L"C:\\Users\\Kept");
    // The icon starts out on the window that is about to close, so that its move to the other
    // window can be seen at the end.
    closes.trayIcon.Attach(closes.hwnd, GetModuleHandleW(nullptr), nullptr);
    // The handle is copied because the state's own field need not hold it any longer once the
    // window is destroyed.
    const HWND closing = closes.hwnd;
    // Without a title of its own the tab is named after its folder, so the entry for C:\Users\Kept
    // is listed as "Kept".
    closes.tabs.tabs[0]->title.clear();
    const uint64_t before = GetTickCount64();
    HandleCloseRequest(closes);
    EXPECT_FALSE(IsWindow(closing));
    ASSERT_TRUE(IsWindow(stays.hwnd));

    const auto& list = windows.Shared().closedWindows;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, L"Kept") << "an automatic tab title is the folder's name";
    // Sequence numbers start at 1; a shared counter still at 0 means that no window has been
    // remembered yet.
    EXPECT_EQ(list[0].sequence, 1u);
    EXPECT_GE(list[0].closedTick, before);
    ASSERT_TRUE(list[0].chrome.has_value());
    ASSERT_EQ(list[0].tabs.size(), 1u);
    ASSERT_EQ(list[0].tabs[0].panes.size(), 1u);
    EXPECT_EQ(list[0].tabs[0].panes[0].path, L"C:\\Users\\Kept");

    ASSERT_TRUE(test::ShowsClosedWindowNotice(stays));
    const ui::Toast& notice = stays.toast;
    EXPECT_EQ(notice.icon, 2) << "an information";
    EXPECT_EQ(notice.title, ui::LocalizedString(2583));
    EXPECT_EQ(notice.message, L"Kept");
    ASSERT_EQ(notice.actions.size(), 1u);
    EXPECT_EQ(notice.actions[0].label, ui::LocalizedString(2642));
    // The button carries only a message id, so a click takes the same path as any other sender of
    // that message.
    EXPECT_EQ(notice.actions[0].messageId, static_cast<UINT>(AppMessage::ReopenClosedWindow));
    EXPECT_EQ(notice.hint, L"Ctrl+Shift+T");
    EXPECT_EQ(notice.lifetime, 6000u);
    EXPECT_EQ(stays.trayIcon.ownerWindow, stays.hwnd) << "the icon moves to the window that remains";
}

TEST_F(WindowSessionTest, TheIconsRevealSpeaksForTheWindowItMovedTo) {
    SessionWindows windows;
    AppState& stays = windows.Add(L"stays");
    AppState& closes = windows.Add(L"closes");
    closes.trayIcon.Attach(closes.hwnd, GetModuleHandleW(nullptr), nullptr);
    // The hook is installed on the closing window alone. That Reveal later clears the flag of the
    // remaining window shows that the handover gives the new owner a hook as well.
    InstallTrayRevealHook(closes);
    HandleCloseRequest(closes);
    ASSERT_EQ(stays.trayIcon.ownerWindow, stays.hwnd);
    // The reveal runs the hook of the window that owns the icon now, never that of the closed one.
    stays.closedToTray = true;
    // Both flags are set, so the one that gets cleared identifies the state on which the hook
    // acted.
    closes.closedToTray = true;
    stays.trayIcon.Reveal();
    EXPECT_FALSE(stays.closedToTray);
    EXPECT_TRUE(closes.closedToTray);
    EXPECT_TRUE(IsWindowVisible(stays.hwnd));
}

TEST_F(WindowSessionTest, AWindowWithoutATabLeavesNoEntryAndNoNotice) {
    SessionWindows windows;
    AppState& stays = windows.Add(L"stays");
    AppState& closes = windows.Add(L"empty", false);
    HandleCloseRequest(closes);
    EXPECT_TRUE(windows.Shared().closedWindows.empty());
    EXPECT_FALSE(test::ShowsClosedWindowNotice(stays));
    // A window that leaves no entry does not use up a sequence number either.
    EXPECT_EQ(windows.Shared().closed_sequence, 0u);
}

// Destroys the further main windows before the shared record they point to goes.
struct ExtraWindowsCloser {
    ~ExtraWindowsCloser() { CloseExtraWindows(); }
};

TEST_F(WindowSessionTest, ReopeningTakesTheNewestAndDismissesTheNotices) {
    // Reopening creates a real main window, and its class has to be registered before that.
    RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
    SessionWindows windows;
    // Declared after windows and therefore destroyed before it, since C++ destroys locals in
    // reverse order. Swapped, the reopened window would outlive the shared record it uses.
    ExtraWindowsCloser closer;
    AppState& state = windows.Add(L"stays");
    windows.First().testInstance = true;
    for (int index = 1; index <= 3; ++index) {
        PushClosedWindow(windows.Shared().closedWindows, ClosedNamed(L"closed " + std::to_wstring(index), 100));
    }
    ShowClosedWindowNotice(state, L"closed 3");
    ReopenClosedWindow(state);
    // The newest entry is at the back of the list, so "closed 3" is taken and the older two keep
    // their order.
    EXPECT_EQ(Titles(windows.Shared().closedWindows), (std::vector<std::wstring>{L"closed 1", L"closed 2"}));
    EXPECT_FALSE(test::ShowsClosedWindowNotice(state));
    AppState* reopened = FrontWindow();
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened, &state) << "a new window was made";
    EXPECT_EQ(reopened->windowName, L"closed 3");
    ASSERT_EQ(reopened->tabs.tabs.size(), 1u);
    EXPECT_EQ(reopened->tabs.tabs[0]->title, L"closed 3");
}

TEST_F(WindowSessionTest, AnEmptyClosedListReopensNothing) {
    SessionWindows windows;
    AppState& state = windows.Add(L"only");
    ReopenClosedWindow(state);
    EXPECT_EQ(FrontWindow(), &state);
    // The helper's windows are not counted here, as one exists and the count is still zero; any
    // other value would mean that a window was created by the call.
    EXPECT_EQ(LiveWindowStateCount(), 0u);
}

TEST_F(WindowSessionTest, TheWindowsClosedInTheCurrentRunOfInputsComeBackWithTheSession) {
    // The entries below were closed 6000 (a), 4000 (b) and 2000 (c) ms before now. With a run of
    // inputs that began 5000 ms ago and still goes on, b and c fall inside it and a does not. When
    // the last input is 3000 ms old the run is over and its start no longer counts: c alone,
    // closed after that input, is kept. Without any input a, b and c all come back, and a start
    // that does not restore the session keeps none.
    const uint64_t now = 1000000;
    const struct {
        const char* name;
        uint64_t lastInput;
        uint64_t runStart;
        int32_t startupOpen;
        std::vector<std::wstring> pending;  // newest first
        std::vector<std::wstring> left;
    } rows[] = {
        {"inputs still running", now - 1000, now - 5000, 0, {L"c", L"b"}, {L"restored", L"a"}},
        {"the last input 1500 ms ago still counts as running", now - 1500, now - 5000, 0, {L"c", L"b"},
         {L"restored", L"a"}},
        {"the last input long ago", now - 3000, now - 9000, 0, {L"c"}, {L"restored", L"a", L"b"}},
        {"no input at all", 0, 0, 0, {L"c", L"b", L"a"}, {L"restored"}},
        {"starting over instead of restoring", now - 1000, now - 5000, 1, {}, {L"restored", L"a", L"b", L"c"}},
    };
    for (const auto& row : rows) {
        SessionWindows windows;
        AppState& state = windows.Add(L"last");
        state.lastInputTick = row.lastInput;
        state.inputRunStart = row.runStart;
        state.settings.startup_open = row.startupOpen;
        auto& list = windows.Shared().closedWindows;
        // Tick 0 marks an entry that was not closed in this run of the program. It stays in the
        // list in every row, even in the one without any input.
        list.push_back(ClosedNamed(L"restored", 0));
        list.push_back(ClosedNamed(L"a", now - 6000));
        list.push_back(ClosedNamed(L"b", now - 4000));
        list.push_back(ClosedNamed(L"c", now - 2000));
        // Entries are moved, not copied: what goes to the pending windows leaves the closed list.
        // The list runs from oldest to newest, while the pending windows are filled newest first,
        // so c comes before b.
        KeepRecentlyClosedWindows(state, now);
        std::vector<std::wstring> pending;
        for (const app::WindowSessionSnapshot& window : windows.Shared().pendingSessionWindows) {
            pending.push_back(window.window_name);
        }
        EXPECT_EQ(pending, row.pending) << row.name;
        EXPECT_EQ(Titles(list), row.left) << row.name;
    }
}

TEST_F(WindowSessionTest, ThreeWindowsClosedInOneRunPutTheFirstTwoBack) {
    SessionWindows windows;
    AppState& first = windows.Add(L"first");
    AppState& second = windows.Add(L"second");
    AppState& last = windows.Add(L"last");
    windows.Shared().closedWindows.push_back(ClosedNamed(L"earlier", 1));
    // Input times are set on the window that closes last, because its state is the one consulted
    // when the kept windows are chosen. The run has to start before the other two close, or their
    // closing ticks would lie outside it.
    last.inputRunStart = GetTickCount64();
    HandleCloseRequest(first);
    HandleCloseRequest(second);
    last.lastInputTick = GetTickCount64();
    ShowClosedWindowNotice(last, L"second");
    HandleCloseRequest(last);
    EXPECT_EQ(DestroyedWindows().size(), 3u);
    std::vector<std::wstring> pending;
    for (const app::WindowSessionSnapshot& window : windows.Shared().pendingSessionWindows) {
        pending.push_back(window.window_name);
    }
    EXPECT_EQ(pending, (std::vector<std::wstring>{L"second", L"first"}));
    // "earlier" has tick 1 and lies far before the run, so it stays. The last window is not in the
    // list either: it is saved as part of the session, not remembered as a closed window.
    EXPECT_EQ(Titles(windows.Shared().closedWindows), (std::vector<std::wstring>{L"earlier"}));
    EXPECT_FALSE(test::ShowsClosedWindowNotice(last)) << "the notice of a kept window is dismissed";
}

TEST_F(WindowSessionTest, ExitSavesOnceMakesNoNoticesAndDestroysTheOwnWindowLast) {
    SessionWindows windows;
    AppState& own = windows.Add(L"own");
    AppState& middle = windows.Add(L"middle");
    AppState& front = windows.Add(L"front");
    AllowSaving(own);
    SessionRecorder recorder;
    // The registry order is front, middle, own. Back to front that is own, middle, front, and
    // moving the asking window to the end gives middle, front, own.
    const std::vector<HWND> expected{middle.hwnd, front.hwnd, own.hwnd};
    ExitAllWindows(own);
    EXPECT_EQ(DestroyedWindows(), expected) << "back to front, the window that asked last";
    ASSERT_EQ(recorder.saves.size(), 1u) << "one save, before any window goes";
    EXPECT_TRUE(recorder.saves[0].force);
    // All three names are present because the save runs while the windows are still registered; a
    // save after the first destruction would lose a window.
    EXPECT_EQ(recorder.saves[0].windowNames, (std::vector<std::wstring>{L"front", L"middle", L"own"}));
    EXPECT_TRUE(AppJsonExists());
    EXPECT_TRUE(windows.Shared().closedWindows.empty());
    EXPECT_FALSE(test::ShowsClosedWindowNotice(own));
    EXPECT_FALSE(test::ShowsClosedWindowNotice(middle));
    EXPECT_TRUE(windows.Shared().closingAll);
}

// Handles the thread's messages until `done` holds or two seconds have passed; whether it holds.
bool HandleMessagesUntil(const std::function<bool()>& done) {
    // The condition is tested after the queue is drained and before the deadline is looked at, so
    // a result reached by the last batch of messages still counts.
    const ULONGLONG deadline = GetTickCount64() + 2000;
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT is taken out of the queue and dropped, so a quit posted by a closing
            // window neither ends this loop nor reaches a later one.
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
        if (done()) return true;
        if (GetTickCount64() >= deadline) return false;
        // The wait ends on new input or after 50 ms at the latest, so a condition that changes
        // without a message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

TEST_F(WindowSessionTest, ExitWaitsWhileAMenuOrDialogRunsItsLoopOverAnyWindow) {
    SessionWindows windows;
    AppState& own = windows.Add(L"own");
    AppState& middle = windows.Add(L"middle");
    windows.Add(L"front");
    AllowSaving(own);
    // The postponed exit starts again from this window, which then does the saving, so it needs
    // permission as much as the window that asked first.
    AllowSaving(middle);
    SessionRecorder recorder;
    const HWND looping = middle.hwnd;
    {
        // The loop belongs to middle while the exit is requested from own: a loop over any of the
        // windows is enough to hold back the whole exit.
        const ui::ModalLoopScope loop(looping);
        ExitAllWindows(own);
        EXPECT_TRUE(DestroyedWindows().empty()) << "no window goes under the loop";
        EXPECT_TRUE(recorder.saves.empty()) << "the session is saved when the exit is carried out";
        EXPECT_FALSE(windows.Shared().closingAll);
    }
    // Leaving the scope is not sufficient by itself; the postponed exit arrives through the
    // message queue, so messages have to be handled until the three windows are gone.
    EXPECT_TRUE(HandleMessagesUntil([] { return DestroyedWindows().size() == 3; }));
    EXPECT_EQ(DestroyedWindows().back(), looping) << "the exit starts again from the window that ran the loop";
    ASSERT_EQ(recorder.saves.size(), 1u);
    EXPECT_TRUE(windows.Shared().closingAll);
}

TEST_F(WindowSessionTest, ACloseRequestWaitsWhileAMenuOrDialogRunsItsLoopOverTheWindow) {
    SessionWindows windows;
    AppState& stays = windows.Add(L"stays");
    AppState& closes = windows.Add(L"closes");
    const HWND closing = closes.hwnd;
    {
        const ui::ModalLoopScope loop(closing);
        HandleCloseRequest(closes);
        EXPECT_TRUE(IsWindow(closing));
        // The postponed request must leave no trace yet. An entry made now would be followed by a
        // second one when the close is carried out, and the test expects exactly one at the end.
        EXPECT_TRUE(windows.Shared().closedWindows.empty());
    }
    EXPECT_TRUE(HandleMessagesUntil([&] { return !IsWindow(closing); }));
    EXPECT_TRUE(IsWindow(stays.hwnd));
    EXPECT_EQ(windows.Shared().closedWindows.size(), 1u);
}

TEST_F(WindowSessionTest, TheLastWindowSavesOnceAndNotAgainAfterASaveBeforeAnUpdate) {
    const struct {
        const char* name;
        bool savedBeforeUpdate;
        size_t saves;
    } rows[] = {
        {"ordinary close", false, 1},
        {"after the save before an update", true, 0},
    };
    for (const auto& row : rows) {
        SessionWindows windows;
        AppState& state = windows.Add(L"only");
        AllowSaving(state);
        SessionRecorder recorder(true);
        if (row.savedBeforeUpdate) {
            ASSERT_TRUE(SaveSessionBeforeUpdate(state));
            EXPECT_TRUE(state.sessionSaved);
            // The save before the update was recorded as well and is cleared, so the count below
            // covers the close alone. The close sees sessionSaved and does not save again.
            recorder.saves.clear();
        }
        HandleCloseRequest(state);
        EXPECT_EQ(recorder.saves.size(), row.saves) << row.name;
        if (!recorder.saves.empty()) {
            EXPECT_TRUE(recorder.saves[0].force) << row.name;
        }
    }
}

// The runtime log of this test program, in a folder of its own, while it lives.
class RecordedEvents {
public:
    RecordedEvents() { started_ = diag::StartRuntimeLog(folder_.Path(), "test"); }
    // The log is stopped in the destructor body, which runs before the members are destroyed, so
    // it no longer writes when folder_ goes.
    ~RecordedEvents() { diag::RuntimeLog::Instance().Stop(); }
    RecordedEvents(const RecordedEvents&) = delete;
    RecordedEvents& operator=(const RecordedEvents&) = delete;

    bool Started() const { return started_; }
    // How many events of that name were written so far.
    size_t Count(const std::string& name) const {
        // Events may not have reached the file yet, so the log is flushed before it is read. A
        // failed flush fails the test, but the count continues with what is there.
        EXPECT_TRUE(diag::FlushRuntimeLog(10000));
        const std::wstring file = folder_.Path() + L"\\Diagnostics\\Runtime\\" +
                                  diag::RuntimeEventFileName("test", GetCurrentProcessId());
        size_t count = 0;
        for (const test::EventLine& line : test::ReadEventLines(file)) {
            if (line.event == name) ++count;
        }
        return count;
    }

private:
    test::TempDir folder_;
    bool started_ = false;
};

TEST_F(WindowSessionTest, AnEndingRecordsASettingsFailureOnlyWhenTheSettingsCouldNotBeWritten) {
    const struct {
        const char* name;
        bool exit;              // ended through the exit, else by closing the last window
        bool damaged;           // app.json exists but could not be read, so it is kept as it is
        bool folderInTheWay;    // a folder named app.json stops every write of the settings
        size_t failures;
    } rows[] = {
        {"the last window closes, app.json damaged", false, true, false, 0},
        {"exit, app.json damaged", true, true, false, 0},
        {"the last window closes, app.json cannot be written", false, false, true, 1},
        {"exit, app.json cannot be written", true, false, true, 1},
        {"the last window closes, nothing in the way", false, false, false, 0},
    };
    for (const auto& row : rows) {
        // A log for each row lets the count start from zero, so a failure recorded by one row
        // cannot be counted in the next.
        RecordedEvents events;
        ASSERT_TRUE(events.Started()) << row.name;
        RemoveAppJson();
        if (row.damaged) {
            ASSERT_TRUE(test::WriteBytes(test::AppJsonPath(), "{")) << row.name;
        }
        if (row.folderInTheWay) {
            ASSERT_TRUE(CreateDirectoryW(test::AppJsonPath().c_str(), nullptr)) << row.name;
        }
        {
            // The inner scope ends the windows and the recorder before the events are counted, so
            // anything logged during their destruction is included.
            SessionWindows windows;
            AppState& state = windows.Add(L"only");
            AllowSaving(state);
            // The flag must agree with the file prepared above. It is what makes the save leave a
            // damaged app.json alone and count it as unchanged, so no failure is recorded.
            state.settings.save_blocked = row.damaged;
            SessionRecorder recorder(true);
            if (row.exit) {
                ExitAllWindows(state);
            } else {
                HandleCloseRequest(state);
            }
            EXPECT_EQ(DestroyedWindows().size(), 1u) << row.name;
            EXPECT_EQ(recorder.saves.size(), 1u) << row.name << ": the session is saved once";
            // A kept damaged file counts as saved, while a folder in the way does not: the session
            // half succeeds in every row, so the settings half decides.
            EXPECT_EQ(state.sessionSaved, row.failures == 0) << row.name;
        }
        EXPECT_EQ(events.Count("settings_save_failed"), row.failures) << row.name;
        // The folder has to go before the next row, whose settings could otherwise not be written
        // either.
        if (row.folderInTheWay) RemoveDirectoryW(test::AppJsonPath().c_str());
        if (row.damaged) {
            std::string bytes;
            EXPECT_TRUE(test::ReadBytes(test::AppJsonPath(), bytes)) << row.name;
            EXPECT_EQ(bytes, "{") << row.name << ": the user's file is left as it is";
        }
        RemoveAppJson();
    }
}

TEST_F(WindowSessionTest, RunsBesideTheUsersInstanceNeverWriteTheSessionWhenTheirLastWindowCloses) {
    const struct {
        const char* name;
        std::function<void(AppState&)> change;
    } runs[] = {
        {"screenshot run", [](AppState& s) { s.launch.shot = true; }},
        {"menu screenshot run", [](AppState& s) { s.launch.menuShot = true; }},
        {"colour-picker screenshot run", [](AppState& s) { s.launch.colorPickShot = true; }},
        {"colour dialog run", [](AppState& s) { s.launch.colorDialog = true; }},
        {"self-test run", [](AppState& s) { s.launch.selfTest = true; }},
        {"test instance", [](AppState& s) { s.testInstance = true; }},
    };
    for (const auto& run : runs) {
        RemoveAppJson();
        SessionWindows windows;
        AppState& state = windows.Add(L"only");
        AllowSaving(state);
        // The change comes after AllowSaving, which would otherwise undo it, as the row for the
        // test instance requires.
        run.change(state);
        EXPECT_FALSE(WritesSessionFile(state)) << run.name;
        SessionRecorder recorder(true);
        HandleCloseRequest(state);
        EXPECT_EQ(DestroyedWindows().size(), 1u) << run.name;
        EXPECT_TRUE(recorder.saves.empty()) << run.name;
        EXPECT_FALSE(AppJsonExists()) << run.name;
    }
    // An ordinary run closing the same way writes both files, so the rows above refused for their
    // reason.
    RemoveAppJson();
    SessionWindows windows;
    AppState& state = windows.Add(L"only");
    AllowSaving(state);
    EXPECT_TRUE(WritesSessionFile(state));
    SessionRecorder recorder(true);
    HandleCloseRequest(state);
    EXPECT_EQ(recorder.saves.size(), 1u);
    EXPECT_TRUE(AppJsonExists());
}

TEST_F(WindowSessionTest, TheLastWindowHidesOnCloseOnlyWhenItCanComeBack) {
    // Three conditions work together: the setting is on, the window owns the icon, and there is a
    // way back, either a shown icon or a published endpoint that a later launch can reach. The
    // last row has the endpoint but no icon owner and is closed, so the endpoint does not replace
    // the owner.
    const struct {
        const char* name;
        bool keepRunning;
        bool attachIcon;
        int32_t iconMode;
        bool published;
        bool hidden;
    } rows[] = {
        {"setting off", false, true, 0, true, false},
        {"no icon owner and no endpoint", true, false, 0, false, false},
        {"icon never shown and no endpoint", true, true, 2, false, false},
        {"icon never shown but a later launch reveals it", true, true, 2, true, true},
        {"no icon owner but a later launch reveals it", true, false, 0, true, false},
    };
    for (const auto& row : rows) {
        SessionWindows windows;
        AppState& state = windows.Add(L"last");
        // Shown only where it is to be hidden: under Wine each hide waits two seconds.
        if (row.hidden) ShowWindow(state.hwnd, SW_SHOW);
        state.settings.keep_running_on_close = row.keepRunning;
        state.settings.notify_icon_mode = row.iconMode;
        if (row.attachIcon) state.trayIcon.Attach(state.hwnd, GetModuleHandleW(nullptr), nullptr);
        if (row.published) test::PublishEndpoint(state.instanceEndpoint, state.hwnd);
        const HWND window = state.hwnd;
        HandleCloseRequest(state);
        // The handle tells the two outcomes apart: a hidden window still exists, a closed one does
        // not.
        EXPECT_EQ(IsWindow(window) != FALSE, row.hidden) << row.name;
        if (row.hidden) {
            EXPECT_FALSE(IsWindowVisible(window)) << row.name;
            EXPECT_TRUE(state.closedToTray) << row.name;
            // The one row that hides uses the mode in which the icon is never shown, so the window
            // must be hidden without an icon appearing.
            EXPECT_FALSE(state.trayIcon.present) << row.name;
        }
    }
}

TEST_F(WindowSessionTest, AnUpdateShutdownRequestWithoutARunningInstallerChangesNothing) {
    SessionWindows windows;
    AppState& state = windows.Add(L"only");
    AllowSaving(state);
    SessionRecorder recorder(true);
    EXPECT_FALSE(state.updateInstaller.InstallerRunning());
    EXPECT_EQ(CloseForUpdate(state), kCloseForUpdateBusy);
    EXPECT_TRUE(IsWindow(state.hwnd));
    // A flag set here would make the ordinary close of the last window skip its save, although the
    // refused request has written nothing.
    EXPECT_FALSE(state.sessionSaved) << "the later saves still run";
    EXPECT_TRUE(recorder.saves.empty());
    EXPECT_FALSE(AppJsonExists());
}

TEST_F(WindowSessionTest, AClosedWindowFromTheSessionFileKeepsItsNameAndHasNoClosingTick) {
    app::ClosedWindowSnapshot entry;
    entry.closed_name = L"Downloads";
    entry.left = 10;
    entry.right = 500;
    entry.details_panel = true;
    // An empty tab is enough to make the entry count as a window with tabs; without it the push
    // below would drop it and the final check would pass on an empty list.
    entry.layout_tabs.push_back({});
    const app::ClosedWindow closed = ClosedWindowFromSession(entry, 7);
    EXPECT_EQ(closed.title, L"Downloads");
    EXPECT_EQ(closed.sequence, 7u);
    EXPECT_EQ(closed.closedTick, 0u);
    ASSERT_TRUE(closed.chrome.has_value());
    EXPECT_TRUE(closed.chrome->details_panel);
    EXPECT_EQ(closed.rect.right, 500);
    std::deque<app::ClosedWindow> list;
    // A copy is pushed, so that closed itself is left as it was converted.
    PushClosedWindow(list, app::ClosedWindow(closed));
    // Even a limit of 0 does not match the closing tick 0, so such entries are excluded by that
    // value itself and not merely by being older than the limit.
    EXPECT_TRUE(TakeClosedWindowsSince(list, 0).empty()) << "entries of an earlier run are never kept back";
}

}  // namespace
}  // namespace quorl
