#pragma once

// Tearing a tab out of the title bar: with a single tab the window itself follows the pointer, with
// several a vertical pull takes the tab into a window of its own. Not built yet: the strip's own
// drag asks first and goes on when the answer is no.

namespace quorl {

class AppState;

// True when the move at client point (x, y) of a tab press tears the tab out (the strip drag then
// does nothing). For now always false.
bool DragTabOut(AppState& state, int x, int y);

}  // namespace quorl
