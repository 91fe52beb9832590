// Further windows made with CreateBrowserWindow from a real first window in this process: what they
// open, and how their states are kept until no window procedure of theirs runs any more.

#include "app/browser_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/tab_commands.h"
#include "app/window_registry.h"
#include "tests/app/first_window_fixture.h"
#include "tests/app/fixture_monitors.h"

namespace quorl {
namespace {

using test::FixtureMonitors;

// One 1920 x 1080 monitor whose work area leaves 40 pixels at the bottom, and a second one to its
// right.
std::vector<FixtureMonitors::Monitor> TwoMonitors() {
    // Each pair is the whole monitor, then its work area. The order sets the indexes that
    // FixtureMonitors::Handle takes below: 0 for the left monitor, 1 for the right one.
    return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}}};
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// RECT has no equality operator, so the tests compare this text, and a failure then prints both
// rectangles. {132, 92, 932, 692} becomes "(132, 92)-(932, 692)".
std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

using BrowserWindowsTest = test::FirstWindowTest;

// The chrome values are set on the first window before the call, because the new window copies
// them while it is being created; each differs from the others so that a mix-up shows.
TEST_F(BrowserWindowsTest, ANewWindowSharesTheProcessRecordAndLoadsItsStartPath) {
    first_->detailsPanel = true;
    first_->detailsPanelWidth = 420.0f;
    first_->sidebarCollapsed = 5;
    NewWindowRequest request;
    request.start_path = L"C:\\windows";
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    AppState* state = FindRegisteredWindow(window);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state, first_.get());
    // The addresses are compared, not the contents: both windows must refer to one record, and an
    // equal copy would fail here.
    EXPECT_EQ(&state->shared, &first_->shared);
    EXPECT_TRUE(state->secondaryWindow);
    EXPECT_TRUE(IsWindowVisible(window));
    // Two windows are open at this point, but the first window's state is not part of this count,
    // so one further window gives 1.
    EXPECT_EQ(LiveWindowStateCount(), 1u);
    // The sidebar and details panel come from the window that asked.
    EXPECT_TRUE(state->detailsPanel);
    EXPECT_FLOAT_EQ(state->detailsPanelWidth, 420.0f);
    EXPECT_EQ(state->sidebarCollapsed, 5);
    // The request is used up by the window's creation.
    EXPECT_EQ(state->pendingOpen, nullptr);
    ASSERT_NE(state->activePane, nullptr);
    EXPECT_EQ(state->activePane->path, L"\\\\?\\C:\\windows");
}

TEST_F(BrowserWindowsTest, AWindowRecordRestoresItsTabsChromeAndIdentity) {
    WindowRestoreRecord record;
    // Each saved tab gets a single pane, so panes[0] is the whole content of a restored tab in the
    // checks below.
    for (const wchar_t* path : {L"C:\\", L"C:\\windows"}) {
        app::LayoutTabSnapshot tab;
        tab.panes.push_back({});
        tab.panes.back().path = path;
        record.tabs.push_back(tab);
    }
    // The second tab is both the pinned and the active one. Index 1 shows that the record was
    // followed, where index 0 could also come from a window that simply starts on its first tab.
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
    // The active pane must be the very object inside the active tab, not another pane that happens
    // to show the same path.
    EXPECT_EQ(state->activePane, state->tabs.tabs[1]->panes[0].get());
    EXPECT_TRUE(state->detailsPanel);
    EXPECT_FLOAT_EQ(state->detailsPanelWidth, 512.0f);
    EXPECT_EQ(state->sidebarOrder, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(state->windowName, L"Work");
    EXPECT_EQ(state->windowColor, 3);
}

TEST_F(BrowserWindowsTest, AClosedWindowsStateOutlivesItsWindowUntilTheReap) {
    const HWND window = CreateBrowserWindow(*first_, NewWindowRequest{});
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(LiveWindowStateCount(), 1u);
    // DestroyWindow returns after the window has handled WM_NCDESTROY, so the count and the
    // registry can be checked on the next lines without pumping messages.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(LiveWindowStateCount(), 0u) << "retired at WM_NCDESTROY";
    EXPECT_EQ(FindRegisteredWindow(window), nullptr);
    EXPECT_FALSE(RetireWindowState(*first_)) << "the first window's state is not in the live list";
    // The reap is called from the test body, where no window procedure of the destroyed window is
    // on the stack any more. Retiring takes a state off the live list, and the reap comes after it
    // as a separate step.
    ReapWindows();
    // The first window goes on as the only one.
    EXPECT_TRUE(IsOnlyRegisteredWindow(first_->hwnd));
}

TEST_F(BrowserWindowsTest, TheEndOfTheProgramClosesEveryFurtherWindow) {
    const HWND a = CreateBrowserWindow(*first_, NewWindowRequest{});
    const HWND b = CreateBrowserWindow(*first_, NewWindowRequest{});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LiveWindowStateCount(), 2u);
    // Both further windows must be gone when the call returns, along with their states, while the
    // first window stays open: closing it is not part of this call.
    CloseExtraWindows();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(LiveWindowStateCount(), 0u);
    EXPECT_TRUE(IsWindow(first_->hwnd));
}

TEST_F(BrowserWindowsTest, ANewWindowCascadesFromItsSourceInsideTheWorkArea) {
    // The fixture monitors have to be in place before any placement is computed, and they stay in
    // force until this object goes out of scope at the end of the test.
    FixtureMonitors monitors(TwoMonitors());
    first_->dpiScale = 1.5f;
    // At a scale of 1.5 the step of 32 DIP is 48 pixels. A source at 1100 with width 800 ends at
    // 1900, and 1900 + 48 = 1948 passes the right edge at 1920, although a second monitor
    // continues there. A source at 420 with height 600 ends at 1020, and 1068 passes the work
    // area's bottom at 1040 while still lying within the monitor's 1080.
    const struct {
        const char* name;
        POINT source;
        int show;
        // Moved by 48 pixels, else at the work area's corner with the source's size.
        bool moved;
    } rows[] = {
        {"moved 32 DIP at 150 %", {100, 100}, SW_SHOWNORMAL, true},
        {"crossing the right edge: at the work area's corner", {1100, 100}, SW_SHOWNORMAL, false},
        {"crossing the bottom edge: at the work area's corner", {100, 420}, SW_SHOWNORMAL, false},
        {"maximised: from the restored rectangle", {100, 100}, SW_MAXIMIZE, true},
        {"minimised: from the restored rectangle", {100, 100}, SW_MINIMIZE, true},
    };
    for (const auto& row : rows) {
        // The row before may have left the window maximised or minimised. It is restored first so
        // that SetWindowPos sets the normal rectangle the row is about.
        ShowWindow(first_->hwnd, SW_RESTORE);
        SetWindowPos(first_->hwnd, nullptr, row.source.x, row.source.y, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        // The frame may make the window a little taller than asked; the rule works on what it is.
        const RECT source = WindowRect(first_->hwnd);
        // If the window did not land where the row put it, the expected rectangle below would be
        // derived from a wrong start, so the test stops here.
        ASSERT_EQ(source.left, row.source.x) << row.name;
        const LONG width = source.right - source.left;
        const LONG height = source.bottom - source.top;
        const RECT expected = row.moved ? RECT{source.left + 48, source.top + 48, source.right + 48, source.bottom + 48}
                                        : RECT{0, 0, width, height};
        // The window is maximised or minimised only after its rectangle was measured, because
        // GetWindowRect would then no longer give the restored one that the cascade has to start
        // from.
        ShowWindow(first_->hwnd, row.show);
        // The rule is checked twice: first as the computed placement, then as the rectangle of a
        // window really created from the same source.
        EXPECT_EQ(Text(CascadePlacement(*first_)), Text(expected)) << row.name;
        const HWND window = CreateBrowserWindow(*first_, NewWindowRequest{});
        ASSERT_NE(window, nullptr) << row.name;
        EXPECT_EQ(Text(WindowRect(window)), Text(expected)) << row.name;
        DestroyWindow(window);
    }
    // The last row leaves the shared first window minimised; it is put back to normal before the
    // test ends.
    ShowWindow(first_->hwnd, SW_RESTORE);
}

TEST_F(BrowserWindowsTest, AWindowAskedForOnAnotherMonitorKeepsTheSourcesOffsetThere) {
    FixtureMonitors monitors(TwoMonitors());
    SetWindowPos(first_->hwnd, nullptr, 100, 60, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    NewWindowRequest request;
    request.monitor = FixtureMonitors::Handle(1);
    const HWND other = CreateBrowserWindow(*first_, request);
    ASSERT_NE(other, nullptr);
    // The source lies 100 right of and 60 below its monitor's corner. The second monitor begins at
    // 1920, so the window begins at 1920 + 100 = 2020 and 60, with the size of 800 x 600 kept and
    // no cascade step added.
    EXPECT_EQ(Text(WindowRect(other)), Text({2020, 60, 2820, 660}));
    // The source's own monitor gives the ordinary cascade.
    request.monitor = FixtureMonitors::Handle(0);
    const HWND same = CreateBrowserWindow(*first_, request);
    ASSERT_NE(same, nullptr);
    // Here the step is 32 pixels, so 100 and 60 become 132 and 92.
    EXPECT_EQ(Text(WindowRect(same)), Text({132, 92, 932, 692}));
}

TEST_F(BrowserWindowsTest, AReopenedWindowUsesItsRectangleOnlyWhereAMonitorIs) {
    FixtureMonitors monitors(TwoMonitors());
    SetWindowPos(first_->hwnd, nullptr, 100, 100, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    // The fallback rows expect the cascade from the source at (100, 100), which is (132, 132) with
    // the source's 800 x 600 and not the saved size. The third row's rectangle lies on a monitor
    // but runs from 300 to 300, a width of 0, and so is not usable either.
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
    // This rectangle lies on no monitor, as in the second row above. Losing the position must not
    // lose the maximised state.
    WindowRestoreRecord maximized;
    maximized.rect = {5000, 5000, 5600, 5500};
    maximized.maximized = true;
    NewWindowRequest request;
    request.window = maximized;
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsZoomed(window));
}

TEST_F(BrowserWindowsTest, ChromeStatesAreCapturedAndAppliedWithTheDefaultOrderForAnEmptyOne) {
    // A high bit is used because the window keeps these bits as a signed number and the captured
    // state as an unsigned one; bit 30 has to survive both directions.
    first_->sidebarCollapsed = 1 << 30;
    first_->sidebarHidden = 6;
    first_->sidebarOrder = {3, 1};
    first_->quickAccessHidden = 9;
    first_->starredExpanded = false;
    first_->detailsPanel = true;
    // The fraction shows the rounding: 420.6 is captured as 421, where cutting it off would give
    // 420.
    first_->detailsPanelWidth = 420.6f;
    first_->detailsPreviewOnly = true;
    first_->detailsPreview = false;
    const app::WindowChromeState chrome = CaptureWindowChromeState(*first_);
    EXPECT_EQ(chrome.sidebar_collapsed_bits, 1u << 30);
    EXPECT_EQ(chrome.sidebar_hidden_bits, 6u);
    EXPECT_EQ(chrome.sidebar_order, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(chrome.quick_access_hidden, 9u);
    EXPECT_FALSE(chrome.starred_expanded);
    EXPECT_TRUE(chrome.details_panel);
    EXPECT_EQ(chrome.details_panel_width, 421) << "rounded to the nearest pixel";
    EXPECT_TRUE(chrome.details_preview_only);
    EXPECT_FALSE(chrome.details_preview);

    // This state has no window of its own; applying chrome works on the state's fields alone.
    AppState other(first_->shared);
    app::WindowChromeState empty_order = chrome;
    empty_order.sidebar_order.clear();
    ApplyWindowChromeState(other, empty_order);
    // With an empty saved order the state must end up with all eight entries in the default order,
    // not with an empty sidebar and not with the {3, 1} of the window captured above.
    EXPECT_EQ(other.sidebarOrder, (std::vector<int32_t>{6, 7, 1, 0, 2, 4, 3, 5}));
    EXPECT_EQ(other.sidebarCollapsed, 1 << 30);
    EXPECT_EQ(other.quickAccessHidden, 9);
    EXPECT_FALSE(other.starredExpanded);
    // The width comes back as the rounded 421, since the fraction was already lost in the capture.
    EXPECT_FLOAT_EQ(other.detailsPanelWidth, 421.0f);
    EXPECT_TRUE(other.detailsPreviewOnly);
    EXPECT_FALSE(other.detailsPreview);
}

TEST_F(BrowserWindowsTest, AWindowMadeForATabTakesThatTabItself) {
    OpenInNewTab(*first_, L"C:\\windows");
    ASSERT_EQ(first_->tabs.tabs.size(), 2u);
    // The plain pointer serves to recognise the object later. The tab changes its owner during the
    // move but must stay the same object at the same address, so that nothing in it is loaded or
    // built anew.
    const app::LayoutTab* moved = first_->tabs.tabs[1].get();
    NewWindowRequest request;
    request.start_path = L"C:\\windows";
    request.source_window = first_.get();
    request.source_tab = 1;
    const HWND window = CreateBrowserWindow(*first_, request);
    ASSERT_NE(window, nullptr);
    AppState* state = FindRegisteredWindow(window);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->tabs.tabs.size(), 1u) << "the placeholder tab is gone";
    EXPECT_EQ(state->tabs.tabs[0].get(), moved);
    EXPECT_EQ(state->activePane, moved->ActivePane());
    EXPECT_EQ(state->tabs.active_tab, 0u);
    EXPECT_EQ(state->tabOriginWindow, nullptr) << "the origin is taken at creation";
    EXPECT_EQ(first_->tabs.tabs.size(), 1u);

    // A source that cannot give up its last tab, or has no such tab, leaves the new window with its
    // placeholder tab at its start location.
    for (const uint64_t tab : {uint64_t{0}, uint64_t{7}}) {
        // After the move above the first window has one tab left. Index 0 is therefore its last
        // tab, which it must keep, and index 7 does not exist.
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
    // The stranger gets two tabs, so that index 1 exists and is not the last one. What stops the
    // move is then that this state belongs to no registered window.
    stranger.tabs.AddTab(L"C:\\");
    stranger.tabs.AddTab(L"C:\\windows");
    request.source_window = &stranger;
    request.source_tab = 1;
    const HWND third = CreateBrowserWindow(*first_, request);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(stranger.tabs.tabs.size(), 2u);
    // Creation has already dealt with the request's origin, so a second attempt on the same window
    // finds none and reports false.
    EXPECT_FALSE(TakeOverTornOffTab(*FindRegisteredWindow(third))) << "nothing is left to take";
}

}  // namespace
}  // namespace quorl
