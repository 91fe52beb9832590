#pragma once

// The details pane of a main window laid out with the renderer's metrics, so that the wheel's scroll
// limit and the window hit test find its controls where the frame places them.

#include "ui/view_model/details_pane_layout.h"

namespace quorl::ui {

class MainRenderer;
struct DetailsView;

// The details pane of a window `width` by `height` laid out as the frame draws it: the renderer's
// pane rectangle and scale, the compositor's factory and body format, the preview's height.
void LayoutWindowDetailsPane(const MainRenderer& renderer, const DetailsView& details, float width, float height,
                             DetailsPaneLayout& out);

}  // namespace quorl::ui
