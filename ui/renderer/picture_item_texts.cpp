// The texts of the views built around the items' pictures: the names wrapped under large icons
// with a folder's size below them, and the detail lines of tiles and content view.

#include "ui/main_renderer.h"
#include "ui/renderer/body_frame.h"

namespace quorl::ui {

void MainRenderer::DrawPictureItemTexts(BodyFrame& frame, const BodyItemState& item) {
    // Not drawn yet: large icons show no name and tiles no detail line until these views get their
    // texts.
    (void)frame, (void)item;
}

}  // namespace quorl::ui
