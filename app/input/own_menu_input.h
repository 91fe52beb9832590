#pragma once

// The context-menu settings page's own pointer input: the drag that reorders the own commands in
// the page's preview, and what a change of the context-menu configuration shows in the windows.

#include <windows.h>

#include "ui/view_model/hit_result.h"

namespace quorl::ui {
struct WindowViewModel;
}

namespace quorl::app {
struct MenuToggleOutcome;
}

namespace quorl {

class AppState;

// A press on an own command of the preview (the settings toggle 100000 plus its number) starts
// dragging it and takes the mouse; false for any other hit, and for a command the preview does not
// show.
bool PressOwnMenuPreviewEntry(AppState& state, HWND window, const ui::WindowViewModel& vm, const ui::HitResult& hit,
                              int x, int y);

// While a command is dragged, the pointer at (x, y) moves it and the window repaints; false when no
// command is dragged.
bool MoveOwnMenuDrag(AppState& state, HWND window, int x, int y);

// The release ends the drag: a command that was moved to another place stores the new order of
// the kind edited (saved at once). False when no command was dragged.
bool ReleaseOwnMenuDrag(AppState& state, HWND window);

// A drag whose mouse was taken away ends where it started.
void AbandonOwnMenuDrag(AppState& state);

// After a change of the process's context-menu configuration: when the row buttons may have
// changed, every window takes them again and draws its rows anew.
void ShowMenuConfigChange(AppState& state, const app::MenuToggleOutcome& outcome);

}  // namespace quorl
