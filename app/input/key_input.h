#pragma once

// The key handler of a main window: caret and selection moves in the active pane, scrolling, the
// window's chords and the command keys. One ordered rule list decides; a handled key ends with a
// scroll clamp and a repaint, any other goes to the default window procedure.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::app {
struct WindowTabs;
}

namespace quorl {

class AppState;

// A window-level chord: `kind` 0 means the key is none. `index` is the digit's place (0 for the
// key 1) and `flag` is 1 when Shift turns a delete permanent.
struct KeyChord {
    int32_t kind = 0;
    int32_t index = 0;
    uint8_t flag = 0;
};

KeyChord ClassifyKeyChord(UINT key, bool ctrl, bool shift, bool alt);

// The rule of the key table that a key which is no window-level chord reaches: 1 to 33, or 34 when
// no rule takes it. Without `ctrlAltRules` (Ctrl and Alt are held only to type a character) no rule
// that needs Ctrl takes the key while Alt is held too, so that the character goes through.
int32_t KeyRuleRow(UINT key, bool ctrl, bool shift, bool alt, bool ctrlAltRules = true);

// The layout tabs that the tab strip shows, in strip order: no empty entries and no tabs of a
// collapsed tab group.
std::vector<size_t> VisibleTabIndices(const app::WindowTabs& tabs);

// The next (or previous) visible layout tab after the active one, wrapping at both ends.
struct VisibleTabChoice {
    size_t index = 0;
    bool found = false;
};
VisibleTabChoice NextVisibleTab(const app::WindowTabs& tabs, bool backwards);

// WM_KEYDOWN, and of WM_SYSKEYDOWN the keys the window procedure hands over. `state` may be null.
LRESULT HandleKeyDown(AppState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the context menu of the selection, or of the folder background when nothing is selected,
// beside the caret row or at the top left of the active list.
void ShowContextMenuFromKeyboard(AppState& state);

// WM_APPCOMMAND: the browser back and forward keys; true when handled.
bool HandleAppCommand(AppState& state, LPARAM lParam);

}  // namespace quorl
