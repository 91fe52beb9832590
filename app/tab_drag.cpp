#include "app/tab_drag.h"

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/drag_hint.h"
#include "app/tab_drag_state.h"
#include "app/tab_drop_target.h"

namespace quorl {

namespace {

// SC_MOVE with the caption as the grabbed part.
constexpr WPARAM kMoveByCaption = SC_MOVE | HTCAPTION;

}  // namespace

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
