/*
 * The test setting is asked only when the scope is not machine-wide.
 */
#include "index/host/caller_filtering.h"

#include "index/engine/index_directory.h"

namespace quorl::index {

bool FiltersCallers(const HostState& state) { return IsMachineScope() || TestCallerFilterOn(state); }

}  // namespace quorl::index
