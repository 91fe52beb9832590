/*
 * Turns F6, Ctrl+W and the browser back and forward commands into pane, tab and history
 * operations, and passes other key messages on to the default window procedure.
 */
#include "app/key_input.h"

#include "app/app_state.h"
#include "app/pane_navigation.h"
#include "app/tab_commands.h"

namespace quorl {

namespace {

// The high bit means the key is down; the low bit is only the toggle state. GetKeyState goes with
// the message being handled, not with the keyboard at this instant.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

KeyChord ClassifyKeyChord(UINT, bool, bool, bool) { return KeyChord{}; }

VisibleTabChoice NextVisibleTab(const app::WindowTabs&, bool) { return VisibleTabChoice{}; }

LRESULT HandleKeyDown(AppState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (state != nullptr && message == WM_KEYDOWN) {
        if (wParam == VK_F6) {
            FocusNextPane(*state);
            return 0;
        }
        // Ctrl+Shift+W is another command; Alt does not matter.
        if (wParam == 'W' && KeyHeld(VK_CONTROL) && !KeyHeld(VK_SHIFT)) {
            CloseActiveTab(*state);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool HandleAppCommand(AppState& state, LPARAM lParam) {
    // The macro strips the device bits, so mouse and keyboard buttons reach the same cases.
    switch (GET_APPCOMMAND_LPARAM(lParam)) {
        case APPCOMMAND_BROWSER_BACKWARD:
            GoBack(state);
            return true;
        case APPCOMMAND_BROWSER_FORWARD:
            GoForward(state);
            return true;
        default:
            return false;
    }
}

}  // namespace quorl
