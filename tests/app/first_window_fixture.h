#pragma once

// A real first main window of a test instance in this process, for tests that open further windows
// from it. Tear-down closes every further window before the first one, and pumps what their
// destruction posts, so that no window procedure runs on a freed state.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/main_window.h"

namespace quorl::test {

class FirstWindowTest : public ::testing::Test {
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

    // A tab at `path` whose (empty) listing has arrived. A pane still waiting for its first listing
    // draws a shimmering placeholder, which keeps its window asking for frames, so that a pump
    // that runs until the queue is empty would never return.
    static std::unique_ptr<app::LayoutTab> ListedTab(const std::wstring& path) {
        auto tab = app::NewLayoutTab(path, nullptr);
        for (const auto& pane : tab->panes) {
            pane->SetListing(std::make_shared<std::vector<fs::DirEntry>>());
            pane->loading = false;
        }
        return tab;
    }

    static void Pump() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
    }

    std::unique_ptr<AppState> first_;
};

}  // namespace quorl::test
