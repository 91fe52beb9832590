/*
 * Checks which folder compare commands leave the window waiting for a repaint. The fixture owns
 * one real window, and each case builds a fresh window state on it. The test brings compare mode
 * to its starting value, paints until the window has no update region, runs one command and asks
 * Windows whether a region has appeared. The painting has to come between setup and command,
 * because switching the compare on in the setup invalidates the window too.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/folder_compare.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::app::Pane;

// A visible window for one AppState; the compare commands repaint it, the per-frame update does not.
class FolderCompareWindowTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlFolderCompareWindowTest";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"compare", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        // Windows keeps no update region for a hidden window, so the window has to be shown; this
        // way of showing it leaves the focus where it was.
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    }

    void TearDown() override {
        if (window_) DestroyWindow(window_);
    }

    // A window state whose active layout tab shows `pane_count` panes at folders side by side.
    std::unique_ptr<AppState> MakeState(int pane_count) {
        auto state = std::make_unique<AppState>();
        state->hwnd = window_;
        const std::vector<Pane*> panes = quorl::test::AddLayoutTab(*state, {L"\\\\?\\C:\\Left", L"\\\\?\\C:\\Right"});
        for (Pane* pane : panes) pane->SetListing(quorl::test::ListingOfPaths({L"C:\\x\\a.txt"}));
        // Two panes are built in either case; a one-pane case drops the second here. SyncLayout
        // follows because both the pane list and the layout kind have changed.
        state->tabs.tabs[0]->panes.resize(static_cast<size_t>(pane_count));
        state->tabs.tabs[0]->layout_kind = pane_count == 2 ? 1 : 0;
        state->tabs.tabs[0]->SyncLayout();
        return state;
    }

    // Paints the window, so that a later invalidation shows.
    void Validate() {
        UpdateWindow(window_);
        // UpdateWindow sends a pending paint straight to the window procedure; this clears
        // whatever region is still left, and the loop below then removes the messages already
        // posted.
        ValidateRect(window_, nullptr);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    HWND window_ = nullptr;
};

TEST_F(FolderCompareWindowTest, CommandsThatChangeTheCompareRepaint) {
    struct Case {
        const char* name;
        int pane_count;
        bool compare_on_before;
        std::function<void(AppState&)> command;
        bool repainted;
    };
    const Case cases[] = {
        {"switching on", 2, false, [](AppState& s) { quorl::SetFolderCompare(s, true); }, true},
        {"switching on refused for one pane", 1, false, [](AppState& s) { quorl::SetFolderCompare(s, true); }, false},
        {"switching off", 2, true, [](AppState& s) { quorl::SetFolderCompare(s, false); }, true},
        {"differences only", 2, true, [](AppState& s) { quorl::ToggleCompareDifferencesOnly(s); }, true},
        {"differences only without a compare", 2, false, [](AppState& s) { quorl::ToggleCompareDifferencesOnly(s); },
         false},
        {"the per-frame update", 2, true, [](AppState& s) { quorl::UpdateFolderCompare(s); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AppState> state = MakeState(c.pane_count);
        if (c.compare_on_before) quorl::SetFolderCompare(*state, true);
        ASSERT_EQ(state->tabs.tabs[0]->compare_folders, c.compare_on_before);
        Validate();
        RECT dirty{};
        ASSERT_FALSE(GetUpdateRect(window_, &dirty, FALSE));

        c.command(*state);

        // GetUpdateRect returns nonzero when a region is pending, and its last argument keeps the
        // query from erasing the background.
        EXPECT_EQ(GetUpdateRect(window_, &dirty, FALSE) != FALSE, c.repainted);
        // The window serves the following cases as well, so the state lets go of it before it is
        // destroyed.
        state->hwnd = nullptr;
    }
}

}  // namespace
