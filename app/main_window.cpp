/*
 * Runs a main window from the registration of its class to its destruction. The window procedure
 * finds the AppState in the window's user data, where OnCreate puts it, so messages that arrive
 * earlier are handled with a null state. The client area covers the whole window: hit testing
 * hands the title bar and resize borders back to Windows, and the non-client mouse messages work
 * the caption buttons. Input and window changes speed up the housekeeping timer for a while. The
 * listing worker pool starts with the first window and stops with the last.
 */
#include "app/main_window.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "app/app_messages.h"
#include "app/app_state.h"
#include "app/window_dpi.h"
#include "app/window_registry.h"
#include "core/runtime_log.h"
#include "fs/work_result_sink.h"

namespace quorl {

namespace {

constexpr uint32_t kInfo = 0;

AppState* StateOf(HWND window) { return reinterpret_cast<AppState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

bool IsVisibleAndNotMinimized(HWND window) { return IsWindowVisible(window) && !IsIconic(window); }

// The messages after which the housekeeping timer runs at 16 ms for a second.
bool IsActivityMessage(UINT message) {
    switch (message) {
        case WM_SIZE:
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_PAINT:
        case WM_CAPTURECHANGED:
        case WM_NCMOUSELEAVE:
        case WM_MOUSELEAVE:
        case WM_DPICHANGED:
            return true;
        default:
            break;
    }
    // The ranges are the non-client mouse, keyboard and client mouse messages. WM_TIMER (0x0113)
    // lies outside them, so the housekeeping timer does not prolong its own fast period.
    return (message >= 0x00A0 && message <= 0x00AD) || (message >= 0x0100 && message <= 0x0109) ||
           (message >= 0x0200 && message <= 0x020E);
}

// Whether the apps of the user follow the dark appearance; light when the value is missing.
bool SystemPrefersDark() {
    DWORD value = 1;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return false;
    }
    return value == 0;
}

// 1 forces light and 2 forces dark; every other value follows the system setting.
bool ResolveDark(int32_t theme_override) {
    if (theme_override == 1) return false;
    if (theme_override == 2) return true;
    return SystemPrefersDark();
}

// The title bar element under a client point: the view model's hit test takes this over.
int32_t TitleBarElementAt(AppState& state, POINT client) {
    return HitTestTitleBar(static_cast<float>(state.compositor.width), state.dpiScale, static_cast<float>(client.x),
                           static_cast<float>(client.y));
}

// Returning -1 makes CreateWindowExW destroy the window and return null.
LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
    auto* state = static_cast<AppState*>(create->lpCreateParams);
    if (state == nullptr) return -1;
    // Stored before the calls below, because some of them send messages back into the window
    // procedure, which looks the state up here.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->hwnd = window;
    RegisterWindow(window, state);
    // windowsCreated is set only at the end of a successful creation, so after a failed first
    // window the next one still counts as first and starts the services.
    const bool first = !state->shared.windowsCreated;

    // A positive shotScale replaces the monitor's scale; otherwise 144 DPI gives 144 / 96 = 1.5.
    state->dpiScale = state->launch.shotScale > 0 ? state->launch.shotScale
                                                   : static_cast<float>(GetWindowDpi(window)) / 96.0f;
    DWORD colorization = 0;
    BOOL opaque = FALSE;
    if (SUCCEEDED(DwmGetColorizationColor(&colorization, &opaque))) {
        // The colour is packed as 0xAARRGGBB. 0xC40078D4 gives 0, 120 / 255 and 212 / 255, the
        // same blue as the fallback below; its alpha is replaced by 1.
        state->accentColor = {static_cast<float>((colorization >> 16) & 0xFF) / 255.0f,
                              static_cast<float>((colorization >> 8) & 0xFF) / 255.0f,
                              static_cast<float>(colorization & 0xFF) / 255.0f, 1.0f};
    } else {
        state->accentColor = {0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    }
    state->dark = ResolveDark(state->themeOverride);
    // The window backdrop material is applied here once the material code is part of the program.

    if (!state->compositor.Init(window)) {
        const std::wstring text = L"Failed to initialize D3D/D2D/DWrite\n\n" + state->compositor.lastError +
                                  L"\n\nLog: %LOCALAPPDATA%\\Quorl\\quorl_graphics.log";
        MessageBoxW(window, text.c_str(), L"Quorl", MB_ICONERROR);
        return -1;
    }
    state->compositor.OnDpiChanged(state->dpiScale);
    // The renderer only borrows the compositor; OnDestroy clears this pointer before the device
    // resources are released.
    state->renderer.compositor = &state->compositor;

    // Placed after the graphics start-up, so a window that fails there leaves no worker threads
    // running.
    if (first) {
        // Services block: of the process-wide services only the listing worker pool exists so far.
        state->workerPool.Start(WorkResultSink(state->listingResults, nullptr, window));
        diag::RecordEvent("worker_pool_started", {}, kInfo);
    }
    AddClipboardFormatListener(window);
    state->sessionPersistence = true;
    state->tickTimerPeriod = 16;
    SetTimer(window, kMainTimerId, state->tickTimerPeriod, nullptr);
    state->framePump.Start(window, AppMessage::FrameTick);
    // Nothing is moved or resized here: SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again,
    // so the client area is worked out anew.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    state->shared.windowsCreated = true;
    diag::RecordEvent("main_window_created", {}, kInfo);
    return 0;
}

LRESULT OnDestroy(HWND window, AppState* state) {
    // Asked before UnregisterWindow below, while this window is still in the registry. A window
    // without a state also counts as last and ends the message loop.
    const bool last = state == nullptr || IsOnlyRegisteredWindow(window);
    // The frame pump works on this window, so it stops before the pool, the timer and the device
    // resources go.
    if (state != nullptr) state->framePump.Stop();
    if (last && state != nullptr) {
        // The process-wide services stop in reverse dependency order; the worker pool is last.
        state->workerPool.Stop();
        diag::RecordEvent("worker_pool_stopped", {}, kInfo);
    }
    if (state != nullptr) {
        RemoveClipboardFormatListener(window);
        KillTimer(window, kMainTimerId);
        state->renderer.compositor = nullptr;
        state->compositor.ReleaseDeviceResources();
        UnregisterWindow(window);
        state->hwnd = nullptr;
    }
    if (!last) return 0;
    diag::RecordEvent("main_window_destroyed", {}, kInfo);
    PostQuitMessage(0);
    return 0;
}

// Both paths leave `awake` false, so a tick does not keep the pump running by itself.
LRESULT OnFrameTick(HWND window, AppState& state) {
    state.framePump.tickPending.store(false, std::memory_order_release);
    if (!IsVisibleAndNotMinimized(window)) {
        state.framePump.awake.store(false);
        return 0;
    }
    // Nothing of the window animates until the renderer draws more than the title bar.
    state.framePump.awake.store(false);
    return 0;
}

void OnTimerTick(HWND window, AppState& state) { ScheduleTickTimer(state, window, IsVisibleAndNotMinimized(window)); }

LRESULT OnGetMinMaxInfo(HWND window, AppState* state, MINMAXINFO* info) {
    // Windows sends this message before WM_CREATE too, when there is no state yet; the minimum
    // size is then unscaled.
    const float scale = state != nullptr ? state->dpiScale : 1.0f;
    info->ptMinTrackSize.x = static_cast<LONG>(kMinTrackWidth * scale);
    info->ptMinTrackSize.y = static_cast<LONG>(kMinTrackHeight * scale);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        const RECT& full = monitor.rcMonitor;
        // The position is relative to the monitor, not to the desktop. On a monitor starting at x
        // 1920 with a 60 pixel taskbar on its left, work.left is 1980 and the result is 60, so the
        // maximized window leaves the taskbar visible.
        info->ptMaxPosition.x = work.left - full.left;
        info->ptMaxPosition.y = work.top - full.top;
        info->ptMaxSize.x = work.right - work.left;
        info->ptMaxSize.y = work.bottom - work.top;
        // The tracking limit is only ever raised, so that it cannot hold the window below the work
        // area's size.
        info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
        info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
    }
    return 0;
}

}  // namespace

float TitleBarHeight(float scale) { return kTitleBarHeightDip * scale; }

int32_t HitTestTitleBar(float width, float scale, float x, float y) {
    if (y < 0 || y >= TitleBarHeight(scale) || x < 0 || x >= width) return kElementNone;
    const float button = kCaptionButtonWidthDip * scale;
    // Checked from the right edge inwards, so each test needs only a left bound: the ones before
    // it have returned already. A point exactly at width - 2 * button belongs to Maximize, one
    // just left of it to Minimize.
    if (x >= width - button) return kElementClose;
    if (x >= width - 2 * button) return kElementMaximize;
    if (x >= width - 3 * button) return kElementMinimize;
    return kElementNone;
}

// Takes screen coordinates, as WM_NCHITTEST delivers them. The resize borders win over the caption
// buttons, and both win over the default answer.
LRESULT MainWindowHitTest(AppState* state, HWND window, int x, int y) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A maximized window has no resize borders, so its topmost pixels still reach the caption and
    // its buttons.
    if (!IsZoomed(window)) {
        // Uses the window's real DPI and not dpiScale, which shotScale may have replaced and which
        // needs a state.
        const unsigned dpi = GetWindowDpi(window);
        const int padded = ScaledSystemMetric(SM_CXPADDEDBORDER, dpi);
        // With a padding of 4 and a frame of 4 the band is 8 pixels wide: for a window whose left
        // edge is at 100, x from 100 to 107 resizes it.
        const int band = padded + ScaledSystemMetric(SM_CXFRAME, dpi);
        const int vband = padded + ScaledSystemMetric(SM_CYFRAME, dpi);
        const bool left = x >= rect.left && x < rect.left + band;
        const bool right = x >= rect.right - band && x < rect.right;
        const bool top = y >= rect.top && y < rect.top + vband;
        const bool bottom = y >= rect.bottom - vband && y < rect.bottom;
        // Corners come before edges, because a corner point lies in two bands and an edge answer
        // would resize in one direction only.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if (state != nullptr) {
        POINT client{x, y};
        ScreenToClient(window, &client);
        if (client.y >= 0 && static_cast<float>(client.y) < TitleBarHeight(state->dpiScale)) {
            // These codes make Windows treat our own title bar as a real one: HTCAPTION brings
            // dragging and double-click maximizing, and HTMAXBUTTON the snap layouts of Windows
            // 11. They also make mouse moves here arrive as WM_NCMOUSEMOVE.
            switch (TitleBarElementAt(*state, client)) {
                case kElementMinimize:
                    return HTMINBUTTON;
                case kElementMaximize:
                    return HTMAXBUTTON;
                case kElementClose:
                    return HTCLOSE;
                case kElementNone:
                    return HTCAPTION;
                default:
                    return HTCLIENT;
            }
        }
    }
    return DefWindowProcW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
}

// Returns 0 when the registration fails. The class has no background brush; painting is left to
// WM_PAINT alone.
ATOM RegisterMainWindowClass(HINSTANCE instance, HICON large_icon, HICON small_icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WndProcImpl;
    wc.hInstance = instance;
    wc.hIcon = large_icon;
    wc.hIconSm = small_icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&wc);
}

LRESULT CALLBACK WndProcImpl(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AppState* state = StateOf(window);
    static const UINT prepare_update_shutdown = RegisterWindowMessageW(L"Quorl.PrepareUpdateShutdown.v1");
    // RegisterWindowMessageW returns 0 on failure; without the test against 0, a plain WM_NULL
    // would then match.
    if (state != nullptr && message != 0 && message == prepare_update_shutdown) {
        // No update installer runs yet, so the preparation is refused.
        return 2;
    }
    if (state != nullptr && IsActivityMessage(message)) {
        // Each such message moves the end of the fast period to one second from now, before the
        // message itself is handled.
        state->tickBoostUntil = GetTickCount64() + 1000;
        ScheduleTickTimer(*state, window, IsVisibleAndNotMinimized(window));
    }

    switch (message) {
        case WM_CREATE:
            return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        case WM_DESTROY:
            return OnDestroy(window, state);
        case WM_NCDESTROY:
            // The first window's state belongs to start-up; further windows' states are retired
            // by the window code that creates them.
            break;
        case WM_NCCALCSIZE:
            // Only with a non-zero wParam does lParam point to NCCALCSIZE_PARAMS. Returning 0 with
            // the rectangle untouched makes the whole window client area, which removes the
            // standard frame. A maximized window's proposed rectangle can reach past the screen by
            // the frame's width, so the work area replaces it.
            if (wParam != 0 && IsZoomed(window)) {
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
                if (GetMonitorInfoW(MonitorFromRect(&params->rgrc[0], MONITOR_DEFAULTTONEAREST), &monitor)) {
                    params->rgrc[0] = monitor.rcWork;
                }
            }
            return 0;
        case WM_NCACTIVATE:
            // With -1 as lParam the default procedure does not repaint the standard frame, which
            // would otherwise appear over our title bar.
            return DefWindowProcW(window, message, wParam, -1);
        case WM_NCHITTEST:
            return MainWindowHitTest(state, window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        case WM_NCMOUSEMOVE:
            if (state != nullptr) {
                POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ScreenToClient(window, &client);
                const int32_t element = TitleBarElementAt(*state, client);
                // Repaints only when the pointer reaches another element, not on every move.
                if (element != state->hover.element || state->hover.index != -1) {
                    state->hover = {element, -1, -1, GetTickCount64()};
                    InvalidateRect(window, nullptr, FALSE);
                }
                // Tracking ends once the leave message has been sent, so it is requested again on
                // each move. TME_NONCLIENT selects WM_NCMOUSELEAVE, which clears the hover.
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof(track);
                track.dwFlags = TME_LEAVE | TME_NONCLIENT;
                track.hwndTrack = window;
                TrackMouseEvent(&track);
            }
            break;
        case WM_NCMOUSELEAVE:
            if (state == nullptr) break;
            state->hover = {};
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_NCLBUTTONDOWN:
            if (state == nullptr) break;
            // The buttons act on the press and return 0, which keeps the default procedure from
            // starting its own button tracking. Presses on the caption and borders go on to it,
            // since it runs the move and resize loops.
            if (wParam == HTMINBUTTON) {
                ShowWindow(window, SW_MINIMIZE);
                return 0;
            }
            if (wParam == HTMAXBUTTON) {
                ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
                return 0;
            }
            if (wParam == HTCLOSE) {
                // The close request with its session rules arrives with the session code.
                DestroyWindow(window);
                return 0;
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint marks the window as painted and so runs without a state too; otherwise
            // Windows would keep sending WM_PAINT.
            BeginPaint(window, &paint);
            if (state != nullptr) RenderWindowFrame(*state);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // Claims the background as erased, so nothing is filled in between two frames.
            return 1;
        case WM_SIZE:
            if (state == nullptr) break;
            // Minimizing reports 0 by 0, and that size is passed on as well, so Resize has to
            // accept it.
            state->compositor.Resize(LOWORD(lParam), HIWORD(lParam));
            state->maximized = wParam == SIZE_MAXIMIZED;
            if (wParam != SIZE_MINIMIZED && IsWindowVisible(window)) BoostTickTimer(*state, window, true);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_MOVE:
            if (state != nullptr) state->compositor.UpdateRenderingParams(nullptr);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_GETMINMAXINFO:
            return OnGetMinMaxInfo(window, state, reinterpret_cast<MINMAXINFO*>(lParam));
        case WM_SHOWWINDOW:
            if (state != nullptr && wParam != 0 && !IsIconic(window)) BoostTickTimer(*state, window, true);
            break;
        case WM_DPICHANGED: {
            if (state == nullptr) break;
            // Set before SetWindowPos, which sends WM_SIZE and other messages while it runs; their
            // handlers must already see the new scale.
            state->dpiScale = static_cast<float>(HIWORD(wParam)) / 96.0f;
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            state->compositor.OnDpiChanged(state->dpiScale);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_ACTIVATE:
            if (state != nullptr && LOWORD(wParam) != 0) MoveWindowToFront(window);
            break;
        case WM_SYSCHAR:
            // 13 is Enter, so this is Alt+Enter; the default procedure would answer it with a
            // beep.
            if (wParam == 13) return 0;
            break;
        case WM_CLIPBOARDUPDATE:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_CLOSE:
            if (state == nullptr) break;
            DestroyWindow(window);
            return 0;
        case WM_TIMER:
            if (state != nullptr && wParam == kMainTimerId) {
                OnTimerTick(window, *state);
                return 0;
            }
            break;
        case AppMessage::ListingResults: {
            if (state == nullptr) return 0;
            // The panes apply listings once they exist; until then the queue is drained so it
            // cannot grow.
            const size_t count = state->listingResults.TakeAll().size();
            diag::RecordEvent("listing_results_drained", {{"count", static_cast<uint64_t>(count)}}, kInfo);
            return 0;
        }
        case AppMessage::FrameTick:
            if (state == nullptr) return 0;
            return OnFrameTick(window, *state);
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quorl
