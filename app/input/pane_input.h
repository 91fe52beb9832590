#pragma once

// The mouse buttons over a main window's panes: the start of a left-button press, the selection
// rules of a click on a row, the slow click that renames, the press on empty space that becomes a
// marquee, the order in which a release ends what is in progress, the double click and the loss of
// capture. Each handler returns what the window procedure returns for the message.

#include <windows.h>

#include <d2d1.h>

#include <cstdint>

#include "ui/view_model/hit_result.h"

namespace quorl::app {
struct Tab;
}

namespace quorl::ui {
class MainRenderer;
struct PaneView;
struct WindowViewModel;
}

namespace quorl {

class AppState;

LRESULT HandleLButtonDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleLButtonUp(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleLButtonDoubleClick(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleRButtonDown(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleRButtonUp(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A middle release closes the tab under the pointer, or else opens the folder under it in a tab.
LRESULT HandleMButtonUp(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleMouseMove(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HandleCaptureChanged(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Clears the slow-click rename state that a press arms.
void ClearPressState(AppState& state);

// Forgets the last click on empty space, so that the next click there starts a double click on
// empty space instead of completing one.
void ClearEmptySpaceDoubleClick(AppState& state);

// True when the client point lies in the active pane's list rectangle (left and top edges in,
// right and bottom out).
bool PointInActiveList(const AppState& state, int x, int y);

// True when the hit is a row and the point lies on the row's name text.
bool HitsRowName(AppState& state, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x, int y);

// Gives the two details columns beside divider `divider` of `pane` their automatic widths again; a
// divider outside the columns does nothing. `body` is the pane's body rectangle.
void ResetColumnPairAt(app::Tab& pane, const ui::PaneView& view, const ui::MainRenderer& renderer,
                       const D2D1_RECT_F& body, int32_t divider);

// Stores the column widths that placing divider `divider` at client x gives.
void SetColumnWidthAt(app::Tab& pane, const ui::PaneView& view, const ui::MainRenderer& renderer,
                      const D2D1_RECT_F& body, int32_t divider, float x);

}  // namespace quorl
