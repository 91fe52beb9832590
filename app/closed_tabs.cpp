#include "app/closed_tabs.h"

namespace quorl {

// Reopening closed tabs is not offered yet, so a closing tab leaves no record.
void RememberClosedTabs(AppState&, const std::vector<uint64_t>&) {}

}  // namespace quorl
