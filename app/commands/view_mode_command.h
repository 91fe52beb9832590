#pragma once

// The view command of a pane: which of the eight views (icons of four sizes, list, details, tiles,
// content) the active pane shows. Runs on the UI thread.

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// The grouping a pane shows: its group mode in the details (5) and content (7) views, none in the
// others, which cannot draw group headings.
int32_t EffectiveGroupMode(const app::Tab& pane);

// Shows the active pane in the view (0 to 7; other values do nothing), remembers it as the view of
// the pane's folder (saving the settings when that changed) and reloads the folder when the
// grouping that the view shows changed, so that the worker pool groups the new listing.
void SetViewMode(AppState& state, int mode);

}  // namespace quorl
