// The shortcut help's window: its class, messages and modal run over the owner.

#include "ui/popups/shortcut_help.h"

#include "ui/graphics/window_dpi.h"
#include "core/ui_language.h"
#include "common/modal_loops.h"

#include <windowsx.h>

#include <algorithm>

namespace quorl::ui {
namespace {

// Runs the shortcut help as a modal popup laid exactly over the owner's client area.
// RunShortcutHelp resets the state, registers the class, creates the window and pumps messages
// until closeRequested is set. The window procedure finds that state through the window's user
// data, and its handlers change the scroll, hover and press fields that Paint then draws. Hit
// tests, scroll limits and drawing all work from the compositor's current size. Closing is only a
// request: the window is destroyed after the loop, once the owner is enabled again.
constexpr float kKeyScrollDip = 80.0f;

// All four edges count as inside, so a point exactly on the card's border is on the card and does
// not close the window.
bool Contains(const D2D1_RECT_F& rect, float x, float y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// The layout is computed afresh for each caller instead of being stored, so hit tests and scroll
// limits follow the compositor's present size. Without a compositor the size is taken as 0 by 0.
ShortcutHelpLayout CurrentLayout(const ShortcutHelpWindow& help) {
    const Compositor* compositor = help.compositor.get();
    const float width = compositor != nullptr ? static_cast<float>(compositor->width) : 0.0f;
    const float height = compositor != nullptr ? static_cast<float>(compositor->height) : 0.0f;
    return LayoutShortcutHelp(width, height, help.scale, help.hiddenActions);
}

void Repaint(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void Paint(ShortcutHelpWindow& help, HWND window) {
    PAINTSTRUCT paint{};
    // BeginPaint and EndPaint run even when nothing can be drawn: they validate the update region,
    // and without that Windows would keep sending WM_PAINT.
    BeginPaint(window, &paint);
    Compositor& compositor = *help.compositor;
    // The window draws with formats of its own, so a recovered device needs nothing more.
    if (compositor.deviceLost) compositor.RecoverDevice();
    if (!compositor.deviceLost && compositor.deviceContext) {
        ID2D1DeviceContext* dc = compositor.deviceContext.Get();
        dc->BeginDraw();
        dc->Clear(ShortcutHelpColoursFor(help.dark, help.accent).scrim);
        DrawShortcutHelp(compositor, help.dark, help.accent, help.scale, help.scroll, help.closeHovered,
                         help.hiddenActions);
        const HRESULT drawn = dc->EndDraw();
        // Present runs only after a successful EndDraw. A lost device is only recorded here, since
        // recovery is tried at the start of a paint.
        if (SUCCEEDED(drawn)) {
            compositor.Present();
        } else if (IsDeviceLossResult(drawn)) {
            compositor.MarkDeviceLost();
        }
    }
    EndPaint(window, &paint);
}

void HandleKey(ShortcutHelpWindow& help, WPARAM key) {
    const ShortcutHelpLayout layout = CurrentLayout(help);
    // The step is in pixels, as is the scroll: 80 DIP at scale 1.5 moves the list 120 pixels. The
    // page keys move by the same step as the arrows, and the result stays within 0 and maxScroll.
    const float step = kKeyScrollDip * help.scale;
    switch (key) {
        case VK_ESCAPE:
        case VK_RETURN:
            help.closeRequested = true;
            break;
        case VK_DOWN:
        case VK_NEXT:
            help.scroll = std::min(help.scroll + step, layout.maxScroll);
            break;
        case VK_UP:
        case VK_PRIOR:
            help.scroll = std::max(help.scroll - step, 0.0f);
            break;
        case VK_HOME:
            help.scroll = 0.0f;
            break;
        case VK_END:
            help.scroll = layout.maxScroll;
            break;
        default:
            break;
    }
}

LRESULT HandleMessage(ShortcutHelpWindow& help, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Returning -1 makes CreateWindowExW fail and return null, so RunShortcutHelp skips
            // its loop when the compositor cannot start.
            return help.compositor->Init(window) ? 0 : -1;
        case WM_DESTROY:
            // Whoever destroys the window, its loop must end: the loop waits for nothing else.
            help.closeRequested = true;
            help.compositor->ReleaseDeviceResources();
            return 0;
        case WM_NCDESTROY:
            // Clearing the user data sends later messages to the default handling, and the null
            // handle tells RunShortcutHelp that there is nothing left to destroy.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            help.window = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_PAINT:
            Paint(help, window);
            return 0;
        case WM_CLOSE:
            // The default handling would destroy the window at once, while the owner is still
            // disabled. Setting the flag leaves that to RunShortcutHelp, which enables the owner
            // first.
            help.closeRequested = true;
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, because Paint clears the whole surface itself and
            // a separate erase could flicker.
            return 1;
        case WM_KEYDOWN:
            HandleKey(help, wParam);
            Repaint(window);
            return 0;
        case WM_MOUSEMOVE: {
            const ShortcutHelpLayout layout = CurrentLayout(help);
            help.closeHovered = Contains(layout.closeButton, static_cast<float>(GET_X_LPARAM(lParam)),
                                         static_cast<float>(GET_Y_LPARAM(lParam)));
            Repaint(window);
            return 0;
        }
        case WM_LBUTTONDOWN:
            help.pressed = true;
            return 0;
        case WM_LBUTTONUP: {
            // A release counts only after a press in this window, so the release of a click that
            // began elsewhere cannot close it. The position of the release decides: the close
            // button and anything off the card close, the rest of the card does not.
            if (help.pressed) {
                const ShortcutHelpLayout layout = CurrentLayout(help);
                const float x = static_cast<float>(GET_X_LPARAM(lParam));
                const float y = static_cast<float>(GET_Y_LPARAM(lParam));
                const bool onCard = Contains(layout.card, x, y) && !Contains(layout.closeButton, x, y);
                if (!onCard) help.closeRequested = true;
            }
            help.pressed = false;
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const ShortcutHelpLayout layout = CurrentLayout(help);
            const float delta = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam));
            // A wheel notch is 120, so at scale 1 it scrolls 60 pixels and at scale 1.5 it scrolls
            // 90. Turning the wheel forward gives a positive delta and moves towards the top.
            help.scroll = std::clamp(help.scroll - delta * help.scale * 0.5f, 0.0f, layout.maxScroll);
            Repaint(window);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterShortcutHelpClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ShortcutHelpWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kShortcutHelpWindowClass;
    // The class stays registered after the first opening, so a later one finds it already there
    // and that counts as success.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

LRESULT CALLBACK ShortcutHelpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state pointer passed to CreateWindowExW is stored here, before WM_CREATE needs it.
    // Messages that arrive earlier find no pointer and take the default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* help = static_cast<ShortcutHelpWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(help));
        if (help != nullptr) help->window = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* help = reinterpret_cast<ShortcutHelpWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (help == nullptr || !help->compositor) return DefWindowProcW(window, message, wParam, lParam);
    return HandleMessage(*help, window, message, wParam, lParam);
}

void RunShortcutHelp(ShortcutHelpWindow& help, HWND owner, bool dark, const D2D1_COLOR_F& accent) {
    help.window = nullptr;
    help.compositor = std::make_unique<Compositor>();
    help.dark = dark;
    help.accent = accent;
    // The scale is read once per opening: an owner at 144 DPI gives 1.5.
    help.scale = static_cast<float>(GetWindowDpi(owner != nullptr ? owner : GetDesktopWindow())) / 96.0f;
    help.closeRequested = false;
    help.closeHovered = false;
    help.pressed = false;
    help.scroll = 0.0f;

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND window = nullptr;
    if (RegisterShortcutHelpClass(instance)) {
        RECT client{};
        if (owner != nullptr) GetClientRect(owner, &client);
        POINT origin{0, 0};
        if (owner != nullptr) ClientToScreen(owner, &origin);
        const HWND focus = GetFocus();
        // The popup has no frame, so the owner's client rectangle in screen coordinates is also
        // the popup's own. The extended style leaves out the redirection surface, which would
        // otherwise sit opaque behind the composed content.
        window = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kShortcutHelpWindowClass, LocalizedString(2037).c_str(),
                                 WS_POPUP, origin.x, origin.y, client.right - client.left, client.bottom - client.top,
                                 owner, nullptr, instance, &help);
        if (window != nullptr) {
            bool quit = false;
            int exitCode = 0;
            {
                // Requests that would close the owner wait until this loop has returned.
                const ModalLoopScope loopScope(owner);
                if (owner != nullptr) EnableWindow(owner, FALSE);
                ShowWindow(window, SW_SHOW);
                SetFocus(window);

                // No window filter: the thread's other windows keep painting and taking input.
                MSG message{};
                while (!help.closeRequested) {
                    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
                    if (got == 0) {
                        quit = true;
                        exitCode = static_cast<int>(message.wParam);
                        break;
                    }
                    // GetMessageW returns -1 on an error. The loop then ends without a quit, and
                    // the teardown below still runs.
                    if (got < 0) break;
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }

                // The owner is enabled before the popup is destroyed. With the owner still
                // disabled, Windows would have to activate some other window, possibly another
                // program's. The IsWindow checks cover windows destroyed while the loop ran.
                if (owner != nullptr && IsWindow(owner)) EnableWindow(owner, TRUE);
                if (help.window != nullptr && IsWindow(help.window)) DestroyWindow(help.window);
                if (owner != nullptr && IsWindow(owner)) SetForegroundWindow(owner);
                if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
            }
            // This loop has taken WM_QUIT out of the queue, so it is posted again with the same
            // exit code for the outer loop to end too.
            if (quit) PostQuitMessage(exitCode);
        }
    }
    help.window = nullptr;
    // The compositor goes last, because the window's destruction messages still use it.
    help.compositor.reset();
}

void ShowShortcutHelp(HWND owner, bool dark, const D2D1_COLOR_F& accent, const std::vector<int32_t>& hidden_actions) {
    // The window keeps a raw pointer to this local state. That holds because RunShortcutHelp
    // returns only after its window has been destroyed.
    ShortcutHelpWindow help;
    help.hiddenActions = hidden_actions;
    RunShortcutHelp(help, owner, dark, accent);
}

}  // namespace quorl::ui
