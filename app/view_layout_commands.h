#pragma once

// Keys that move through the column layout of a pane.

namespace quorl {

class AppState;

// Left and Right in the column layout of a real folder shown in details or content view: Right
// opens the folder of the next column, Left the parent folder. True when the key acted; false
// outside that layout, so that the key moves the caret instead.
bool HandleColumnLayoutArrow(AppState& state, bool right);

}  // namespace quorl
