#include "ui/view_model/status_chip.h"

#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {

// The chip's clock and bar take 23 DIP before the text and 11 after it, its flag's dash 14 more: the
// width the row's hit test gives the chip.
float MeasureStatusChip(const PathChip& chip, float scale, Compositor* compositor) {
    return PathChipWidth(chip, scale, compositor);
}

}  // namespace quorl::ui
