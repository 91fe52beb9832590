#include "ui/popups/modal_popup.h"

#include "common/modal_loops.h"
#include "ui/graphics/popup_window.h"

#include <dwmapi.h>

#include <vector>

namespace quorl::ui {
namespace {

// Whether `window` is the popup, one of its children, or a window whose owner chain reaches it.
bool BelongsToPopup(HWND window, HWND popup) {
    if (window == nullptr) return false;
    if (IsChild(popup, window)) return true;
    for (HWND walk = window; walk != nullptr; walk = GetWindow(walk, GW_OWNER)) {
        if (walk == popup) return true;
    }
    return false;
}

struct OwnedCollection {
    HWND popup = nullptr;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectOwned(HWND window, LPARAM context) {
    auto* collection = reinterpret_cast<OwnedCollection*>(context);
    if (window != collection->popup && BelongsToPopup(window, collection->popup)) {
        collection->windows.push_back(window);
    }
    return TRUE;
}

void HideWithoutTransition(HWND window) {
    const BOOL disabled = TRUE;
    DwmSetWindowAttribute(window, DWMWA_TRANSITIONS_FORCEDISABLED, &disabled, sizeof(disabled));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace

void DismissModalPopup(HWND popup, HWND owner) {
    if (popup == nullptr || !IsWindow(popup)) return;
    const bool heldForeground = BelongsToPopup(GetForegroundWindow(), popup);
    // The owner is enabled before anything is hidden: the system hands activation to an enabled
    // window when the active one disappears, and it must not pick another application's.
    if (owner != nullptr && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        if (heldForeground) {
            SetActiveWindow(owner);
            SetFocus(owner);
        }
    }
    OwnedCollection collection{popup, {}};
    EnumThreadWindows(GetWindowThreadProcessId(popup, nullptr), CollectOwned,
                      reinterpret_cast<LPARAM>(&collection));
    for (HWND window : collection.windows) HideWithoutTransition(window);
    HideWithoutTransition(popup);
    FlushDwmComposition();
}

void RunModalPopup(HWND& popup, HWND owner, const bool& done) {
    if (popup == nullptr) return;
    const ModalLoopScope loopScope(owner);
    RECT frame{};
    GetWindowRect(popup, &frame);
    CenterPopupWindow(popup, owner, frame.right - frame.left, frame.bottom - frame.top, true);
    if (owner != nullptr) EnableWindow(owner, FALSE);
    ShowWindow(popup, SW_SHOW);
    SetForegroundWindow(popup);

    // No window filter: every other window of the thread, other main windows included, keeps
    // painting and taking input; only the disabled owner refuses it.
    MSG message{};
    while (!done && IsWindow(popup)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        RedirectKeyToPopup(message, popup);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    if (IsWindow(popup)) {
        DismissModalPopup(popup, owner);
        DestroyWindow(popup);
    }
    popup = nullptr;
    if (owner != nullptr && IsWindow(owner)) EnableWindow(owner, TRUE);
}

}  // namespace quorl::ui
