#pragma once

// The window overview: a modal overlay over a main window that shows every window of the program
// as a card with its tabs. From it the user switches to a window or a tab, carries a tab to another
// window or to a window of its own, or merges every window into this one. This side owns the state
// and fills what the overlay shows (ui/view_model/window_overview_content.h); the renderer's view
// lays it out, hit-tests and draws it.

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/view_model/window_overview_content.h"

namespace quorl {

class AppState;

namespace app {
struct LayoutTab;
}

namespace ui {
class MainRenderer;
struct OverviewHit;
}  // namespace ui

// The overlay's texts in the UI language, with the status message (which may be empty).
std::array<std::wstring, kOverviewTextCount> WindowOverviewTexts(const std::wstring& status);

// The card of a window with these tabs: the first kOverviewListedTabs listed, the rest counted in
// the more-tabs line, and the subtitle counting them all.
WindowOverviewCard MakeWindowOverviewCard(std::wstring name, uint32_t colour, std::vector<WindowOverviewTab> tabs,
                                          bool minimized, bool current);

// The window overview of one window: its state, the messages it takes while it is open, and what
// a click or a drop on it does. The renderer's view lays the model out, hit-tests and draws it.
class WindowOverview {
public:
    explicit WindowOverview(ui::MainRenderer& renderer) : renderer_(renderer) {}

    // Hands the model to the view over a client area of the size (pixels) at the window's scale;
    // the view's scroll stays.
    void ShowContent(WindowOverviewContent content, float width, float height, float scale);
    bool IsOpen() const { return open; }
    // One wheel turn of `delta` (WM_MOUSEWHEEL units): a notch towards the user scrolls the cards
    // down by 64 DIP. True when they moved.
    bool Wheel(int32_t delta);

    // The overview's filter of the window's messages; true when it consumed the message, whose
    // answer is then in `result`.
    static bool HandleMessage(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result);
    // Opens the overview with every registered window, most recently activated first.
    static void Open(AppState& state);
    static void Close(AppState& state);
    static void Toggle(AppState& state);
    // Brings the cards in line with the open windows and hands them to the view.
    static void Rebuild(AppState& state);
    // Drops the carried tab on what the hit names; true when the overview should be rebuilt.
    static bool DropTab(AppState& state, const ui::OverviewHit& hit);
    // Switches to a card's window and, when given, to one of its tabs; the overview closes.
    static void ActivateItem(AppState& state, int32_t card, std::optional<size_t> tab);
    // Merges every other window of the overview into this one, with one undo.
    static void MergeAll(AppState& state);
    static void CancelPress(AppState& state);
    static void UpdateHover(AppState& state, POINT client);
    static void Redraw(AppState& state);
    // The registered state of a card's window; null when there is none.
    static AppState* WindowAt(const AppState& state, int32_t card);

    bool open = false;
    // The windows shown, in card order.
    std::vector<HWND> order;
    // The left button went down on a tab row (the mouse is captured) and has moved beyond the drag
    // size.
    bool pressed = false;
    bool dragging = false;
    int32_t pressedCard = -1;
    int32_t pressedRow = -1;
    // The index in the pressed card's window of the tab its row shows.
    size_t pressedTab = 0;
    POINT pressPoint{};
    // A drop creates, hides or destroys windows; the deactivation that brings does not close the
    // overview.
    bool dropInProgress = false;
    std::wstring statusText;

private:
    ui::MainRenderer& renderer_;
};

// The card of one window as the overview of `own` shows it.
WindowOverviewCard BuildWindowOverviewCard(const AppState& own, const AppState& window);

// The location of the tab's active pane as the user reads it; empty without a pane.
std::wstring TabLocationText(const app::LayoutTab& tab);

// A string-table text filled with a count.
std::wstring FormatCountText(int32_t id, size_t count);

// What a tab dragged from the source card does: 0 nothing, 1 moves to the target card's window,
// 2 (the source's only tab) takes its whole window there, 3 goes to a new window of its own, 4 (the
// only tab onto the new-window area) is refused. `target_card` is -1 for none.
int32_t OverviewDropAction(int32_t source_card, size_t source_tabs, int32_t target_card, bool on_drop_area);

// Whether the pointer went further than the drag size from the press in either direction.
bool IsBeyondDragThreshold(POINT press, POINT current, SIZE drag);

// Ctrl+Shift+O, without Alt.
bool IsWindowOverviewShortcut(UINT key);

// Opens a new window that takes tab `tab` of the source; its handle or null.
HWND TearOffTabToNewWindow(AppState& source, size_t tab);

// Drops the handles that are null or no longer registered, keeping the order of the rest, then
// appends the registered windows not yet listed in registry order.
void SyncWindowOrder(std::vector<HWND>& order);

}  // namespace quorl
