#include "ui/status_chip.h"

#include "ui/pane_view.h"

namespace quorl::ui {

// Placeholder until the status chip is measured.
float MeasureStatusChip(const PathChip& chip, float scale, Compositor* compositor) {
    (void)chip, (void)scale, (void)compositor;
    return 0.0f;
}

}  // namespace quorl::ui
