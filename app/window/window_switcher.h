#pragma once

// Switching between the program's windows from the keyboard: while Ctrl is held, the key left of 1
// steps a selection through the windows, shown in an overlay over the window.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view_model/window_switcher_content.h"

namespace quorl {

namespace ui {
class MainRenderer;
}

class AppState;

// The switch key: scan code 0x29 (left of 1 on common layouts), not an extended key.
bool IsWindowSwitchKey(LPARAM lParam);

// The handles of all registered windows in registry order, most recently activated first.
std::vector<HWND> CollectRegisteredWindows();

// The switcher's entry for one window.
WindowSwitcherEntry BuildWindowSwitcherItem(const AppState& window);

// The name of the switch key in the current layout: its character, else its key name, else "`".
std::wstring WindowSwitchKeyName();

// The switcher's hint line with the name of the key that steps it.
std::wstring WindowSwitcherHint(std::wstring_view keyName);

// While a switcher runs, takes the Esc key away from every program while the switcher's window is
// in front and hands it to that window as a posted WM_KEYDOWN.
LRESULT CALLBACK SwitcherKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);

// The process's one low-level keyboard hook and the window whose switcher owns it; null when none.
HHOOK SwitcherHookHandle();
HWND SwitcherHookOwner();

// The window switcher of one window: the windows in switching order with the selection, the keys
// and messages that step, confirm and cancel it, and the overlay it hands to the renderer's view.
class WindowSwitcher {
public:
    explicit WindowSwitcher(ui::MainRenderer& renderer) : renderer_(renderer) {}

    // The switch key with Ctrl held and Alt not: starts the switcher or steps it, backwards with
    // Shift. True when it took the key.
    static bool OnKeyDown(AppState& state, LPARAM lParam);
    // The switcher's filter of the window's messages while it runs (and of the hook's Esc); true
    // when the message was consumed.
    static bool HandleMessage(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Steps by `direction` and shows the overlay; nothing when inactive.
    static void StepAndShow(AppState& state, int32_t direction);
    // Brings the order in line with the open windows, installs the hook and shows the overlay, or
    // ends the switcher when fewer than two windows are left.
    static void Show(AppState& state);
    // Ends the switcher and brings up the selected window unless it is the current one.
    static void Confirm(AppState& state);
    // Ends the switcher without switching.
    static void Cancel(AppState& state);

    // Starts over `windows` (inactive, at least two) or steps the selection with wrapping (active);
    // false when it could not.
    bool Step(const std::vector<HWND>& windows, int32_t direction);
    // Keeps the windows still registered; the selection follows its window or the next kept one.
    void Sync(const std::vector<HWND>& registered);
    void Select(int32_t index);
    void Reset();
    // The selected window unless it is the current one (index 0); the switcher is reset.
    HWND TakeSelection();
    bool IsActive() const { return selected >= 0; }

    // Hands the entries to the view over a client area of the size (pixels) at the window's scale.
    void ShowContent(WindowSwitcherContent content, float width, float height, float scale);
    // The overlay is no longer drawn.
    void HideContent();
    bool IsOpen() const;
    // The entry under the point, -1 for none.
    int32_t EntryAt(float x, float y) const;
    bool PanelContains(float x, float y) const;

    // The windows in switching order; index 0 is the window the switcher started in.
    std::vector<HWND> order;
    // -1 while inactive.
    int32_t selected = -1;

private:
    ui::MainRenderer& renderer_;
};

}  // namespace quorl
