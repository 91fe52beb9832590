#pragma once

// Which control of the details pane at the right edge of a main window lies under a point.

#include "ui/view_model/hit_result.h"

namespace quorl::ui {

class MainRenderer;
struct WindowViewModel;

// The window hit test's answer over the details pane while it is shown: DetailsSplitter within 4 DIP
// of its left edge, the pane's controls inside it, and None on the rest of the pane. False when the
// point is neither on its edge nor inside it, so that the panes are tested next.
bool HitTestDetailsPane(MainRenderer& renderer, const WindowViewModel& vm, float width, float height, float x,
                        float y, HitResult& out);

// True when the point lies within 4 DIP of the shown details pane's left edge, inside its height.
bool OnDetailsPaneEdge(const MainRenderer& renderer, float width, float height, float x, float y);

}  // namespace quorl::ui
