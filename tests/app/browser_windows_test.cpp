// Further windows made with CreateBrowserWindow from a real first window in this process: what they
// open, and how their states are kept until no window procedure of theirs runs any more.

#include "app/browser_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/window_registry.h"

namespace quorl {
namespace {

class BrowserWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        first_ = std::make_unique<AppState>();
        first_->testInstance = true;
        first_->launch.testInstance = true;
        ASSERT_NE(CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40, 40,
                                  800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), first_.get()),
                  nullptr);
    }

    void TearDown() override {
        CloseExtraWindows();
        if (first_->hwnd != nullptr && IsWindow(first_->hwnd)) DestroyWindow(first_->hwnd);
        Pump();
        first_.reset();
    }

    static void Pump() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
    }

    std::unique_ptr<AppState> first_;
};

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
    EXPECT_EQ(&state->shared, &first_->shared);
    EXPECT_TRUE(state->secondaryWindow);
    EXPECT_TRUE(IsWindowVisible(window));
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
    for (const wchar_t* path : {L"C:\\", L"C:\\windows"}) {
        app::LayoutTabSnapshot tab;
        tab.panes.push_back({});
        tab.panes.back().path = path;
        record.tabs.push_back(tab);
    }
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
    EXPECT_EQ(state->tabs.activeIndex, 1u);
    EXPECT_TRUE(state->tabs.tabs[1]->pinned);
    EXPECT_EQ(state->tabs.tabs[0]->panes[0]->path, L"\\\\?\\C:\\");
    ASSERT_NE(state->activePane, nullptr);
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
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(LiveWindowStateCount(), 0u) << "retired at WM_NCDESTROY";
    EXPECT_EQ(FindRegisteredWindow(window), nullptr);
    EXPECT_FALSE(RetireWindowState(*first_)) << "the first window's state is not in the live list";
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
    CloseExtraWindows();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(LiveWindowStateCount(), 0u);
    EXPECT_TRUE(IsWindow(first_->hwnd));
}

}  // namespace
}  // namespace quorl
