#pragma once

// Windows for the tests of modal loops and popups, all on the test's thread:
//  - ScriptWindow runs the test's steps from inside a modal loop: each Post queues a step and posts
//    a message to a message-only window, so the step runs when the loop dispatches it, after every
//    message posted before it (keys posted to a dialog by the previous step, for instance).
//  - TestOwner is a top-level window that, like a main window, lets a modal loop over it finish
//    before it closes: its WM_CLOSE waits through DeferWhileModal, otherwise destroys it.

#include "common/modal_loops.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

namespace quorl::test {

class ScriptWindow {
public:
    ScriptWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestScript";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, L"QuorlTestScript", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this);
    }
    ~ScriptWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    ScriptWindow(const ScriptWindow&) = delete;
    ScriptWindow& operator=(const ScriptWindow&) = delete;

    bool Ready() const { return window_ != nullptr; }
    void Post(std::function<void()> step) {
        steps_.push_back(std::move(step));
        PostMessageW(window_, kRunStep, 0, 0);
    }
    // Steps queued and not yet run.
    size_t Pending() const { return steps_.size(); }

private:
    static constexpr UINT kRunStep = WM_APP + 1;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ScriptWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == kRunStep && !self->steps_.empty()) {
            std::function<void()> step = std::move(self->steps_.front());
            self->steps_.pop_front();
            step();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::deque<std::function<void()>> steps_;
};

class TestOwner {
public:
    explicit TestOwner(int width = 640, int height = 480) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"QuorlTestOwner";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, L"QuorlTestOwner", L"Owner", WS_OVERLAPPEDWINDOW, 100, 100, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window_ != nullptr) ShowWindow(window_, SW_SHOW);
    }
    ~TestOwner() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    }
    TestOwner(const TestOwner&) = delete;
    TestOwner& operator=(const TestOwner&) = delete;

    HWND Get() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CLOSE) {
            if (ui::DeferWhileModal(window, message, wParam, lParam)) return 0;
            DestroyWindow(window);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Handles the thread's messages until `done` holds or the time is up; whether it holds.
inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG timeoutMs = 5000) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                  QS_ALLINPUT);
    }
}

// Holds keys down in the thread's key state (what GetKeyState reads) for the scope; posted key
// messages do not change that state themselves.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<int> keys) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(state));
        for (int key : keys) state[key] = 0x80;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256]{};
};

}  // namespace quorl::test
