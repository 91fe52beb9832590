#include "app/window/host_window.h"

#include <memory>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/instance_endpoint.h"
#include "app/window/open_routing.h"
#include "app/window/system_change.h"
#include "app/window/tray_icon.h"
#include "common/owned_payload.h"
#include "core/runtime_log.h"

namespace quorl {

namespace {

constexpr uint32_t kInfo = 0;

HostWindow* RecordOf(HWND window) { return reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

}  // namespace

void HostWindow::Destroy() {
    if (hwnd != nullptr) {
        const HWND window = hwnd;
        hwnd = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    handler = nullptr;
}

bool CreateHostWindow(HostWindow& host, HINSTANCE instance, HostWindow::Handler handler) {
    if (host.hwnd != nullptr) return false;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &HostWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kHostWindowClass;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    host.handler = std::move(handler);
    // The window keeps the system's message filter: WM_COPYDATA from a process of lower integrity
    // stays blocked, and what does arrive is checked as coming from anyone on the desktop.
    const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kHostWindowClass, L"Quorl", WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, instance, &host);
    if (window == nullptr) {
        host.handler = nullptr;
        return false;
    }
    host.hwnd = window;
    return true;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message == WM_NCDESTROY) {
        // Messages still queued for the window die with it; their payloads would never be taken.
        DiscardOwnedPayloads(window);
    }
    if (HostWindow* host = RecordOf(window); host != nullptr && host->handler) {
        const HostWindow::Result result = host->handler(window, message, wparam, lparam);
        if (result.second) return result.first;
    }
    // Nothing closes the host window but the end of the process.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

HostWindow::Result HandleHostWindowMessage(AppState& first, HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    AppState* target = first.shared.windows.Front();
    if (target != nullptr && target->hwnd == nullptr) target = nullptr;

    if (IsHostRoutedMessage(message)) {
        if (target != nullptr) return {SendMessageW(target->hwnd, message, wparam, lparam), true};
        // No window will take the payload, so it is freed now rather than at the end of the run.
        DiscardOwnedPayload(message, lparam);
        return {0, true};
    }
    if (const int kind = ClassifySystemMessage(message, wparam, lparam); kind != kSystemChangeNone) {
        if (target != nullptr) return {ApplySystemChange(*target, kind, wparam), true};
        return {message == WM_QUERYENDSESSION ? TRUE : 0, true};
    }
    if (message == 0) return {0, false};
    if (message == TaskbarCreatedMessage()) {
        first.trayIcon.ReAdd();
        return {0, true};
    }
    switch (message) {
        case AppMessage::ReapWindows:
            ReapWindows();
            return {0, true};
        case AppMessage::OpenPathInWindow: {
            const std::unique_ptr<std::wstring> path = TakeOwnedPayload<std::wstring>(message, lparam);
            if (path != nullptr && target != nullptr) {
                diag::RecordEvent("forwarded_path_routed", {}, kInfo);
                RouteOpenRequest(*target, *path);
            }
            return {0, true};
        }
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (target == nullptr || data == nullptr) return {0, true};
            // Nothing says who sent the message: the program relies on the system keeping senders of
            // lower integrity out, so WM_COPYDATA is never let through the message filter, and only
            // the published host window takes launches and tag batches.
            if (!first.instanceEndpoint.IsEndpointWindow(window) && !first.testInstance) return {0, true};
            return {HandleForwardedLaunch(*target, *data), true};
        }
        default:
            return {0, false};
    }
}

void PostOpenPath(AppState& state, std::wstring path) {
    const HWND host = state.shared.hostWindow.hwnd;
    if (host != nullptr) {
        // The post frees its record when it fails; the copy is what is opened instead.
        std::wstring fallback = path;
        if (PostOwnedPayload(host, AppMessage::OpenPathInWindow, std::make_unique<std::wstring>(std::move(path)))) {
            return;
        }
        path = std::move(fallback);
    }
    RouteOpenRequest(state, path);
}

}  // namespace quorl
