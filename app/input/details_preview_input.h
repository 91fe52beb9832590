#pragma once

// Input over the preview of the details pane.

#include <windows.h>

namespace quorl::ui {
class MainRenderer;
}

namespace quorl {

class AppState;

// The mouse over the preview of the details pane, before the window's own mouse handling: a press
// on the preview is held with the mouse captured until it ends as a click (let go inside the drag
// rectangle) or a pan; true when the message was taken.
bool HandleDetailsPreviewMouse(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A double click at client (x, y) on the details pane's preview: an image zooms or fits, a media
// view takes the point.
void HandleDetailsPreviewDoubleClick(ui::MainRenderer& renderer, int x, int y);

}  // namespace quorl
