#pragma once

// What the popup menu's window and loop tests share: an owner window with a compositor of its own, whose
// window procedure records what reaches it, defers its close while a modal loop runs (as a main window
// does), and runs the steps of a test from a timer while the menu's own loop dispatches the thread's
// messages; sample entries; and synthesised input.

#include "tests/support/render_harness.h"
#include "tests/support/synthesised_input.h"
#include "ui/graphics/compositor.h"
#include "ui/popups/fluent_menu.h"
#include "common/modal_loops.h"
#include "ui/graphics/text_formats.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quorl::ui::menu_test {

inline constexpr UINT_PTR kStepTimer = 7;

// A visible top-level owner window at (x, y) with a compositor that has drawn and presented one frame.
class MenuOwner {
public:
    struct Record {
        std::vector<UINT> keys;        // WM_KEYDOWN keys other than Ctrl and Shift pressed with Ctrl held
        std::vector<UINT> allKeys;     // every WM_KEYDOWN key
        int keyUps = 0;                // WM_KEYUP messages
        int leftPresses = 0;
        int closeRequests = 0;
        bool closed = false;
    };

    MenuOwner(int x = 40, int y = 40, int width = 640, int height = 480) {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &MenuOwner::Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"QuorlMenuTestOwner";
            return RegisterClassExW(&wc) != 0;
        }();
        (void)registered;
        hwnd_ = CreateWindowExW(0, L"QuorlMenuTestOwner", L"Menu owner", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (!hwnd_) return;
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
        ready_ = compositor_.Init(hwnd_);
        if (ready_) {
            compositor_.OnDpiChanged(1.0f);
            DrawFrame(D2D1_COLOR_F{0.2f, 0.4f, 0.8f, 1});
        }
    }
    ~MenuOwner() {
        compositor_.ReleaseDeviceResources();
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    MenuOwner(const MenuOwner&) = delete;
    MenuOwner& operator=(const MenuOwner&) = delete;

    bool Ready() const { return ready_; }
    // Shown, in front and with the keyboard focus again, with nothing seen yet.
    void Reset() {
        record_ = Record{};
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
    }
    HWND Hwnd() const { return hwnd_; }
    ui::Compositor& Compositor() { return compositor_; }
    Record& Seen() { return record_; }

    void DrawFrame(const D2D1_COLOR_F& colour) {
        if (!compositor_.deviceContext) return;
        compositor_.deviceContext->BeginDraw();
        compositor_.deviceContext->Clear(colour);
        if (SUCCEEDED(compositor_.deviceContext->EndDraw())) compositor_.Present();
    }

    // Runs the steps one after another from a 5-ms timer while the menu's loop runs: a step returns true
    // when it is done. When the deadline passes first, `timedOut` is set and the menu is dismissed.
    // WM_TIMER is retrieved only while no posted message waits, so a step runs after every message
    // that the steps before it posted to the thread was handled.
    void RunSteps(FluentMenu& menu, std::vector<std::function<bool()>> steps, ULONGLONG timeoutMs = 8000) {
        menu_ = &menu;
        steps_ = std::move(steps);
        step_ = 0;
        timedOut = false;
        deadline_ = GetTickCount64() + timeoutMs;
        SetTimer(hwnd_, kStepTimer, 5, nullptr);
    }
    bool StepsDone() const { return step_ >= steps_.size(); }
    // Forgets the menu and its steps (the menu of a test goes with the test).
    void StopSteps() {
        KillTimer(hwnd_, kStepTimer);
        menu_ = nullptr;
        steps_.clear();
        step_ = 0;
    }
    bool timedOut = false;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<MenuOwner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
        switch (message) {
            case WM_TIMER:
                if (wParam == kStepTimer) {
                    self->Tick();
                    return 0;
                }
                break;
            case WM_KEYUP:
                ++self->record_.keyUps;
                return 0;
            case WM_KEYDOWN:
                self->record_.allKeys.push_back(static_cast<UINT>(wParam));
                if (GetKeyState(VK_CONTROL) < 0 && wParam != VK_CONTROL && wParam != VK_SHIFT) {
                    self->record_.keys.push_back(static_cast<UINT>(wParam));
                    // Ctrl+Shift+W closes the window, as in a main window.
                    if (wParam == 'W' && GetKeyState(VK_SHIFT) < 0) SendMessageW(hwnd, WM_CLOSE, 0, 0);
                }
                return 0;
            case WM_LBUTTONDOWN:
                ++self->record_.leftPresses;
                return 0;
            case WM_CLOSE:
                ++self->record_.closeRequests;
                if (DeferWhileModal(hwnd, WM_CLOSE, wParam, lParam)) return 0;
                self->record_.closed = true;
                ShowWindow(hwnd, SW_HIDE);
                return 0;
            default:
                break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void Tick() {
        // After the last step the timer keeps watching the deadline until the menu has closed.
        if (StepsDone() && (!menu_ || !menu_->isOpen)) {
            KillTimer(hwnd_, kStepTimer);
            return;
        }
        if (GetTickCount64() > deadline_) {
            timedOut = true;
            step_ = steps_.size();
            KillTimer(hwnd_, kStepTimer);
            if (menu_) menu_->Dismiss();
            return;
        }
        // A step may run a nested Popup; the timer must not re-enter the step while it does.
        if (inStep_ || StepsDone()) return;
        inStep_ = true;
        const bool done = steps_[step_]();
        inStep_ = false;
        if (done) ++step_;
    }

    HWND hwnd_ = nullptr;
    ui::Compositor compositor_;
    bool ready_ = false;
    Record record_;
    FluentMenu* menu_ = nullptr;
    std::vector<std::function<bool()>> steps_;
    size_t step_ = 0;
    ULONGLONG deadline_ = 0;
    bool inStep_ = false;
};

inline FluentMenuItem Entry(uint32_t id, std::wstring label) {
    FluentMenuItem item;
    item.id = id;
    item.label = std::move(label);
    return item;
}

inline std::vector<FluentMenuItem> Entries(int count, uint32_t firstId = 1) {
    std::vector<FluentMenuItem> items;
    for (int i = 0; i < count; ++i) items.push_back(Entry(firstId + static_cast<uint32_t>(i), L"Entry " + std::to_wstring(i + 1)));
    return items;
}

inline RECT WorkAreaAt(POINT point) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

inline HWND FindMenuWindow(const wchar_t* title) { return FindWindowW(L"QuorlFluentMenu", title); }

inline bool Shown(const wchar_t* title) {
    HWND found = FindMenuWindow(title);
    return found && IsWindowVisible(found);
}

// Synthesised input through SendInput.
using ::quorl::test::MovePointerTo;
using ::quorl::test::PressKey;
using ::quorl::test::SendMouseEvents;
using ::quorl::test::Wheel;

// The screen point at the middle of a main-panel row of the open menu.
inline POINT RowCentre(const FluentMenu& menu, int32_t row, float xFraction = 0.5f) {
    RECT frame{};
    GetWindowRect(menu.window.Get(), &frame);
    const float top = menu.mainLayout.RowTop(row) - menu.scrollOffset + menu.ScrollZoneHeight();
    return POINT{frame.left + 20 + static_cast<LONG>(static_cast<float>(menu.mainLayout.width) * xFraction),
                 frame.top + 20 + static_cast<LONG>(top + menu.mainLayout.rowHeight / 2)};
}

// One owner for all tests of a program (its graphics device is made once), a fresh menu for each test,
// and the menu switches and the text state put back after each test.
class MenuTestBase : public testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = new test::ComApartment();
        owner_ = new MenuOwner();
    }
    static void TearDownTestSuite() {
        delete owner_;
        owner_ = nullptr;
        delete com_;
        com_ = nullptr;
    }
    void SetUp() override {
        previousScale_ = SetTextScalePercent(100);
        SetPopupTranslucency(false);
        ASSERT_TRUE(owner_->Ready()) << owner_->Compositor().lastError;
        owner_->Reset();
        ASSERT_TRUE(menu_.Create(owner_->Hwnd(), &owner_->Compositor(), 1.0f));
    }
    void TearDown() override {
        owner_->StopSteps();
        SetFluentMenuPopupHookForTesting(nullptr);
        SetPopupTranslucency(false);
        SetTextScalePercent(previousScale_);
    }

    // Opens the menu and runs the steps while it is open; the last step should end the menu.
    uint32_t PopupWith(POINT point, std::vector<FluentMenuItem> entries, std::vector<std::function<bool()>> steps) {
        owner_->RunSteps(menu_, std::move(steps));
        const uint32_t chosen = menu_.Popup(point, std::move(entries));
        EXPECT_FALSE(owner_->timedOut);
        return chosen;
    }

    static inline test::ComApartment* com_ = nullptr;
    static inline MenuOwner* owner_ = nullptr;
    FluentMenu menu_;

private:
    int32_t previousScale_ = 100;
};

}  // namespace quorl::ui::menu_test
