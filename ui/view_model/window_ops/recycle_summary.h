#pragma once

// The one-line summary of the Recycle Bin's occupancy that its pane banner and sidebar entry show.

#include <string>

#include "ui/view_model/window_ops/recycle_occupancy.h"

namespace quorl {

// "<items> items · <size>" with the size in its spaced form; empty while the occupancy is not known.
std::wstring RecycleSummaryText(const RecycleOccupancy& occupancy);

}  // namespace quorl
