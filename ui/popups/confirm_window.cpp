// The confirm dialog's window: its class, messages, keys and modal run.

#include "ui/popups/confirm_dialog.h"

#include "ui/graphics/window_dpi.h"
#include "common/unique_handle.h"
#include "ui/popups/modal_popup.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/theme.h"

#include <windowsx.h>

#include <cmath>
#include <cstring>

namespace quorl::ui {
namespace {

using common::UniqueGlobalMemory;

// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;

// The background is not erased, as the whole popup is drawn again in Paint.
void Repaint(const ConfirmWindow& dialog) {
    if (dialog.window != nullptr) InvalidateRect(dialog.window, nullptr, FALSE);
}

// The answer is stored before the window goes, because DestroyWindow sends WM_DESTROY and
// WM_NCDESTROY before it returns. The latter clears dialog.window, so the handle is kept in a
// local. The dialog object itself lives on until RunConfirmWindow returns.
void CloseWithResult(ConfirmWindow& dialog, int32_t result) {
    dialog.result = result;
    dialog.done = true;
    if (dialog.window != nullptr && IsWindow(dialog.window)) {
        const HWND window = dialog.window;
        DismissModalPopup(window, dialog.owner);
        DestroyWindow(window);
    }
}

// Ids that are no button, such as kConfirmNone, map to a negative result and leave the dialog
// open.
void CloseWithButton(ConfirmWindow& dialog, uint32_t button) {
    const int32_t result = ConfirmResultOfButton(button);
    if (result < 0) return;
    CloseWithResult(dialog, result);
}

// Steps through the focus order and wraps at both ends. A focused id that is not in the list
// counts as the first entry.
void MoveFocus(ConfirmWindow& dialog, int delta) {
    const std::vector<uint32_t> order = ConfirmFocusOrder(dialog.spec);
    const int count = static_cast<int>(order.size());
    int position = 0;
    for (int i = 0; i < count; ++i) {
        if (order[static_cast<size_t>(i)] == dialog.visual.focused) position = i;
    }
    // Adding count keeps the left side of % from going negative, which in C++ would give a
    // negative index. With two buttons, going back from 0 gives (0 + 2 - 1) % 2 = 1. This holds
    // for steps no larger than the list.
    dialog.visual.focused = order[static_cast<size_t>((position + count + delta) % count)];
    dialog.visual.focus_visible = true;
    Repaint(dialog);
}

// The formats must be made before the layout, which measures with them, and the layout before the
// window is sized, since its content decides the size. Has to run again whenever the scale
// changes.
void Relayout(ConfirmWindow& dialog) {
    if (dialog.window == nullptr || !dialog.compositor.dwriteFactory) return;
    IDWriteFactory* factory = dialog.compositor.dwriteFactory.Get();
    dialog.formats.Create(factory, dialog.scale);
    dialog.layout = ComputeConfirmLayout(dialog.spec, dialog.painter, factory, dialog.formats, dialog.scale);
    const int width = static_cast<int>(std::ceil(dialog.layout.width));
    const int height = static_cast<int>(std::ceil(dialog.layout.height));
    // SetWindowPos sends WM_SIZE before it returns. The flag makes that handler skip its own
    // resize, so the compositor is resized once, below.
    dialog.resizing = true;
    SetWindowPos(dialog.window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dialog.resizing = false;
    dialog.compositor.Resize(width, height);
}

// Needed after the compositor's Init and again after a recovered device. It must come before
// Relayout, because button widths are measured through the painter.
void SetUpDrawing(ConfirmWindow& dialog) {
    dialog.compositor.OnDpiChanged(dialog.scale);
    dialog.painter.Attach(&dialog.compositor);
    dialog.painter.SetScale(dialog.scale);
}

// The text is built before the clipboard is opened, so the clipboard is held only for the copy.
void CopyToClipboard(const ConfirmWindow& dialog) {
    const std::wstring text = ConfirmCopyText(dialog.spec);
    if (!OpenClipboard(dialog.window)) return;
    EmptyClipboard();
    // Counts the closing zero too, which CF_UNICODETEXT requires: ten characters take 22 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, bytes));
    // Failures fall through these nested tests and do not return, so that CloseClipboard is
    // reached; otherwise other programs could not open the clipboard. A block the clipboard did
    // not take stays with its holder.
    if (block) {
        if (void* memory = GlobalLock(block.Get())) {
            std::memcpy(memory, text.c_str(), bytes);
            GlobalUnlock(block.Get());
            // The clipboard owns the block once it took it.
            if (SetClipboardData(CF_UNICODETEXT, block.Get()) != nullptr) block.Release();
        }
    }
    CloseClipboard();
}

// Each way out calls EndPaint. BeginPaint marks the area as painted; without it Windows would keep
// sending WM_PAINT.
void Paint(ConfirmWindow& dialog, HWND window) {
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    if (dialog.compositor.deviceLost) {
        if (!dialog.compositor.RecoverDevice()) {
            EndPaint(window, &paint);
            return;
        }
        // The painter is attached and scaled again before anything is drawn with the recovered
        // device.
        SetUpDrawing(dialog);
    }
    if (dialog.compositor.deviceContext) {
        const bool highContrast = IsHighContrast();
        // The theme is built at each paint, so a switch of the high contrast setting shows with
        // the next repaint.
        const Theme theme = highContrast ? BuildHighContrastTheme() : BuildTheme(dialog.dark, dialog.accent);
        dialog.compositor.BeginPopupDraw(dialog.painter, theme, dialog.dark, highContrast, dialog.backdrop,
                                         dialog.scale);
        DrawConfirmDialog(dialog.compositor, dialog.painter, theme, dialog.spec, dialog.layout, dialog.formats,
                          dialog.visual, dialog.dark, highContrast);
        dialog.compositor.EndPopupDraw();
    }
    EndPaint(window, &paint);
}

// Tab and the arrow keys also act on auto-repeat, while Enter, Space and Escape swallow it. After
// an answer the window is already destroyed, so these cases return without touching it.
LRESULT HandleKeyDown(ConfirmWindow& dialog, HWND window, WPARAM key, LPARAM lParam) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // A key still held from the action that opened the dialog repeats into it; only a fresh press
    // may answer, or the question would be answered before it was seen.
    const bool repeat = (lParam & kKeyWasDown) != 0;
    switch (key) {
        case VK_TAB:
            MoveFocus(dialog, shift ? -1 : 1);
            return 0;
        case VK_RIGHT:
            MoveFocus(dialog, 1);
            return 0;
        case VK_LEFT:
            MoveFocus(dialog, -1);
            return 0;
        case VK_RETURN:
        case VK_SPACE:
            if (!repeat) CloseWithButton(dialog, dialog.visual.focused);
            return 0;
        case VK_ESCAPE:
            if (!repeat) CloseWithResult(dialog, kConfirmCancelled);
            return 0;
        case 'C':
            if (control) {
                CopyToClipboard(dialog);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, WM_KEYDOWN, key, lParam);
}

// Mouse positions and layout are both in client pixels, so nothing is scaled here. The signed
// macros matter while the mouse is captured: a point left of the window is negative, and LOWORD
// would turn -5 into 65531.
uint32_t HitAt(const ConfirmWindow& dialog, LPARAM lParam) {
    return ConfirmHitTest(dialog.layout, !dialog.spec.alternate_label.empty(),
                          static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
}

LRESULT HandleMessage(ConfirmWindow& dialog, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // The window may open on another monitor than the owner's, so the scale is read again
            // from the window itself; 144 dpi gives 1.5.
            dialog.scale = static_cast<float>(GetWindowDpi(window)) / 96.0f;
            dialog.backdrop = ApplyPopupWindowStyle(window, dialog.dark);
            // Returning -1 makes CreateWindowExW destroy the window and return null, which
            // RunConfirmWindow reports as cancelled.
            if (!dialog.compositor.Init(window)) return -1;
            SetUpDrawing(dialog);
            Relayout(dialog);
            return 0;
        case WM_NCCALCSIZE:
            // Leaves the client area as large as the window, so the sizing frame takes no room and
            // the layout's origin is the window's corner.
            return 0;
        case WM_DESTROY:
            dialog.compositor.ReleaseDeviceResources();
            // Also ends the modal run when the window is destroyed without an answer; the result
            // then keeps its starting value, cancelled.
            dialog.done = true;
            return 0;
        case WM_NCDESTROY:
            // Later messages find no dialog and go to the default handling, so none reaches an
            // object that may be gone.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            dialog.window = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_MOVE:
            dialog.compositor.UpdateRenderingParams(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
            return 0;
        case WM_SIZE:
            if (!dialog.resizing && dialog.compositor.deviceContext) {
                dialog.compositor.Resize(LOWORD(lParam), HIWORD(lParam));
                Repaint(dialog);
            }
            return 0;
        case WM_PAINT:
            Paint(dialog, window);
            return 0;
        case WM_CLOSE:
            CloseWithResult(dialog, kConfirmCancelled);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST: {
            const UINT hit = PopupHitTest(window, lParam, dialog.layout.caption_height, dialog.layout.close_button);
            // Dragged by its top strip, never resized.
            return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? HTCLIENT : hit;
        }
        case WM_KEYDOWN:
            return HandleKeyDown(dialog, window, wParam, lParam);
        case WM_MOUSEMOVE: {
            const uint32_t hit = HitAt(dialog, lParam);
            if (hit != dialog.visual.hovered) {
                dialog.visual.hovered = hit;
                Repaint(dialog);
            }
            // Windows drops the request once it has sent WM_MOUSELEAVE, so it is made again with
            // each move.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = window;
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_LBUTTONDOWN:
            dialog.visual.pressed = HitAt(dialog, lParam);
            // With the capture, the release arrives here even when the mouse has left the window,
            // and the pressed look can be undone.
            SetCapture(window);
            Repaint(dialog);
            return 0;
        case WM_LBUTTONUP: {
            const uint32_t hit = HitAt(dialog, lParam);
            const uint32_t pressed = dialog.visual.pressed;
            dialog.visual.pressed = 0;
            if (GetCapture() == window) ReleaseCapture();
            // A click counts only when it is released on the button it began on; dragging off a
            // button calls it off.
            if (hit != kConfirmNone && hit == pressed) {
                CloseWithButton(dialog, hit);
                if (dialog.done) return 0;
            }
            Repaint(dialog);
            return 0;
        }
        case WM_MOUSELEAVE:
            dialog.visual.hovered = 0;
            Repaint(dialog);
            return 0;
        case WM_DPICHANGED: {
            dialog.scale = static_cast<float>(HIWORD(wParam)) / 96.0f;
            dialog.compositor.OnDpiChanged(dialog.scale);
            dialog.painter.SetScale(dialog.scale);
            if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
                // Only the suggested position is used. The size depends on how the texts wrap at
                // the new scale, so Relayout sets it.
                SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            Relayout(dialog);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The dialog pointer travels through CreateWindowExW and is stored at WM_NCCREATE. Messages that
// come earlier, such as WM_GETMINMAXINFO, find none and get the default handling. The window
// handle is stored here too, because Relayout needs it during WM_CREATE, before CreateWindowExW
// has returned.
LRESULT CALLBACK ConfirmWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* dialog = static_cast<ConfirmWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
        if (dialog != nullptr) dialog->window = window;
    }
    auto* dialog = reinterpret_cast<ConfirmWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (dialog == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return HandleMessage(*dialog, window, message, wParam, lParam);
}

// The class stays registered, so later dialogs find it at the first check. Losing a race to
// another registration counts as success.
bool RegisterConfirmClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kConfirmWindowClass, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ConfirmWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kConfirmWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// The request and colours are stored before the window is created, because WM_CREATE already lays
// out and styles with them. The caller's dialog object must stay alive for the whole call, as the
// window points to it.
int32_t RunConfirmWindow(ConfirmWindow& dialog, HWND owner, const ConfirmDialogSpec& spec, bool dark,
                         const D2D1_COLOR_F& accent) {
    dialog.owner = owner;
    dialog.spec = PrepareConfirmSpec(spec);
    dialog.dark = dark;
    dialog.accent = accent;
    dialog.result = kConfirmCancelled;
    dialog.done = false;
    dialog.visual = ConfirmInitialVisual(dialog.spec);
    dialog.scale = static_cast<float>(GetWindowDpi(owner != nullptr ? owner : GetDesktopWindow())) / 96.0f;

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterConfirmClass(instance)) return kConfirmCancelled;
    // A provisional size; Relayout replaces it during WM_CREATE. At scale 1.5 it is 630 by 300.
    const int width = static_cast<int>(std::ceil(420 * dialog.scale));
    const int height = static_cast<int>(std::ceil(200 * dialog.scale));
    const HWND window = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kConfirmWindowClass, dialog.spec.title.c_str(),
                                        WS_POPUP | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT, width,
                                        height, owner, nullptr, instance, &dialog);
    if (window == nullptr) {
        dialog.window = nullptr;
        return kConfirmCancelled;
    }
    RunModalPopup(dialog.window, owner, dialog.done);
    return dialog.result;
}

int32_t ShowConfirmDialog(HWND owner, const ConfirmDialogSpec& spec, bool dark, const D2D1_COLOR_F& accent) {
    ConfirmWindow dialog;
    return RunConfirmWindow(dialog, owner, spec, dark, accent);
}

// Cancel and the alternate answer both come back as false, so a request with an alternate label
// needs ShowConfirmDialog to tell them apart.
bool Confirm(HWND owner, const ConfirmDialogSpec& spec, bool dark, const D2D1_COLOR_F& accent) {
    return ShowConfirmDialog(owner, spec, dark, accent) == kConfirmAnsweredPrimary;
}

}  // namespace quorl::ui
