#pragma once

// Plain top-level windows that stand for main windows in the session tests: each has an AppState
// against one shared record, is registered as main windows are, and runs the session rules of
// WM_CLOSE and WM_DESTROY the way the main window procedure does. No compositor is made, so the
// tests need no graphics devices. Also a recorder of the session half of every save, and the
// app.json of the user data folder that the settings half writes.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/instance_endpoint.h"
#include "app/window/window_registry.h"
#include "app/window/window_session.h"
#include "common/data_folder.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

// What the session half of a save was given.
struct RecordedSave {
    bool force = false;
    std::vector<std::wstring> windowNames;
    std::wstring topTabTitle;
    std::vector<std::wstring> closedNames;
    int32_t left = 0;
};

// Replaces the session writer while it lives and keeps what every save handed over.
class SessionRecorder {
public:
    explicit SessionRecorder(bool answer = false) {
        SetSessionFileWriter([this, answer](AppState&, const app::SessionData& session, bool force) {
            RecordedSave save;
            save.force = force;
            for (const app::WindowSessionSnapshot& window : session.windows) save.windowNames.push_back(window.window_name);
            if (!session.layout_tabs.empty()) save.topTabTitle = session.layout_tabs.front().title;
            for (const app::ClosedWindowSnapshot& closed : session.closed_windows) {
                save.closedNames.push_back(closed.closed_name);
            }
            save.left = session.left;
            saves.push_back(std::move(save));
            return answer;
        });
    }
    ~SessionRecorder() { SetSessionFileWriter(nullptr); }
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    std::vector<RecordedSave> saves;
};

inline std::wstring AppJsonPath() { return app::GetUserDataDirectory() + L"\\app.json"; }
inline bool AppJsonExists() { return GetFileAttributesW(AppJsonPath().c_str()) != INVALID_FILE_ATTRIBUTES; }
inline void RemoveAppJson() { DeleteFileW(AppJsonPath().c_str()); }

inline std::wstring SessionJsonPath() { return app::GetUserDataDirectory() + L"\\session.json"; }
inline bool SessionJsonExists() { return GetFileAttributesW(SessionJsonPath().c_str()) != INVALID_FILE_ATTRIBUTES; }

// Puts one file of the user data folder back as it was before the test when it goes, or removes it
// when there was none.
class DataFileKeeper {
public:
    explicit DataFileKeeper(std::wstring path) : path_(std::move(path)) { had_ = ReadBytes(path_, before_); }
    ~DataFileKeeper() {
        if (had_) {
            WriteBytes(path_, before_);
        } else {
            DeleteFileW(path_.c_str());
        }
    }
    DataFileKeeper(const DataFileKeeper&) = delete;
    DataFileKeeper& operator=(const DataFileKeeper&) = delete;

private:
    std::wstring path_;
    bool had_ = false;
    std::string before_;
};

// Keeps the two files a save writes, app.json and session.json.
class SaveFilesKeeper {
private:
    DataFileKeeper settings_{AppJsonPath()};
    DataFileKeeper session_{SessionJsonPath()};
};

// The windows destroyed so far, in the order their WM_DESTROY arrived.
inline std::vector<HWND>& DestroyedWindows() {
    static std::vector<HWND> destroyed;
    return destroyed;
}

inline LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<AppState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CLOSE && state != nullptr) {
        HandleCloseRequest(*state);
        return 0;
    }
    if (message == AppMessage::ExitAllWindows && state != nullptr) {
        ExitAllWindows(*state);
        return 0;
    }
    if (message == WM_DESTROY) {
        DestroyedWindows().push_back(window);
        if (state != nullptr) {
            if (IsOnlyRegisteredWindow(window)) {
                SaveOnLastWindowDestroy(*state);
            } else {
                RememberClosingWindow(*state);
            }
            UnregisterWindow(window);
            state->hwnd = nullptr;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A set of stand-in main windows, the first state owning the shared record.
class SessionWindows {
public:
    SessionWindows() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &SessionWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlSessionTestWindow";
        RegisterClassW(&wc);
        DestroyedWindows().clear();
        first_ = std::make_unique<AppState>();
        // Further main windows made during a test are not the process's first.
        first_->shared.windowsCreated = true;
    }

    ~SessionWindows() {
        for (AppState* state : states_) {
            if (state->hwnd != nullptr && IsWindow(state->hwnd)) {
                SetWindowLongPtrW(state->hwnd, GWLP_USERDATA, 0);
                DestroyWindow(state->hwnd);
            }
            if (state->hwnd != nullptr) UnregisterWindow(state->hwnd);
        }
        further_.clear();
        first_.reset();
    }

    SessionWindows(const SessionWindows&) = delete;
    SessionWindows& operator=(const SessionWindows&) = delete;

    // Adds a window named `name` with one layout tab titled `name` at `path` (no tab when
    // `with_tab` is false). The window registered last is the front window.
    AppState& Add(const std::wstring& name, bool with_tab = true, const std::wstring& path = L"C:\\") {
        AppState* state = first_.get();
        if (!states_.empty()) {
            further_.push_back(std::make_unique<AppState>(first_->shared));
            state = further_.back().get();
        }
        states_.push_back(state);
        state->windowName = name;
        if (with_tab) {
            auto tab = std::make_unique<app::LayoutTab>();
            tab->title = name;
            tab->panes.push_back(std::make_unique<app::Pane>());
            tab->panes.back()->path = path;
            state->tabs.tabs.push_back(std::move(tab));
            state->activePane = state->tabs.tabs.back()->panes.back().get();
        }
        const int offset = static_cast<int>(states_.size()) * 20;
        // A popup without a caption or a sizing frame: Wine's X11 driver then maps and unmaps it
        // without waiting for a window manager that Xvfb does not run.
        state->hwnd = CreateWindowExW(0, L"QuorlSessionTestWindow", name.c_str(), WS_POPUP, offset, offset,
                                      300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(state->hwnd, nullptr);
        SetWindowLongPtrW(state->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        RegisterWindow(state->hwnd, state);
        return *state;
    }

    AppState& First() { return *first_; }
    SharedAppState& Shared() { return first_->shared; }

private:
    std::unique_ptr<AppState> first_;
    std::vector<std::unique_ptr<AppState>> further_;
    std::vector<AppState*> states_;
};

// Publishes `endpoint` for `window` under a key of this test process alone, as a primary does, so
// that a later launch could find the window.
inline void PublishEndpoint(InstanceEndpoint& endpoint, HWND window) {
    static int serial = 0;
    const std::wstring key = L"Local\\QuorlSessionTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(++serial);
    ASSERT_EQ(endpoint.Acquire(key), kAcquiredPrimary);
    ASSERT_TRUE(endpoint.Publish(window));
    ASSERT_TRUE(endpoint.IsPublished());
}

// The window's toast shows the closed-window notice.
inline bool ShowsClosedWindowNotice(const AppState& state) {
    return state.toast.visible && state.toast.PostsMessage(AppMessage::ReopenClosedWindow);
}

// Lets the settings half of a save write app.json, as a program that is not a test instance does.
inline void AllowSaving(AppState& state) {
    state.testInstance = false;
    state.sessionPersistence = true;
    state.settings.persistent = true;
    state.settings.save_blocked = false;
}

}  // namespace quorl::test
