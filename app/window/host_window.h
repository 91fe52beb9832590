#pragma once

// The hidden host window of the process: one never-shown top-level window that outlives every
// main window, so it is the fixed address of the process. The instance endpoint publishes it;
// later launches send it WM_COPYDATA; shared services post to it; it receives "TaskbarCreated",
// the end of the Windows session and system changes. It keeps no state of its own: what arrives is
// handed to the process-wide records or to the main window that stands first in the window
// registry (the one activated last).

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

namespace quorl {

class AppState;

inline constexpr wchar_t kHostWindowClass[] = L"QuorlHostWindow";

class HostWindow {
public:
    // {result, handled}: a message the handler does not handle goes to the default procedure.
    using Result = std::pair<LRESULT, bool>;
    using Handler = std::function<Result(HWND, UINT, WPARAM, LPARAM)>;

    HostWindow() = default;
    ~HostWindow() { Destroy(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Detaches the record from the window before destroying it, so that the messages of the
    // destruction never reach a handler that is going away; then releases the handler.
    void Destroy();

    HWND hwnd = nullptr;
    Handler handler;
};

// Registers the class and creates the window with `handler`. False, with the handler released,
// when the record already holds a window or the class or the window cannot be made.
bool CreateHostWindow(HostWindow& host, HINSTANCE instance, HostWindow::Handler handler);

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The handler that start-up binds to the first window's state: forwards the "host" route and
// WM_HOTKEY to the front window, applies system notifications once, re-adds the notification icon
// for a new shell, reaps retired window states, routes forwarded paths and answers forwarded
// launches behind the endpoint's gate.
HostWindow::Result HandleHostWindowMessage(AppState& first, HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam);

// Hands a path to the open-request router through the host window, so that the sender of a
// forwarded launch is released before anything opens; without a host window, or when the post
// fails, the path is routed at once.
void PostOpenPath(AppState& state, std::wstring path);

}  // namespace quorl
