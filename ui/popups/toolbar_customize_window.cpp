// The toolbar customise window: its class, messages, keys, activation of its elements and its modal
// run.

#include <windowsx.h>

#include <cmath>
#include <cwctype>

#include "ui/graphics/window_dpi.h"
#include "ui/popups/modal_popup.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/popups/toolbar_customize.h"

namespace quorl::ui {

namespace {

// Only marks the window as dirty; the drawing happens at the next WM_PAINT.
void Repaint(const ToolbarCustomizeWindow& w) {
    if (w.window != nullptr) InvalidateRect(w.window, nullptr, FALSE);
}

// Ends the modal run with the given result. Both fields are set before the window is destroyed,
// because DestroyWindow runs the WM_DESTROY and WM_NCDESTROY handlers before it returns. The
// latter clears w.window, hence the local copy of the handle.
void CloseWith(ToolbarCustomizeWindow& w, bool result) {
    w.result = result;
    w.done = true;
    if (w.window != nullptr && IsWindow(w.window)) {
        const HWND window = w.window;
        DismissModalPopup(window, w.owner);
        DestroyWindow(window);
    }
}

size_t CheckedApps(const ToolbarCustomizeSpec& spec) {
    size_t n = 0;
    for (const ToolbarCustomizeRow& row : spec.app_rows) n += row.checked ? 1 : 0;
    return n;
}

// Compares one UTF-16 unit at a time and normalises nothing but case: C:\A.exe equals c:\a.EXE,
// but not C:/A.exe.
bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

// The old format is released before the new one is created, so a failure leaves out null. Layout
// and drawing then treat text in that format as absent.
bool MakeFormat(IDWriteFactory* factory, uint32_t role, uint32_t weight, float size,
                Microsoft::WRL::ComPtr<IDWriteTextFormat>& out) {
    FontSpec spec;
    spec.role = role;
    spec.weight = weight;
    spec.size = size;
    if (FAILED(CreateTextFormat(factory, spec, out.ReleaseAndGetAddressOf())) || !out) return false;
    out->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    out->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    out->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    return true;
}

// Rebuilds the formats, the layout, the window size and the compositor size, in that order, since
// each step needs the one before. Call it after the scale or the number of rows changes, once the
// painter is set up.
void Relayout(ToolbarCustomizeWindow& w) {
    if (w.window == nullptr || !w.compositor.dwriteFactory) return;
    IDWriteFactory* factory = w.compositor.dwriteFactory.Get();
    MakeFormat(factory, kDisplay, 600, 18 * w.scale, w.title_format);
    MakeFormat(factory, kUiText, 400, 12.5f * w.scale, w.body_format);
    float max_height = 0;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(w.owner != nullptr ? w.owner : w.window, MONITOR_DEFAULTTONEAREST),
                        &monitor)) {
        // Leaves 48 scaled units of the work area free: a height of 1040 at scale 1.5 gives 968.
        // If the monitor query fails, the value stays 0, which the layout reads as no limit.
        max_height = static_cast<float>(monitor.rcWork.bottom - monitor.rcWork.top) - 48 * w.scale;
    }
    w.layout = LayoutToolbarCustomize(w.spec, w.painter, factory, w.title_format.Get(), w.body_format.Get(), w.scale,
                                      max_height, false);
    const int width = static_cast<int>(std::ceil(w.layout.width));
    const int height = static_cast<int>(std::ceil(w.layout.height));
    // SetWindowPos sends WM_SIZE before it returns. The flag makes that handler skip its own
    // resize, so the compositor is resized just once, below.
    w.resizing = true;
    SetWindowPos(w.window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    w.resizing = false;
    w.compositor.Resize(width, height);
}

// Has to run before Relayout in WM_CREATE, because the layout measures with the painter, and runs
// again after a lost device is recovered.
void SetUpDrawing(ToolbarCustomizeWindow& w) {
    w.compositor.OnDpiChanged(w.scale);
    w.painter.Attach(&w.compositor);
    w.painter.SetScale(w.scale);
}

// Asks the spec's callback for an application. A false return or an empty path leaves the list as
// it was.
void AddApplication(ToolbarCustomizeWindow& w) {
    if (!w.spec.add) return;
    ToolbarCustomizeRow row;
    const HWND window = w.window;
    // The window may be destroyed while the callback runs, so the handle is copied beforehand and
    // tested before anything is changed.
    if (!w.spec.add(window, row) || row.path.empty() || window == nullptr || !IsWindow(window)) return;
    const size_t checked = CheckedApps(w.spec);
    // A path that is already listed gets no second row. Its existing row is ticked if the limit
    // allows; the number of rows stays the same, so a repaint is enough.
    for (ToolbarCustomizeRow& existing : w.spec.app_rows) {
        if (!SamePathIgnoringCase(existing.path, row.path)) continue;
        if (!existing.checked && checked < w.spec.app_limit) existing.checked = true;
        Repaint(w);
        return;
    }
    // Overrides whatever the callback put in checked. With a limit of 5 and 5 rows ticked, the new
    // row is still added, but unticked.
    row.checked = checked < w.spec.app_limit;
    w.spec.app_rows.push_back(std::move(row));
    Relayout(w);
    Repaint(w);
}

// Mouse and keyboard both end up here. Single elements are handled before the ranges, so their ids
// can't be taken for row indexes. The ranges are tested from the highest base down, which requires
// the app base to be the largest and the first base the smallest.
void Activate(ToolbarCustomizeWindow& w, int element) {
    if (element == kCustomizePrimary) {
        CloseWith(w, true);
        return;
    }
    if (element == kCustomizeSecondary || element == kCustomizeClose) {
        CloseWith(w, false);
        return;
    }
    if (element == kCustomizeAddRow) {
        AddApplication(w);
        return;
    }
    if (element >= kCustomizeAppBase) {
        const size_t i = static_cast<size_t>(element - kCustomizeAppBase);
        if (i >= w.spec.app_rows.size()) return;
        ToolbarCustomizeRow& row = w.spec.app_rows[i];
        // The limit blocks ticking only, so a ticked row can always be unticked to make room.
        if (!row.checked && CheckedApps(w.spec) >= w.spec.app_limit) {
            MessageBeep(MB_OK);
            return;
        }
        row.checked = !row.checked;
    } else if (element >= kCustomizeSecondBase) {
        const size_t i = static_cast<size_t>(element - kCustomizeSecondBase);
        if (i >= w.spec.second_rows.size() || w.spec.second_rows[i].locked) return;
        w.spec.second_rows[i].checked = !w.spec.second_rows[i].checked;
    } else if (element >= kCustomizeFirstBase) {
        const size_t i = static_cast<size_t>(element - kCustomizeFirstBase);
        if (i >= w.spec.first_rows.size()) return;
        // Keeps exactly one row of the section checked; choosing the checked row again doesn't
        // clear it.
        for (size_t j = 0; j < w.spec.first_rows.size(); ++j) w.spec.first_rows[j].checked = j == i;
    } else {
        return;
    }
    Repaint(w);
}

// The order is built afresh each time because rows may have been added. A focus that isn't in the
// list counts as position 0.
void MoveFocus(ToolbarCustomizeWindow& w, int delta) {
    const std::vector<int> order = ToolbarCustomizeFocusOrder(w.spec);
    const int count = static_cast<int>(order.size());
    int position = 0;
    for (int i = 0; i < count; ++i) {
        if (order[static_cast<size_t>(i)] == w.focus) position = i;
    }
    // Adding count keeps the left side of the modulo from going negative: with 7 elements,
    // stepping back from 0 gives (0 + 7 - 1) % 7 = 6, the last one.
    w.focus = order[static_cast<size_t>((position + count + delta) % count)];
    w.focus_visible = true;
    Repaint(w);
}

void Paint(ToolbarCustomizeWindow& w, HWND window) {
    PAINTSTRUCT paint{};
    // BeginPaint validates the window, without which WM_PAINT would keep coming. Every way out of
    // this function must call EndPaint.
    BeginPaint(window, &paint);
    if (w.compositor.deviceLost) {
        // If recovery fails, this frame stays undrawn and the next WM_PAINT tries again.
        if (!w.compositor.RecoverDevice()) {
            EndPaint(window, &paint);
            return;
        }
        // The cached icon bitmaps belong to the lost device and must go before anything is drawn
        // with the new one.
        w.icons.Clear();
        SetUpDrawing(w);
    }
    if (w.compositor.deviceContext) {
        const bool high_contrast = IsHighContrast();
        // The theme is built for every paint, so a change of the high contrast setting shows at
        // the next repaint.
        const Theme theme = high_contrast ? BuildHighContrastTheme() : BuildTheme(w.dark, w.accent);
        w.compositor.BeginPopupDraw(w.painter, theme, w.dark, high_contrast, w.backdrop, w.scale);
        DrawToolbarCustomize(w.painter, theme, w.spec, w.layout, w.title_format.Get(), w.body_format.Get(), w.hover,
                             w.pressed, w.focus, w.focus_visible, high_contrast, w.icons);
        w.compositor.EndPopupDraw();
    }
    EndPaint(window, &paint);
}

// The macros keep the sign. While the mouse is captured, a point left of the window is therefore a
// small negative number, not one near 65535.
int HitAt(const ToolbarCustomizeWindow& w, LPARAM lParam) {
    return ToolbarCustomizeHitTest(w.spec, w.layout, static_cast<float>(GET_X_LPARAM(lParam)),
                                   static_cast<float>(GET_Y_LPARAM(lParam)));
}

LRESULT HandleKeyDown(ToolbarCustomizeWindow& w, HWND window, WPARAM key, LPARAM lParam) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (key) {
        case VK_TAB:
            MoveFocus(w, shift ? -1 : 1);
            return 0;
        case VK_LEFT:
        case VK_UP:
            MoveFocus(w, -1);
            return 0;
        case VK_RIGHT:
        case VK_DOWN:
            MoveFocus(w, 1);
            return 0;
        case VK_RETURN:
            // Enter confirms the dialog from any element but the secondary button; it doesn't
            // toggle a focused row, which is what Space does.
            Activate(w, w.focus == kCustomizeSecondary ? kCustomizeSecondary : kCustomizePrimary);
            return 0;
        case VK_SPACE:
            Activate(w, w.focus);
            return 0;
        case VK_ESCAPE:
            CloseWith(w, false);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, WM_KEYDOWN, key, lParam);
}

LRESULT HandleMessage(ToolbarCustomizeWindow& w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Replaces the estimate made from the owner's DPI, as the window may have been created
            // on another monitor.
            w.scale = static_cast<float>(GetWindowDpi(window)) / 96.0f;
            w.backdrop = ApplyPopupWindowStyle(window, w.dark);
            // Returning -1 destroys the window and makes CreateWindowExW return null, which
            // RunToolbarCustomize reports as false.
            if (!w.compositor.Init(window)) return -1;
            SetUpDrawing(w);
            Relayout(w);
            return 0;
        // Leaving the proposed rectangle unchanged makes the client area cover the whole window,
        // so WS_THICKFRAME shows no frame and layout coordinates start at the window's corner.
        case WM_NCCALCSIZE:
            return 0;
        // Claims the background is erased, which avoids a flash before Paint draws the frame.
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST: {
            const UINT hit = PopupHitTest(window, lParam, w.layout.caption_height, w.layout.close_button);
            // Moved by its top band, never resized.
            return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? HTCLIENT : hit;
        }
        case WM_MOVE:
            w.compositor.UpdateRenderingParams(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
            return 0;
        case WM_SIZE:
            if (!w.resizing && w.compositor.deviceContext) {
                w.compositor.Resize(LOWORD(lParam), HIWORD(lParam));
                Repaint(w);
            }
            return 0;
        case WM_DPICHANGED: {
            // The new DPI is in the high word: 144 gives a scale of 1.5. Painter and compositor
            // must have it before Relayout measures anything.
            w.scale = static_cast<float>(HIWORD(wParam)) / 96.0f;
            w.compositor.OnDpiChanged(w.scale);
            w.painter.SetScale(w.scale);
            if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
                // Only the suggested position is used, because Relayout works out the size from
                // the newly measured texts.
                SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
            }
            Relayout(w);
            return 0;
        }
        case WM_PAINT:
            Paint(w, window);
            return 0;
        case WM_CLOSE:
            CloseWith(w, false);
            return 0;
        case WM_DESTROY:
            w.compositor.ReleaseDeviceResources();
            w.icons.Clear();
            // Also ends the modal run when the window is destroyed by something other than
            // CloseWith; result then keeps its initial false.
            w.done = true;
            return 0;
        case WM_NCDESTROY:
            // This is the window's last message. Clearing both links keeps the window procedure
            // from reaching the state, and Repaint and Relayout from using a dead handle.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            w.window = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_MOUSEMOVE: {
            const int hit = HitAt(w, lParam);
            if (hit != w.hover) {
                w.hover = hit;
                Repaint(w);
            }
            // A leave request is used up once WM_MOUSELEAVE has been sent, so each move asks
            // again.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = window;
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_MOUSELEAVE:
            w.hover = kCustomizeNone;
            Repaint(w);
            return 0;
        case WM_LBUTTONDOWN:
            w.pressed = HitAt(w, lParam);
            // With the capture, the button's release arrives even outside the window, so pressed
            // gets cleared.
            SetCapture(window);
            Repaint(w);
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() == window) ReleaseCapture();
            const int hit = HitAt(w, lParam);
            // The pressed element is saved and cleared before Activate, which may run the add
            // callback or destroy the window. A click counts only if press and release hit the
            // same element, so dragging away cancels it.
            const int pressed = w.pressed;
            w.pressed = kCustomizeNone;
            if (hit != kCustomizeNone && hit == pressed) {
                if (hit != kCustomizePrimary && hit != kCustomizeSecondary && hit != kCustomizeClose) w.focus = hit;
                Activate(w, hit);
                // The window is already destroyed here, so there is nothing left to repaint.
                if (w.done) return 0;
            }
            Repaint(w);
            return 0;
        }
        case WM_KEYDOWN:
            return HandleKeyDown(w, window, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Ties the window to its state: WM_NCCREATE carries the pointer given to CreateWindowExW, and
// later messages read it back from the user data. Messages before that or after WM_NCDESTROY find
// null and get default handling. state->window is set here because WM_CREATE needs it before
// CreateWindowExW returns.
LRESULT CALLBACK CustomizeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* state = static_cast<ToolbarCustomizeWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        if (state != nullptr) state->window = window;
    }
    auto* state = reinterpret_cast<ToolbarCustomizeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return HandleMessage(*state, window, message, wParam, lParam);
}

// Can be called before every run: a class that is already registered counts as success, even if it
// appears between the query and the registration.
bool RegisterCustomizeClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kToolbarCustomizeClass, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = CustomizeWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kToolbarCustomizeClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// Works on a copy of the spec and writes it back only when the result is true, so cancelling or
// failing leaves the caller's spec untouched. The window holds a plain pointer to state, which
// must therefore stay alive and in place until this returns.
bool RunToolbarCustomize(ToolbarCustomizeWindow& state, HWND owner, ToolbarCustomizeSpec& spec, bool dark,
                         const D2D1_COLOR_F& accent) {
    state.owner = owner;
    state.spec = spec;
    state.dark = dark;
    state.accent = accent;
    state.result = false;
    state.done = false;
    state.scale = static_cast<float>(GetWindowDpi(owner != nullptr ? owner : GetDesktopWindow())) / 96.0f;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterCustomizeClass(instance)) return false;
    // A provisional size; Relayout sets the real one during WM_CREATE.
    const int width = static_cast<int>(std::ceil(460 * state.scale));
    const int height = static_cast<int>(std::ceil(520 * state.scale));
    const HWND window = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kToolbarCustomizeClass, state.spec.title.c_str(),
                                        WS_POPUP | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT, width,
                                        height, owner, nullptr, instance, &state);
    if (window == nullptr) {
        state.window = nullptr;
        return false;
    }
    RunModalPopup(state.window, owner, state.done);
    if (state.result) spec = state.spec;
    return state.result;
}

namespace {

// The static inside the function is constructed at first use, so it doesn't depend on the order in
// which globals are initialised.
ToolbarCustomizeHook& CustomizeHook() {
    static ToolbarCustomizeHook hook;
    return hook;
}

}  // namespace

// Passing an empty hook brings the real window back.
void SetToolbarCustomizeHookForTesting(ToolbarCustomizeHook hook) { CustomizeHook() = std::move(hook); }

bool ShowToolbarCustomize(HWND owner, ToolbarCustomizeSpec& spec, bool dark, const D2D1_COLOR_F& accent) {
    if (CustomizeHook()) {
        // The window's own contract: the spec changes only on the primary button.
        ToolbarCustomizeSpec copy = spec;
        // When the hook returns false, its edits are discarded with the copy.
        if (!CustomizeHook()(copy)) return false;
        spec = std::move(copy);
        return true;
    }
    ToolbarCustomizeWindow state;
    return RunToolbarCustomize(state, owner, spec, dark, accent);
}

}  // namespace quorl::ui
