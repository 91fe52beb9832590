#pragma once

// The drags of a main window's own parts that follow the pointer from the press: the dividers of
// the details columns, the details pane's edge, the splitters between panes and the scrollbar
// thumbs of the active pane and of the sidebar.

#include <windows.h>

namespace quorl {

class AppState;
namespace ui {
struct HitResult;
struct WindowViewModel;
}  // namespace ui

// Starts the drag of the part under a press; true when the hit is one of these parts (the press is
// then taken even when the part has nothing to drag).
bool PressWindowPart(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit, int x,
                     int y);

// Advances the drag in progress, or ends it when the left button is found up; true when a drag of
// these parts took the move.
bool DragWindowPart(AppState& state, HWND window, int x, int y);

// The details pane's width (DIP) for its edge dragged to client x: at least 300 and at most the
// widest the window allows.
float DetailsWidthForEdge(const AppState& state, float clientWidth, int x);

}  // namespace quorl
