#include "app/panes/window_ops/tab_drag.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/window/app_state.h"
#include "app/panes/window_ops/drag_hint.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/panes/window_ops/tab_moves.h"

namespace quorl {

namespace {

// SC_MOVE with the caption as the grabbed part.
constexpr WPARAM kMoveByCaption = SC_MOVE | HTCAPTION;

// The primary button is the right one while the buttons are swapped; the asynchronous state is that
// of the physical buttons.
bool PrimaryButtonDown() {
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(button) & 0x8000) != 0;
}

bool HoldsOneTab(const AppState& state) { return state.tabs.tabs.size() == 1 && state.tabs.tabs[0] != nullptr; }

// Paints the window now, while the move loop would keep its paint behind every pointer move.
void PaintNow(HWND window) {
    if (window != nullptr && IsWindow(window)) UpdateWindow(window);
}

// The drop of a one-tab window into the target; true when its tab went there.
bool DropInto(AppState& dragged, AppState& target, const TabDropTarget& drop) {
    if (drop.kind == kDropIntoStrip || drop.kind == kDropAsNewTab) {
        return MoveTabToWindow(dragged, 0, target, drop.index, true);
    }
    return DropTabPanesInto(dragged, 0, target, drop.plan, true);
}

// After Esc: the torn tab goes back into its source, a torn pane first into the tab and place it
// came from; true when it went back.
bool PutBack(AppState& dragged, AppState& home, HWND source, uint64_t index, const TornPaneOrigin& origin) {
    if (origin.window == source && ReinsertTornPane(dragged, 0, home, origin.layout_tab, origin.slot, true)) {
        return true;
    }
    return MoveTabToWindow(dragged, 0, home, index, true);
}

}  // namespace

void RunTabDrag(AppState& state, HWND source, uint64_t index) {
    TabDragState& drag = ProcessTabDrag();
    const HWND torn = std::exchange(drag.torn_window, nullptr);
    const POINT grab = std::exchange(drag.grab_offset, POINT{});
    const TornPaneOrigin origin = std::exchange(drag.pane_origin, TornPaneOrigin{});
    const HWND window = state.hwnd;
    // A release before the drag could start leaves a torn tab in its new window.
    if (window == nullptr || !PrimaryButtonDown() || drag.keyboard_hook) return;

    POINT pointer{};
    GetCursorPos(&pointer);
    if (torn == window && !IsZoomed(window)) {
        SetWindowPos(window, nullptr, pointer.x - grab.x, pointer.y - grab.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    drag.escape_pressed = false;
    InstallEscapeHook();
    drag.dragged_window = window;
    drag.dragged_state = &state;
    drag.source_window = source;
    drag.drop_target = TabDropTarget{};

    UpdateDrag(state, pointer);
    PaintNow(drag.drop_target.window);
    PaintNow(drag.hint_window);

    GetCursorPos(&pointer);
    RunWindowMoveLoop(window, source != nullptr, pointer);

    RemoveEscapeHook();
    // The rest is forgotten also when the window went meanwhile (its timer went with it).
    CancelDwell();
    drag.dragged_window = nullptr;
    drag.dragged_state = nullptr;
    drag.source_window = nullptr;
    const TabDropTarget target = drag.drop_target;
    SetDropTarget(TabDropTarget{});
    ClearDragHint();
    // A window destroyed during the loop leaves its state to be reaped: nothing more of it is read.
    if (!IsWindow(window) || state.hwnd != window) return;

    const bool one_tab = HoldsOneTab(state);
    AppState* const receiver = target.window != nullptr && target.window != window
                                   ? FindWindowState(state, target.window)
                                   : nullptr;
    const bool drop = !drag.escape_pressed && receiver != nullptr && receiver != &state && one_tab;
    const bool put_back = drag.escape_pressed && source != nullptr && one_tab;
    // The window leaves the screen before its tab does, so that it is never seen empty.
    if (drop || put_back) ShowWindow(window, SW_HIDE);
    SetWindowAlpha(window, 255);

    if (drop) {
        if (DropInto(state, *receiver, target)) {
            DestroyWindow(window);
            SetForegroundWindow(target.window);
            return;
        }
        ShowWindow(window, SW_SHOW);
        return;
    }
    if (put_back) {
        // A window that is not registered knows only itself, which takes nothing back.
        AppState* const home = FindWindowState(state, source);
        if (home != nullptr && home != &state && PutBack(state, *home, source, index, origin)) {
            DestroyWindow(window);
            SetForegroundWindow(source);
            return;
        }
        ShowWindow(window, SW_SHOW);
    }
}

void UpdateDrag(AppState& state) {
    POINT pointer{};
    GetCursorPos(&pointer);
    UpdateDrag(state, pointer);
}

void UpdateDrag(AppState& state, POINT pointer) {
    TabDragState& drag = ProcessTabDrag();
    if (state.hwnd == nullptr || state.hwnd != drag.dragged_window) return;
    const DragRepaints repaints;
    const size_t tabs = LayoutTabCount(state);
    const bool one_tab = !drag.window_move_active && tabs == 1;
    const TabDropTarget target = tabs == 0 ? TabDropTarget{} : FindDropTarget(state, pointer, one_tab);
    SetDropTarget(target);
    if (one_tab) {
        ShowDragHint(state, target, pointer);
        // Over the program's windows the hint card stands for the dragged tab.
        SetWindowAlpha(state.hwnd, target.hover_window != nullptr ? 0 : 255);
    } else {
        SetWindowAlpha(state.hwnd, target.window != nullptr ? kMovedWindowAlpha : 255);
    }
}

void SetWindowAlpha(HWND window, BYTE alpha) {
    if (window == nullptr) return;
    // The alpha this function gave a window last. Every move of a drag asks for the same alpha
    // again, and reading it back from the system costs more than the rest of the move; a window
    // that lost its layered style since is asked again.
    static HWND last_window = nullptr;
    static BYTE last_alpha = 255;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const bool layered = (style & WS_EX_LAYERED) != 0;
    if (alpha == 255) {
        if (layered) SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        if (window == last_window) last_window = nullptr;
        return;
    }
    if (layered) {
        if (window == last_window && last_alpha == alpha) return;
        BYTE current = 0;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(window, nullptr, &current, &flags) && (flags & LWA_ALPHA) != 0 &&
            current == alpha) {
            last_window = window;
            last_alpha = alpha;
            return;
        }
    } else {
        SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    }
    if (SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA)) {
        last_window = window;
        last_alpha = alpha;
    } else if (window == last_window) {
        last_window = nullptr;
    }
}

LRESULT CALLBACK EscapeHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == VK_ESCAPE && (static_cast<uint64_t>(lParam) & 0x80000000u) == 0) {
        ProcessTabDrag().escape_pressed = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void InstallEscapeHook() {
    TabDragState& drag = ProcessTabDrag();
    if (drag.keyboard_hook) return;
    drag.keyboard_hook.Reset(SetWindowsHookExW(WH_KEYBOARD, EscapeHookProc, nullptr, GetCurrentThreadId()));
}

void RemoveEscapeHook() { ProcessTabDrag().keyboard_hook.Reset(); }

void RunWindowMoveLoop(HWND window, bool torn_from_source, POINT screen_point) {
    if (window == nullptr) return;
    const LPARAM where = MAKELPARAM(static_cast<short>(screen_point.x), static_cast<short>(screen_point.y));
    if (torn_from_source) {
        SendMessageW(window, WM_SYSCOMMAND, kMoveByCaption, where);
    } else {
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, where);
    }
}

}  // namespace quorl
