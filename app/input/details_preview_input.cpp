#include "app/input/details_preview_input.h"

namespace quorl {

// The details pane's preview neither zooms nor plays media yet, so a double click on it changes
// nothing.
void HandleDetailsPreviewDoubleClick(ui::MainRenderer&, int, int) {}

}  // namespace quorl
