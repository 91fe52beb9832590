#pragma once

// Switching between the program's windows from the keyboard: while Ctrl is held, the key left of 1
// steps a selection through the windows, shown in an overlay over the window.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

namespace ui {
class MainRenderer;
}

class AppState;

// One window of the switcher.
struct WindowSwitcherEntry {
    std::wstring window_name;
    // 0x00RRGGBB.
    uint32_t window_color = 0;
    // The window's active location.
    std::wstring path;
    std::wstring subtitle;
    std::vector<std::wstring> tab_titles;
    // Of the window's active tab among `tab_titles`; -1 none.
    int32_t active_tab = -1;
};

struct WindowSwitcherContent {
    // In switching order.
    std::vector<WindowSwitcherEntry> entries;
    int32_t selected = 0;
    std::wstring hint;
};

// The key left of 1 (scan code 0x29, not extended) with Ctrl held and Alt not held steps to the
// next window, with Shift to the previous one. True when it took the key.
bool HandleWindowSwitchKey(AppState& state, LPARAM lParam);

// The switcher's hint line with the name of the key that steps it.
std::wstring WindowSwitcherHint(std::wstring_view keyName);

// The owner of one window's switcher overlay: it hands the entries and the selection to the
// renderer's view and asks it what lies under the mouse.
class WindowSwitcher {
public:
    explicit WindowSwitcher(ui::MainRenderer& renderer) : renderer_(renderer) {}

    // Shows the entries over a client area of the size (pixels) at the window's scale; again
    // whenever the selection moves.
    void Show(WindowSwitcherContent content, float width, float height, float scale);
    // The switcher ended: the overlay is no longer drawn.
    void End();
    bool IsOpen() const;
    // The entry under the point, -1 for none.
    int32_t EntryAt(float x, float y) const;
    bool PanelContains(float x, float y) const;

private:
    ui::MainRenderer& renderer_;
};

}  // namespace quorl
