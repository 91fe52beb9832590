#include "app/column_view_input.h"

namespace quorl {

// The column view does not scroll its columns by the wheel yet; the turn goes on to the panes.
bool HandleColumnViewWheel(AppState&, const ui::WindowViewModel&, const ui::HitResult&, int) { return false; }

}  // namespace quorl
