// Further windows made with CreateBrowserWindow from a real first window in this process: what they
// open, and how their states are kept until no window procedure of theirs runs any more.

#include "app/panes/window_ops/browser_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"
#include "app/window/host_window.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/window_registry.h"
#include "app/window/window_session.h"
#include "tests/app/first_window_fixture.h"
#include "tests/app/fixture_monitors.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::FixtureMonitors;

// One 1920 x 1080 monitor whose work area leaves 40 pixels at the bottom, and a second one to its
// right.
std::vector<FixtureMonitors::Monitor> TwoMonitors() {
    // Each entry holds the monitor's full area first and its work area second. The second monitor
    // starts at x = 1920, so a left edge from 1920 on means a window was placed there.
    return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}}};
}

RECT WindowRect(HWND window) {
    // The rectangle starts zeroed, so a failed call reads as (0, 0)-(0, 0) and shows up as a
    // mismatch. For a maximized window this is the maximized frame, which is why restored
    // positions are read in another way below.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

std::string Text(const RECT& r) {
    // RECT has no comparison operator. Comparing text instead also puts all four coordinates into
    // the failure message.
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Marks a window's state, so that a test sees when the state is destroyed: the mark dies with it.
std::weak_ptr<PendingContentSelection> Mark(AppState& state) {
    // The state holds the only strong reference, so the returned pointer expires when the state
    // goes. It would expire as well if the state replaced or reset this member, so a marked window
    // should not be given a content selection before the check.
    state.pendingContentSelection = std::make_shared<PendingContentSelection>();
    return state.pendingContentSelection;
}

// Records, while it is installed, the destructions of the thread's windows by handle and the
// windows that were activated, in order.
class WindowEvents {
public:
    // A hook procedure gets no user pointer, so the recorder is reached through a static member,
    // which allows one instance at a time. It is set before the hook goes in, so that the first
    // message already finds it. The thread id limits the hook to windows of the test's own thread.
    WindowEvents() {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &WindowEvents::Hook, nullptr, GetCurrentThreadId());
    }
    // The hook is removed before the pointer is cleared, so no message is recorded into an object
    // that is going away.
    ~WindowEvents() {
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    // A copy would remove the same hook a second time and clear the pointer under the recorder
    // still in use.
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    // Tests assert this first, because without the hook both records stay empty, which looks just
    // like nothing having happened.
    bool Installed() const { return hook_ != nullptr; }
    std::map<HWND, int> destroyed;
    std::vector<HWND> activated;

private:
    // WM_NCDESTROY is the last message a window gets, so a count of 2 for a handle means a double
    // destruction. For WM_ACTIVATE the low word tells how: both plain and click activation are
    // recorded, deactivation is not. The message is passed on in every case, so the hook observes
    // without changing what happens.
    static LRESULT CALLBACK Hook(int code, WPARAM wparam, LPARAM lparam) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (code == HC_ACTION && current_ != nullptr) {
            if (message->message == WM_NCDESTROY) ++current_->destroyed[message->hwnd];
            if (message->message == WM_ACTIVATE && LOWORD(message->wParam) != WA_INACTIVE) {
                current_->activated.push_back(message->hwnd);
            }
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
    static inline WindowEvents* current_ = nullptr;
    HHOOK hook_ = nullptr;
};

// CreateBrowserWindow returns just a handle, so the helpers find the states through the registry
// that the windows share with first_. The state pointers they return are not owned by the test and
// end with the window's state.
class BrowserWindowsTest : public test::FirstWindowTest {
protected:
    // The first window at exactly `rect`. Its minimum size follows its scale, so the window is
    // placed at 100 % and the scale is set afterwards.
    void PlaceFirst(const RECT& rect, float scale) {
        first_->dpiScale = 1.0f;
        // A test may have left the window maximized or minimized, and the rectangle has to apply
        // to the restored window. The size is passed as width and height, hence the subtractions
        // below.
        ShowWindow(first_->hwnd, SW_RESTORE);
        SetWindowPos(first_->hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        first_->dpiScale = scale;
    }

    // Takes and runs the messages of one kind queued for one window, and nothing else.
    static int RunQueued(HWND window, UINT message) {
        // The count lets a test tell one queued request from several. Messages of the same kind
        // posted by a handler during the loop are run and counted too.
        int ran = 0;
        MSG queued{};
        while (PeekMessageW(&queued, window, message, message, PM_REMOVE)) {
            DispatchMessageW(&queued);
            ++ran;
        }
        return ran;
    }

    // The message stays in the queue, so a later RunQueued still finds and runs it.
    static bool Queued(HWND window, UINT message) {
        MSG queued{};
        return PeekMessageW(&queued, window, message, message, PM_NOREMOVE) != FALSE;
    }

    // The further windows of the process, whatever their order in the registry (activation moves
    // a window to its front).
    std::vector<AppState*> FurtherWindows() const {
        // An entry pairs a handle with its state. One without a state is skipped, and the first
        // window is recognised by its address.
        std::vector<AppState*> states;
        for (const WindowRegistry::Entry& entry : first_->shared.windows.Entries()) {
            if (entry.second != nullptr && entry.second != first_.get()) states.push_back(entry.second);
        }
        return states;
    }

    // The further window of that name, or null.
    AppState* Named(const std::wstring& name) const {
        for (AppState* state : FurtherWindows()) {
            if (state->windowName == name) return state;
        }
        return nullptr;
    }

    // The further window that is not one of `known`, or null.
    AppState* NewOne(const std::vector<AppState*>& known) const {
        // The caller passes the states it already knows, because the position in the registry does
        // not tell which window is the newest.
        for (AppState* state : FurtherWindows()) {
            if (std::find(known.begin(), known.end(), state) == known.end()) return state;
        }
        return nullptr;
    }

    // The first tab shows the drive's root and the others the Windows folder, each with one pane,
    // and the last tab is active. Two tabs give active_tab 1. No tabs give -1 and an empty list,
    // the record that a restore has to skip.
    static app::WindowSnapshot SessionWindow(const std::wstring& name, const RECT& rect, size_t tabs) {
        app::WindowSnapshot window;
        window.left = rect.left;
        window.top = rect.top;
        window.right = rect.right;
        window.bottom = rect.bottom;
        window.window_name = name;
        for (size_t i = 0; i < tabs; ++i) {
            app::LayoutTabSnapshot tab;
            tab.panes.push_back({});
            tab.panes.back().path = i == 0 ? L"C:\\" : L"C:\\windows";
            window.layout_tabs.push_back(tab);
        }
        window.active_tab = static_cast<int32_t>(tabs) - 1;
        return window;
    }
};

TEST_F(BrowserWindowsTest, ANewWindowSharesTheProcessRecordAndLoadsItsStartPath) {
    first_->detailsPanel = true;
    first_->detailsPanelWidth = 420.0f;
    first_->sidebarCollapsed = 5;
    first_->sidebarHidden = 1 << 3;
    first_->sidebarOrder = {2, 1, 0};
    first_->quickAccessHidden = 6;
    first_->starredExpanded = false;
    first_->detailsPreviewOnly = true;
    first_->detailsPreview = false;
    // Half-way through the switch to the preview alone.
    first_->detailsPanelMotion = {GetTickCount64(), 1.0f, 0.5f};
    // These two flags describe the process's launch and are expected in the new window's state as
    // well.
    first_->launch.framesForced = true;
    first_->launch.framesShown = true;
    NewWindowRequest request;
    request.start_path = L"C:\\windows";
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    // The window is already registered when the creating call returns, so its state can be fetched
    // from the bare handle.
    AppState* state = FindRegisteredWindow(window);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state, first_.get());
    // The addresses are compared: both windows must use one and the same record, since an equal
    // copy would let them drift apart.
    EXPECT_EQ(&state->shared, &first_->shared);
    EXPECT_TRUE(state->secondaryWindow);
    EXPECT_TRUE(IsWindowVisible(window));
    // Two windows exist now, but the count is 1, because the first window's state is not among
    // those counted.
    EXPECT_EQ(LiveWindowStateCount(), 1u);
    // The sidebar and details panel come from the window that asked.
    EXPECT_TRUE(state->detailsPanel);
    EXPECT_FLOAT_EQ(state->detailsPanelWidth, 420.0f);
    EXPECT_EQ(state->sidebarCollapsed, 5);
    EXPECT_EQ(state->sidebarHidden, 1 << 3);
    EXPECT_EQ(state->sidebarOrder, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(state->quickAccessHidden, 6);
    EXPECT_FALSE(state->starredExpanded);
    EXPECT_TRUE(state->detailsPreviewOnly);
    EXPECT_FALSE(state->detailsPreview);
    // The start tick is carried over along with the weight. A fresh tick would restart the
    // animation in the new window instead of continuing it.
    EXPECT_EQ(state->detailsPanelMotion.startTick, first_->detailsPanelMotion.startTick);
    EXPECT_FLOAT_EQ(state->detailsPanelMotion.weight, 0.5f) << "the switch goes on from where it stood";
    EXPECT_TRUE(state->launch.framesForced);
    EXPECT_TRUE(state->launch.framesShown);
    // The request is used up by the window's creation.
    EXPECT_EQ(state->pendingOpen, nullptr);
    ASSERT_NE(state->activePane, nullptr);
    EXPECT_EQ(state->activePane->path, L"\\\\?\\C:\\windows");
}

TEST_F(BrowserWindowsTest, AWindowRecordRestoresItsTabsChromeAndIdentity) {
    WindowRestoreRecord record;
    for (const wchar_t* path : {L"C:\\", L"C:\\windows"}) {
        app::LayoutTabSnapshot tab;
        tab.panes.push_back({});
        tab.panes.back().path = path;
        record.tabs.push_back(tab);
    }
    // The pinned flag and the active index are both put on the second tab, so a restore that
    // dropped either and fell back to the first tab would be noticed.
    record.tabs[1].pinned = true;
    record.activeTab = 1;
    app::WindowChromeState chrome;
    chrome.details_panel = true;
    chrome.details_panel_width = 512;
    chrome.sidebar_order = {1, 0};
    record.chrome = chrome;
    record.windowName = L"Work";
    record.windowColor = 3;
    NewWindowRequest request;
    request.window = record;
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    AppState* state = FindRegisteredWindow(window);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->tabs.tabs.size(), 2u);
    EXPECT_EQ(state->tabs.active_tab, 1u);
    EXPECT_TRUE(state->tabs.tabs[1]->pinned);
    EXPECT_EQ(state->tabs.tabs[0]->panes[0]->path, L"\\\\?\\C:\\");
    ASSERT_NE(state->activePane, nullptr);
    // The index alone is not enough: the window's pane pointer must have been brought in step with
    // the restored active tab.
    EXPECT_EQ(state->activePane, state->tabs.tabs[1]->panes[0].get());
    EXPECT_TRUE(state->detailsPanel);
    EXPECT_FLOAT_EQ(state->detailsPanelWidth, 512.0f);
    // The short order comes back just as recorded. Completing it to every section is done when a
    // window's chrome is captured, not when it is applied.
    EXPECT_EQ(state->sidebarOrder, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(state->windowName, L"Work");
    EXPECT_EQ(state->windowColor, 3);
}

TEST_F(BrowserWindowsTest, AClosedWindowsStateIsDeletedOnlyWhenTheReapReachesTheHostWindow) {
    AppState& first = *first_;
    // The reap request is posted to the host window, so this test needs a real one, with its
    // messages forwarded to the handler together with the first window's state.
    ASSERT_TRUE(CreateHostWindow(first_->shared.hostWindow, GetModuleHandleW(nullptr),
                                 [&first](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
                                     return HandleHostWindowMessage(first, window, message, wparam, lparam);
                                 }));
    const HWND host = first_->shared.hostWindow.hwnd;
    const HWND window = CreateBrowserWindow(*first_, NewWindowRequest{});
    ASSERT_NE(window, nullptr);
    AppState* state = FindRegisteredWindow(window);
    ASSERT_NE(state, nullptr);
    const std::weak_ptr<PendingContentSelection> mark = Mark(*state);
    ASSERT_EQ(LiveWindowStateCount(), 1u);
    // Reap requests left from earlier are used up here, so the one found after the destruction can
    // only come from this window.
    RunQueued(host, AppMessage::ReapWindows);

    ASSERT_TRUE(DestroyWindow(window));
    // The count drops although the object still exists, as the mark below shows. It counts states
    // whose window is alive, not states in memory.
    EXPECT_EQ(LiveWindowStateCount(), 0u) << "retired at WM_NCDESTROY";
    EXPECT_EQ(FindRegisteredWindow(window), nullptr);
    // WM_NCDESTROY is handled inside the window procedure, with calls that use the state still on
    // the stack. Deleting it there would pull it away from under them, so it is set aside until
    // the host window handles a posted message.
    EXPECT_FALSE(mark.expired()) << "the state outlives its window procedure";
    EXPECT_TRUE(Queued(host, AppMessage::ReapWindows));
    // Messages for other windows change nothing.
    RunQueued(first_->hwnd, AppMessage::ReapWindows);
    EXPECT_FALSE(mark.expired());
    // Exactly one request is expected for one closed window, and running it is what deletes the
    // state.
    EXPECT_EQ(RunQueued(host, AppMessage::ReapWindows), 1);
    EXPECT_TRUE(mark.expired()) << "deleted by the host window's reap";

    // The first window's state is never retired.
    EXPECT_FALSE(RetireWindowState(*first_));
    EXPECT_FALSE(Queued(host, AppMessage::ReapWindows));
    EXPECT_TRUE(IsOnlyRegisteredWindow(first_->hwnd));
}

TEST_F(BrowserWindowsTest, AtExitNoWindowIsDestroyedTwiceAndEveryStateIsDeleted) {
    // The recorder is in place before the windows are made, so a destruction during the setup
    // would be counted as well.
    WindowEvents events;
    ASSERT_TRUE(events.Installed());
    std::map<HWND, int>& destroyed = events.destroyed;
    std::vector<HWND> windows;
    std::vector<std::weak_ptr<PendingContentSelection>> marks;
    for (int i = 0; i < 3; ++i) {
        const HWND window = CreateBrowserWindow(*first_, NewWindowRequest{});
        ASSERT_NE(window, nullptr);
        windows.push_back(window);
        marks.push_back(Mark(*FindRegisteredWindow(window)));
    }
    // One window closed before the end; without a host window its state waits for the next reap.
    ASSERT_TRUE(DestroyWindow(windows[1]));
    // There is no host window here to receive a reap request, so the retired state simply stays
    // until something else collects it.
    EXPECT_FALSE(marks[1].expired());
    EXPECT_EQ(LiveWindowStateCount(), 2u);

    // Two live windows and one retired state are left at this point. The call has to destroy the
    // two, leave the closed handle alone and delete all three states.
    CloseExtraWindows();
    for (size_t i = 0; i < windows.size(); ++i) {
        EXPECT_FALSE(IsWindow(windows[i])) << i;
        // Looking up a handle that was never recorded inserts a 0, so a window that was not
        // destroyed fails this check just as one destroyed twice does.
        EXPECT_EQ(destroyed[windows[i]], 1) << i << ": destroyed once";
        EXPECT_TRUE(marks[i].expired()) << i << ": its state is deleted";
    }
    EXPECT_EQ(LiveWindowStateCount(), 0u);
    EXPECT_EQ(destroyed.count(first_->hwnd), 0u) << "the first window stays";
    EXPECT_TRUE(IsWindow(first_->hwnd));
    // A second end finds nothing left to do.
    CloseExtraWindows();
    for (const HWND window : windows) EXPECT_EQ(destroyed[window], 1);
}

TEST_F(BrowserWindowsTest, ANewWindowCascadesFromItsSourceInsideTheWorkArea) {
    FixtureMonitors monitors(TwoMonitors());
    // At 150 % the step is 32 * 1.5 = 48 pixels, so 100 becomes 148 and 900 becomes 948. In the
    // second row the right edge would reach 1900 + 48 = 1948, past 1920, and the window goes to
    // the corner with its size kept. In the third the bottom would be 1020 + 48 = 1068: still on
    // the monitor, but below the work area's 1040, so the work area decides.
    const struct {
        const char* name;
        RECT source;
        int show;
        RECT expected;
    } rows[] = {
        {"moved 32 DIP at 150 %", {100, 100, 900, 700}, SW_SHOWNORMAL, {148, 148, 948, 748}},
        {"crossing the right edge: at the work area's corner", {1100, 100, 1900, 700}, SW_SHOWNORMAL,
         {0, 0, 800, 600}},
        {"crossing the bottom edge: at the work area's corner", {100, 420, 900, 1020}, SW_SHOWNORMAL,
         {0, 0, 800, 600}},
        {"maximised: from the restored rectangle", {100, 100, 900, 700}, SW_MAXIMIZE, {148, 148, 948, 748}},
        {"minimised: from the restored rectangle", {100, 100, 900, 700}, SW_MINIMIZE, {148, 148, 948, 748}},
    };
    for (const auto& row : rows) {
        PlaceFirst(row.source, 1.5f);
        // The expected rectangles are worked out from this one, so a source the system placed
        // elsewhere ends the test here rather than failing in a misleading way.
        ASSERT_EQ(Text(WindowRect(first_->hwnd)), Text(row.source)) << row.name;
        // The window is maximized or minimized only after it was placed, so its restored rectangle
        // is the row's source while its visible one is not.
        ShowWindow(first_->hwnd, row.show);
        EXPECT_EQ(Text(CascadePlacement(*first_)), Text(row.expected)) << row.name;
        const HWND window = CreateBrowserWindow(*first_, NewWindowRequest{});
        ASSERT_NE(window, nullptr) << row.name;
        // The computed placement and the window really created are both checked, because the
        // creation could still alter the rectangle.
        EXPECT_EQ(Text(WindowRect(window)), Text(row.expected)) << row.name;
        DestroyWindow(window);
    }
    first_->dpiScale = 1.0f;
    ShowWindow(first_->hwnd, SW_RESTORE);
    // A source that has no window gives no rectangle, and the new window the system's position.
    AppState windowless(first_->shared);
    // An empty rectangle is the signal for "no placement", so callers must test for it before
    // using it as a position.
    EXPECT_EQ(Text(CascadePlacement(windowless)), Text(RECT{}));
}

TEST_F(BrowserWindowsTest, AWindowAskedForOnAnotherMonitorKeepsTheSourcesOffsetThere) {
    FixtureMonitors monitors(TwoMonitors());
    SetWindowPos(first_->hwnd, nullptr, 100, 60, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    NewWindowRequest request;
    // The handle stands for the second fixture monitor; the index counts from 0 in the order of
    // the list.
    request.monitor = FixtureMonitors::Handle(1);
    const HWND other = CreateBrowserWindow(*first_, request);
    ASSERT_NE(other, nullptr);
    // The source sits 100 right and 60 down from its monitor's corner, and the same offset from
    // 1920 gives 2020 and 60. No cascade step is added, since the two windows do not cover each
    // other.
    EXPECT_EQ(Text(WindowRect(other)), Text({2020, 60, 2820, 660}));
    // The source's own monitor gives the ordinary cascade.
    request.monitor = FixtureMonitors::Handle(0);
    const HWND same = CreateBrowserWindow(*first_, request);
    ASSERT_NE(same, nullptr);
    // Here the step does apply, 32 pixels at this scale: 100 becomes 132 and 60 becomes 92, with
    // the size still 800 x 600.
    EXPECT_EQ(Text(WindowRect(same)), Text({132, 92, 932, 692}));
}

TEST_F(BrowserWindowsTest, AReopenedWindowUsesItsRectangleOnlyWhereAMonitorIs) {
    FixtureMonitors monitors(TwoMonitors());
    SetWindowPos(first_->hwnd, nullptr, 100, 100, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    // A usable rectangle is taken unchanged, 600 x 500 without a step. In the other two rows the
    // saved size is dropped along with the position: the window gets the source's 800 x 600, moved
    // by 32. The last row is 400 high but has equal left and right edges, and a zero width alone
    // makes it unusable.
    const struct {
        const char* name;
        RECT saved;
        bool maximized;
        RECT expected;
    } rows[] = {
        {"on the second monitor", {2000, 100, 2600, 600}, false, {2000, 100, 2600, 600}},
        {"where no monitor is now: the cascade", {5000, 5000, 5600, 5500}, false, {132, 132, 932, 732}},
        {"without a size: the cascade", {300, 300, 300, 700}, false, {132, 132, 932, 732}},
    };
    for (const auto& row : rows) {
        WindowRestoreRecord record;
        record.rect = row.saved;
        NewWindowRequest request;
        request.window = record;
        const HWND window = CreateBrowserWindow(*first_, request);
        ASSERT_NE(window, nullptr) << row.name;
        EXPECT_EQ(Text(WindowRect(window)), Text(row.expected)) << row.name;
        DestroyWindow(window);
    }
    WindowRestoreRecord maximized;
    maximized.rect = {5000, 5000, 5600, 5500};
    // The rectangle lies on no monitor, so the position falls back as in the rows above, but the
    // maximized flag must survive that.
    maximized.maximized = true;
    NewWindowRequest request;
    request.window = maximized;
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsZoomed(window));
}

TEST_F(BrowserWindowsTest, ChromeStatesAreCapturedAndAppliedWithTheDefaultOrderForAnEmptyOne) {
    // The window keeps these bits in a signed field and the saved state in an unsigned one. A high
    // bit shows that the conversion loses nothing in either direction.
    first_->sidebarCollapsed = 1 << 30;
    first_->sidebarHidden = 6;
    // This order is damaged on purpose: 3 appears twice, 9 is no section, and most sections are
    // missing.
    first_->sidebarOrder = {3, 1, 3, 9};
    first_->quickAccessHidden = 9;
    first_->starredExpanded = false;
    first_->detailsPanel = true;
    first_->detailsPanelWidth = 420.6f;
    first_->detailsPreviewOnly = true;
    first_->detailsPreview = false;
    const app::WindowChromeState chrome = CaptureWindowChromeState(*first_);
    EXPECT_EQ(chrome.sidebar_collapsed_bits, 1u << 30);
    EXPECT_EQ(chrome.sidebar_hidden_bits, 6u);
    // The first 3 and the 1 keep their places, the second 3 and the 9 are dropped, and the missing
    // sections 0, 2, 4, 5, 6 and 7 follow in ascending order.
    EXPECT_EQ(chrome.sidebar_order, (std::vector<int32_t>{3, 1, 0, 2, 4, 5, 6, 7})) << "every section once";
    EXPECT_EQ(first_->sidebarOrder, (std::vector<int32_t>{3, 1, 3, 9})) << "the window keeps its own";
    EXPECT_EQ(chrome.quick_access_hidden, 9u);
    EXPECT_FALSE(chrome.starred_expanded);
    EXPECT_TRUE(chrome.details_panel);
    EXPECT_EQ(chrome.details_panel_width, 421) << "rounded to the nearest pixel";
    EXPECT_TRUE(chrome.details_preview_only);
    EXPECT_FALSE(chrome.details_preview);

    // The width has two values: the setting keeps what was saved, while the renderer gets it
    // limited to 300 to 4000. So 5000 is stored as 5000 and drawn as 4000, and 120 is drawn as
    // 300. The weight is put straight at its end, 0 with the preview alone and 1 otherwise.
    const struct {
        const char* name;
        std::vector<int32_t> order;
        int32_t width;
        bool preview_only;
        std::vector<int32_t> expected_order;
        float expected_pane_width;
        float expected_weight;
    } rows[] = {
        {"an empty order: the default one; 5000 wide: 4000 drawn", {}, 5000, true, {6, 7, 1, 0, 2, 4, 3, 5},
         4000.0f, 0.0f},
        {"an order of its own is kept; 421 wide: drawn so", {1, 0}, 421, false, {1, 0}, 421.0f, 1.0f},
        {"120 wide: 300 drawn", {}, 120, false, {6, 7, 1, 0, 2, 4, 3, 5}, 300.0f, 1.0f},
    };
    for (const auto& row : rows) {
        // This state has no window of its own, so applying a chrome state must work before a
        // window exists.
        AppState other(first_->shared);
        // An animation under way ends where the applied state puts it.
        other.detailsPanelMotion = {GetTickCount64(), 0.0f, 0.3f};
        // Each row changes three fields of the captured state. The rest stay as captured, which is
        // why the checks at the end of the loop use the same values for every row.
        app::WindowChromeState applied = chrome;
        applied.sidebar_order = row.order;
        applied.details_panel_width = row.width;
        applied.details_preview_only = row.preview_only;
        ApplyWindowChromeState(other, applied);
        EXPECT_EQ(other.sidebarOrder, row.expected_order) << row.name;
        EXPECT_FLOAT_EQ(other.detailsPanelWidth, static_cast<float>(row.width)) << row.name << ": kept as saved";
        EXPECT_FLOAT_EQ(other.renderer.detailsPaneWidthSettingDip, row.expected_pane_width) << row.name;
        EXPECT_EQ(other.detailsPreviewOnly, row.preview_only) << row.name;
        EXPECT_FLOAT_EQ(other.detailsPanelMotion.weight, row.expected_weight) << row.name;
        // A start tick of 0 means that no animation is running. Had the old tick stayed, the panel
        // would go on moving from the 0.3 set above.
        EXPECT_EQ(other.detailsPanelMotion.startTick, 0u) << row.name << ": no animation runs";
        EXPECT_EQ(other.sidebarCollapsed, 1 << 30) << row.name;
        EXPECT_EQ(other.sidebarHidden, 6) << row.name;
        EXPECT_EQ(other.quickAccessHidden, 9) << row.name;
        EXPECT_FALSE(other.starredExpanded) << row.name;
        EXPECT_TRUE(other.detailsPanel) << row.name;
        EXPECT_FALSE(other.detailsPreview) << row.name;
    }
}

TEST_F(BrowserWindowsTest, AWindowMadeForATabTakesThatTabItself) {
    OpenInNewTab(*first_, L"C:\\windows");
    ASSERT_EQ(first_->tabs.tabs.size(), 2u);
    // The address is noted before the move. The tab changes owner without being rebuilt, so the
    // same address must turn up in the new window, which also keeps this pointer usable after the
    // source let go of the tab.
    const app::LayoutTab* moved = first_->tabs.tabs[1].get();
    NewWindowRequest request;
    request.start_path = L"C:\\windows";
    request.source_window = first_.get();
    // The tab is named by its index in the source window, so the index has to be valid when the
    // new window is created, not just when the request is filled in.
    request.source_tab = 1;
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    AppState* state = FindRegisteredWindow(window);
    ASSERT_NE(state, nullptr);
    // A new window starts with a tab of its own at the start path. Taking over the moved tab has
    // to remove that one, or the window would end up with two.
    ASSERT_EQ(state->tabs.tabs.size(), 1u) << "the placeholder tab is gone";
    EXPECT_EQ(state->tabs.tabs[0].get(), moved);
    EXPECT_EQ(state->activePane, moved->ActivePane());
    EXPECT_EQ(state->tabs.active_tab, 0u);
    EXPECT_EQ(state->tabOriginWindow, nullptr) << "the origin is taken at creation";
    EXPECT_EQ(first_->tabs.tabs.size(), 1u);

    // A source that cannot give up its last tab, or has no such tab, leaves the new window with its
    // placeholder tab at its start location.
    for (const uint64_t tab : {uint64_t{0}, uint64_t{7}}) {
        // The source has one tab left. Index 0 would empty it and index 7 does not exist, so both
        // requests fall back to the start path, and the source's tab must remain where it is.
        request.source_tab = tab;
        const HWND second = CreateBrowserWindow(*first_, request);
        ASSERT_NE(second, nullptr);
        AppState* second_state = FindRegisteredWindow(second);
        ASSERT_NE(second_state, nullptr);
        ASSERT_EQ(second_state->tabs.tabs.size(), 1u) << tab;
        EXPECT_NE(second_state->tabs.tabs[0].get(), first_->tabs.tabs[0].get()) << tab;
        EXPECT_EQ(second_state->activePane->path, L"\\\\?\\C:\\windows") << tab;
        EXPECT_EQ(second_state->tabOriginWindow, nullptr) << tab;
        EXPECT_EQ(first_->tabs.tabs.size(), 1u) << tab;
    }

    // An origin that is no window of the process any more gives nothing.
    AppState stranger(first_->shared);
    // With two tabs this state could give one up. What stops the move is that it is not a
    // registered window: the pointer in a request may outlive its window, so it has to be looked
    // up before it is used.
    stranger.tabs.AddTab(L"C:\\");
    stranger.tabs.AddTab(L"C:\\windows");
    request.source_window = &stranger;
    request.source_tab = 1;
    const HWND third = CreateBrowserWindow(*first_, request);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(stranger.tabs.tabs.size(), 2u);
    // Calling the take-over again after the creation must find the origin cleared and report
    // false.
    EXPECT_FALSE(TakeOverTornOffTab(*FindRegisteredWindow(third))) << "nothing is left to take";
}

TEST_F(BrowserWindowsTest, QueuedSessionWindowsOpenAtTheirRectangleFittedAmongEachOtherOnTheFirstActivation) {
    FixtureMonitors monitors(TwoMonitors());
    // The first window is kept clear of the saved rectangle's corner, so the steps expected below
    // come from the session windows alone, 48 pixels each at 150 %.
    PlaceFirst({40, 40, 840, 640}, 1.5f);
    const RECT saved{300, 200, 1100, 800};
    // The queue belongs to the shared record and is held by reference, so its emptying by the
    // restore can be seen here.
    std::vector<app::WindowSnapshot>& queue = first_->shared.pendingSessionWindows;
    queue.push_back(SessionWindow(L"zero", saved, 2));
    queue.back().maximized = true;
    queue.back().details_panel = true;
    queue.back().details_panel_width = 5000;
    // This record sits between the others to show that skipping it uses up no cascade step: "zero"
    // ends up exactly one step from "one".
    queue.push_back(SessionWindow(L"no tabs", saved, 0));
    queue.push_back(SessionWindow(L"one", saved, 1));
    queue.push_back(SessionWindow(L"two", saved, 1));
    queue.back().window_color = 4;

    // Before the first window completed its creation nothing is asked for.
    first_->shared.windowsCreated = false;
    // The activation is sent and handled at once, but the request it leads to is posted. That is
    // why the test can look for it in the queue before anything opens.
    SendMessageW(first_->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(Queued(first_->hwnd, AppMessage::RestoreSessionWindows));
    // The flag has to be set before an activation counts. Otherwise the activation that comes with
    // showing the first window could open the others in the middle of its creation.
    first_->shared.windowsCreated = true;
    SendMessageW(first_->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_TRUE(Queued(first_->hwnd, AppMessage::RestoreSessionWindows)) << "the window asks itself";
    // Further activations before the request is handled ask nothing more.
    SendMessageW(first_->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    // The recorder starts after the simulated activations, so its list holds those caused by
    // opening the windows.
    WindowEvents events;
    ASSERT_TRUE(events.Installed());
    // Two activations since the flag was set have led to a single request. A second one would show
    // here as a count of 2.
    EXPECT_EQ(RunQueued(first_->hwnd, AppMessage::RestoreSessionWindows), 1);
    EXPECT_TRUE(queue.empty());

    ASSERT_EQ(FurtherWindows().size(), 3u) << "the record without tabs is not opened";
    // The last record opens first at its rectangle; each one before it 32 DIP (48 pixels at 150 %)
    // on from the one opened before.
    const struct {
        const wchar_t* name;
        RECT rect;
        size_t tabs;
    } expected[] = {
        {L"two", saved, 1},
        {L"one", {348, 248, 1148, 848}, 1},
        {L"zero", {396, 296, 1196, 896}, 2},
    };
    for (const auto& row : expected) {
        const AppState* window = Named(row.name);
        ASSERT_NE(window, nullptr) << test::Narrow(row.name);
        // The restored rectangle is compared, not the visible one, because "zero" is maximized.
        // One step leads from 300, 200 to 348, 248, and a second one to 396, 296.
        EXPECT_EQ(Text(NormalPlacementRect(window->hwnd)), Text(row.rect)) << test::Narrow(row.name);
        EXPECT_EQ(window->tabs.tabs.size(), row.tabs) << test::Narrow(row.name);
        EXPECT_EQ(window->tabs.active_tab, row.tabs - 1) << test::Narrow(row.name);
    }
    EXPECT_EQ(Named(L"two")->windowColor, 4);
    EXPECT_FALSE(IsZoomed(Named(L"two")->hwnd));
    const AppState& zero = *Named(L"zero");
    EXPECT_TRUE(IsZoomed(zero.hwnd)) << "a maximized record opens maximized";
    EXPECT_TRUE(zero.detailsPanel) << "the record's own panel";
    // The saved panel width of 5000 goes through the same limit as in the chrome test and is drawn
    // as 4000.
    EXPECT_FLOAT_EQ(zero.renderer.detailsPaneWidthSettingDip, 4000.0f);
    EXPECT_EQ(Named(L"no tabs"), nullptr);
    // Each new window was activated as it was shown, and then the first one again, last. These
    // activations are this thread's own; the display's foreground window is compared only while it
    // is one of this process, since another program's window can take the shared display at any
    // moment.
    ASSERT_FALSE(events.activated.empty());
    EXPECT_EQ(events.activated.back(), first_->hwnd) << "the first window is in front again";
    EXPECT_NE(std::find(events.activated.begin(), events.activated.end(), zero.hwnd), events.activated.end())
        << "the windows took the front on their way";
    EXPECT_EQ(first_->shared.windows.Front(), first_.get());
    if (const HWND front = GetForegroundWindow(); FindRegisteredWindow(front) != nullptr) {
        EXPECT_EQ(front, first_->hwnd);
    }

    // The queue is opened once: later activations find nothing to open.
    SendMessageW(first_->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(Queued(first_->hwnd, AppMessage::RestoreSessionWindows));
    // The direct call skips the check made on activation, so the restore itself must also cope
    // with an empty queue.
    RestoreSessionWindows(*first_);
    EXPECT_EQ(FurtherWindows().size(), 3u);
}

TEST_F(BrowserWindowsTest, ARequestLostWithItsWindowLetsTheNextActivationAskAgain) {
    const HWND other = CreateBrowserWindow(*first_, NewWindowRequest{});
    ASSERT_NE(other, nullptr);
    AppState* other_state = FindRegisteredWindow(other);
    ASSERT_NE(other_state, nullptr);
    first_->shared.pendingSessionWindows.push_back(SessionWindow(L"later", RECT{300, 200, 1100, 800}, 1));
    first_->shared.windowsCreated = true;
    // The request is made in the name of the second window and posted to its handle, so whether it
    // is ever handled depends on that window staying alive.
    RequestSessionWindows(*other_state, other);
    ASSERT_TRUE(Queued(other, AppMessage::RestoreSessionWindows));
    RequestSessionWindows(*first_, first_->hwnd);
    EXPECT_FALSE(Queued(first_->hwnd, AppMessage::RestoreSessionWindows)) << "one request is on its way";

    // The request goes with the window it was posted to; the queue is still full.
    ASSERT_TRUE(DestroyWindow(other));
    // Windows discards the messages still posted to a destroyed window. If the pending request
    // were remembered as a mere flag, it would block every later one and the queue would never
    // open. It must stop counting once its window is gone.
    RequestSessionWindows(*first_, first_->hwnd);
    EXPECT_EQ(RunQueued(first_->hwnd, AppMessage::RestoreSessionWindows), 1) << "a live window asks again";
    EXPECT_TRUE(first_->shared.pendingSessionWindows.empty());
    EXPECT_NE(Named(L"later"), nullptr);
}

TEST_F(BrowserWindowsTest, SessionWindowsSavedElsewhereOrWithoutARectangleAreFittedToAMonitor) {
    // The second monitor has its taskbar at the top: rectangles saved there are in workspace
    // coordinates, 40 pixels above their place on the screen.
    FixtureMonitors monitors(
        {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 40, 3840, 1080}}});
    // At 100 % the cascade step is 32 pixels, and the corner at 100, 100 is the one the last
    // record to be opened runs into.
    PlaceFirst({100, 100, 900, 700}, 1.0f);
    std::vector<app::WindowSnapshot>& queue = first_->shared.pendingSessionWindows;
    // Opened from the last record: the second monitor, a monitor that is gone, no rectangle, and one
    // that starts where the first window does.
    queue.push_back(SessionWindow(L"on the first window", {100, 100, 600, 600}, 1));
    // With all four edges at 0 there is neither a position nor a size, so both come from the first
    // window.
    queue.push_back(SessionWindow(L"no rectangle", {}, 1));
    queue.push_back(SessionWindow(L"gone monitor", {5000, 100, 5800, 700}, 1));
    queue.push_back(SessionWindow(L"second monitor", {2000, 100, 2800, 700}, 1));
    RestoreSessionWindows(*first_);

    ASSERT_EQ(FurtherWindows().size(), 4u);
    const struct {
        const wchar_t* name;
        RECT rect;
    } expected[] = {
        {L"second monitor", {2000, 140, 2800, 740}},
        {L"gone monitor", {0, 0, 800, 600}},
        {L"no rectangle", {132, 132, 932, 732}},
        // Off the first window's corner onto the one just opened, and on once more.
        {L"on the first window", {164, 164, 664, 664}},
    };
    // The work area of the second monitor starts 40 pixels down, so 100 to 700 becomes 140 to 740.
    // The record at x = 5000 keeps its 800 x 600 but moves to the first monitor's corner. The one
    // without a rectangle cascades from 100 to 132. The last wants 100, which is taken, then 132,
    // which was just taken too, and settles at 164 with its own 500 x 500.
    for (const auto& row : expected) {
        const AppState* window = Named(row.name);
        ASSERT_NE(window, nullptr) << test::Narrow(row.name);
        EXPECT_EQ(Text(WindowRect(window->hwnd)), Text(row.rect)) << test::Narrow(row.name);
    }
}

TEST_F(BrowserWindowsTest, KeysOpenTheActiveLocationOrMoveTheActiveTabIntoANewWindow) {
    // Ctrl+N: the active pane's location in a new window.
    ASSERT_NE(first_->activePane, nullptr);
    // Copied before the command runs, so the check does not depend on what the first window shows
    // afterwards.
    const std::wstring shown = first_->activePane->path;
    // The command is sent, not posted, so the new window already exists when the next line counts.
    SendMessageW(first_->hwnd, AppMessage::OpenInNewWindow, 0, 0);
    ASSERT_EQ(FurtherWindows().size(), 1u);
    AppState* const location = FurtherWindows()[0];
    ASSERT_NE(location->activePane, nullptr);
    EXPECT_EQ(location->activePane->path, shown);
    EXPECT_EQ(first_->tabs.tabs.size(), 1u);
    first_->launch.shot = true;
    SendMessageW(first_->hwnd, AppMessage::OpenInNewWindow, 0, 0);
    EXPECT_EQ(FurtherWindows().size(), 1u) << "a screenshot run opens no window";
    first_->launch.shot = false;

    // Ctrl+Shift+M: a window of one tab keeps it.
    SendMessageW(first_->hwnd, AppMessage::MoveTabToNewWindow, 0, 0);
    // Moving the only tab out would leave a window without tabs, so the command does nothing here.
    EXPECT_EQ(FurtherWindows().size(), 1u);
    EXPECT_EQ(first_->tabs.tabs.size(), 1u);
    // With two, the active one moves out.
    first_->tabs.tabs.push_back(ListedTab(L"C:\\windows"));
    first_->tabs.active_tab = 1;
    // The tab was added and made active by hand, which leaves the window's pane pointers on the
    // old tab. The sync brings them in step before the command works on the active tab.
    SyncActiveTab(*first_);
    const app::LayoutTab* moved = first_->tabs.tabs[1].get();
    SendMessageW(first_->hwnd, AppMessage::MoveTabToNewWindow, 0, 0);
    ASSERT_EQ(FurtherWindows().size(), 2u);
    // The earlier window is still open, so the taker is found as the one not seen before.
    AppState* const taker = NewOne({location});
    ASSERT_NE(taker, nullptr);
    ASSERT_EQ(taker->tabs.tabs.size(), 1u);
    EXPECT_EQ(taker->tabs.tabs[0].get(), moved);
    // The window's pane pointer must lead into the tab it took over, not to a pane of the
    // placeholder tab that was removed.
    EXPECT_EQ(taker->activePane, moved->ActivePane());
    ASSERT_EQ(first_->tabs.tabs.size(), 1u);
    EXPECT_NE(first_->tabs.tabs[0].get(), moved);
}

}  // namespace
}  // namespace quorl
