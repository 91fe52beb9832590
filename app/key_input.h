#pragma once

// The key handler of a main window: caret and selection moves in the active pane, scrolling, the
// window's chords and the command keys. One ordered rule list decides; a handled key ends with a
// scroll clamp and a repaint, any other goes to the default window procedure.

#include <windows.h>

#include <cstdint>

namespace quorl::app {
struct WindowTabs;
}

namespace quorl {

class AppState;

// A window-level chord: `kind` 0 means the key is none.
struct KeyChord {
    int32_t kind = 0;
    int32_t index = 0;
    uint8_t flag = 0;
};

KeyChord ClassifyKeyChord(UINT key, bool ctrl, bool shift, bool alt);

// The next (or previous) visible layout tab after the active one, wrapping at both ends.
struct VisibleTabChoice {
    size_t index = 0;
    bool found = false;
};
VisibleTabChoice NextVisibleTab(const app::WindowTabs& tabs, bool backwards);

// WM_KEYDOWN, and of WM_SYSKEYDOWN the keys the window procedure hands over. `state` may be null.
LRESULT HandleKeyDown(AppState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_APPCOMMAND: the browser back and forward keys; true when handled.
bool HandleAppCommand(AppState& state, LPARAM lParam);

}  // namespace quorl
