#pragma once

// Tearing a tab out of the title bar: with a single tab the window itself follows the pointer, with
// several a vertical pull takes the tab into a window of its own; and dragging a pane off by its
// header. Not built yet: the strip's own drag and the pane header press ask first and go on when the
// answer is no.

namespace quorl {

class AppState;

namespace ui {
struct HitResult;
}

// On every left button press at client point (x, y): a press on the header of a pane of a split
// layout arms the pane's drag, with the pane and the press point; any other press disarms it.
void ArmPaneDrag(AppState& state, const ui::HitResult& hit, int x, int y);

// True when the move at client point (x, y) of a tab press tears the tab out (the strip drag then
// does nothing). For now always false.
bool DragTabOut(AppState& state, int x, int y);

// True when the move at client point (x, y) of an armed pane drag drags the pane off (the move then does nothing else). Moving panes between windows is not built yet: for
// now always false, and the press stays a click.
bool DragPaneHeader(AppState& state, int x, int y);

}  // namespace quorl
