#pragma once

// What the toolbar drawing decides from the view model alone.

#include <cstdint>
#include <vector>

#include "ui/pane_view.h"

namespace quorl::ui {

// The pane picture of the split-layout toggle for the tab's stored layout kind (0-4) and its laid-out
// panes: 9 one pane, 8 two side by side, 10 two stacked, 11 three, 12 four. With two panes their
// rectangles decide; with another count that the kind does not hold, the count decides.
int SplitLayoutGlyphKind(int32_t layoutKind, const std::vector<PaneSlot>& panes);

}  // namespace quorl::ui
