#pragma once

// The view command of a pane: which of the eight views (icons of four sizes, list, details, tiles,
// content) the active pane shows. Runs on the UI thread.

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// The grouping a pane shows: its group mode in the details (5) and content (7) views, none in the
// others, which cannot draw group headings.
int32_t EffectiveGroupMode(const app::Tab& pane);

// Remembers the view (0 to 7; other values do nothing) as the one of the active pane's folder,
// saving the settings when that changed, and shows it in the pane: the folder is listed again when
// the grouping the view draws changed, the pane scrolls to its top and the window repaints (an open
// rename stays open and moves with its row). True when the pane's view changed; false without an
// active pane or when it showed the view already (then nothing repaints).
bool SetViewMode(AppState& state, int mode);

}  // namespace quorl
