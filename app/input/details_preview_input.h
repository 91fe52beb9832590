#pragma once

// Input over the preview of the details pane.

namespace quorl::ui {
class MainRenderer;
}

namespace quorl {

// A double click at client (x, y) on the details pane's preview: an image zooms or fits, a media
// view takes the point.
void HandleDetailsPreviewDoubleClick(ui::MainRenderer& renderer, int x, int y);

}  // namespace quorl
