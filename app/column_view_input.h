#pragma once

// Input over the column view of a pane (its ancestor columns left of the list).

#include <cstdint>

#include "ui/hit_result.h"
#include "ui/window_view_model.h"

namespace quorl::app {
struct Tab;
}

namespace quorl {

class AppState;

// A wheel turn of `delta` (WHEEL_DELTA units) over the column view; true when the column view
// took it.
bool HandleColumnViewWheel(AppState& state, const ui::WindowViewModel& view, const ui::HitResult& hit, int delta);

// Ends a divider drag of the column view and gives column `column` of `pane`'s column view its
// automatic width again; repaints.
void ResetColumnViewColumn(AppState& state, app::Tab& pane, int32_t column);

}  // namespace quorl
