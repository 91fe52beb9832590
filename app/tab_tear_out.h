#pragma once

// Tearing a tab out of the title bar: with a single tab the window itself follows the pointer, with
// several a vertical pull takes the tab into a window of its own; and dragging a pane off by its
// header. Not built yet: the strip's own drag and the pane header press ask first and go on when the
// answer is no.

namespace quorl {

class AppState;

// True when the move at client point (x, y) of a tab press tears the tab out (the strip drag then
// does nothing). For now always false.
bool DragTabOut(AppState& state, int x, int y);

// True when the move at client point (x, y) of a press on a pane header of a split layout drags the
// pane off (the move then does nothing else). Moving panes between windows is not built yet: for
// now always false, and the press stays a click.
bool DragPaneHeader(AppState& state, int x, int y);

}  // namespace quorl
