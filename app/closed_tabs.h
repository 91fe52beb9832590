#pragma once

// Closed layout tabs, kept so that they can be reopened. UI thread only.

#include <cstdint>
#include <vector>

namespace quorl {

class AppState;

// Called just before layout tabs of the window close, while the indices still name them.
void RememberClosedTabs(AppState& state, const std::vector<uint64_t>& indices);

}  // namespace quorl
