#pragma once

// A first main window of this process with six test folders, from which the routing tests open
// requests among real windows. Ticks are given to the routing, so nothing waits for time to pass.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/tab_commands.h"
#include "fs/path_forms.h"
#include "tests/app/first_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::test {

inline constexpr uint64_t kT = 50'000'000;
inline constexpr wchar_t kThisPc[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

class RoutingWindowTest : public FirstWindowTest {
protected:
    void SetUp() override {
        FirstWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ShowWindow(first_->hwnd, SW_SHOWNORMAL);
        for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f"}) {
            const std::wstring path = dir_.Child(name);
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            folders_.push_back(path);
        }
        Reset(0);
    }

    // The first window alone, showing C:\ in one tab, with no routing memory.
    void Reset(int32_t mode) {
        CloseExtraWindows();
        Pump();
        ResetToSingleTab(*first_, L"C:\\");
        first_->settings.external_open = mode;
        first_->shared.routing = {};
        first_->shared.pendingWindowChoice = 0;
        first_->lastInputTick = 0;
        first_->toast.Hide(first_->hwnd);
        ShowWindow(first_->hwnd, SW_SHOWNORMAL);
        EnableWindow(first_->hwnd, TRUE);
    }

    // The locations of a window's tabs: "C:" for C:\, the folder's letter for the test folders,
    // "PC" for This PC.
    std::string Strip(const AppState& state) const {
        std::string text;
        for (const auto& tab : state.tabs.tabs) {
            if (!text.empty()) text += ",";
            const std::wstring& path = tab->ActivePane()->path;
            if (path.empty()) {
                text += "PC";
                continue;
            }
            bool named = false;
            for (const std::wstring& folder : folders_) {
                if (path == fs::ToExtendedPath(folder)) {
                    text += Narrow(folder.substr(folder.size() - 1));
                    named = true;
                }
            }
            if (!named) text += path == fs::ToExtendedPath(L"C:\\") ? "C:" : Narrow(path);
        }
        return text;
    }

    // The further window, when exactly one exists.
    AppState* Other() const {
        for (const auto& entry : first_->shared.windows.Entries()) {
            if (entry.second != first_.get()) return entry.second;
        }
        return nullptr;
    }

    TempDir dir_;
    std::vector<std::wstring> folders_;
};

}  // namespace quorl::test
