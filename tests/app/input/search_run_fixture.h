#pragma once

// A window state whose active pane the omnibar searches in, with a plain EDIT standing in for the
// omnibar's own: the search runs read their text from whatever EDIT the omnibar state names.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"

namespace quorl::test {

class OmnibarSearchFixture : public testing::Test {
protected:
    void SetUp() override {
        UseTestStrings();
        // Searches run here must not reach the user's search history file.
        state_.searchHistory.persistent = false;
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 480, 80, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 400, 24, parent_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit_, nullptr);
        state_.omnibar.edit = edit_;
        state_.omnibar.shown = true;
        state_.omnibar.searching = true;
    }

    void TearDown() override {
        state_.omnibar.edit = nullptr;
        if (parent_ != nullptr) DestroyWindow(parent_);
    }

    // One layout tab with one pane at the location, made the window's active pane.
    app::Pane& ActivePaneAt(const std::wstring& location) {
        state_.tabs.tabs.clear();
        app::Pane& pane = *AddLayoutTab(state_, {location})[0];
        state_.tabs.active_tab = 0;
        state_.tabs.tabs[0]->SyncLayout();
        SyncActiveTab(state_);
        return pane;
    }

    void Type(const std::wstring& text) { ASSERT_TRUE(SetWindowTextW(edit_, text.c_str())); }

    void ScopeOn(const std::wstring& folder) {
        state_.omnibar.scopeFolder = folder;
        state_.omnibar.scopeIsCurrentFolder = !folder.empty();
    }

    AppState state_;
    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
};

}  // namespace quorl::test
