#pragma once

// The one-line summary of the Recycle Bin's occupancy that its pane banner and sidebar entry show.

#include <string>

#include "fs/recycle_bin.h"

namespace quorl {

// "<items> items · <size>" with the size in its spaced form; empty while the totals are not known.
std::wstring RecycleSummaryText(const fs::RecycleBinTotals& totals);

}  // namespace quorl
