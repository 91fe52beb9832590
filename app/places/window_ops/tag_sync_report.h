#pragma once

// The window's side of the tag stream sync: a drain's report put into the notice lines of the
// window's panes.

#include <cstdint>

#include "app/places/tag_sync.h"

namespace quorl {

class AppState;

// Applies the report to every pane of every layout tab of the window, with the paths in display
// form. A report whose sequence is not above the last one applied in the process (reports of two
// pools can arrive out of order) changes nothing. True when it was applied and the window wants a
// repaint.
bool ApplyTagSyncReport(AppState& state, const app::TagAdsReport& report);

}  // namespace quorl
