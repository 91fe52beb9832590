#pragma once

// Whether the host filters what each caller sees by the caller's own token: the service does, for
// every user of the machine, and so does a test host started with the caller filter, which then
// behaves towards its clients as the service would. A host that runs as its user serves that user
// alone and filters nothing.

#include "index/host/host_state.h"

namespace quorl::index {

bool FiltersCallers(const HostState& state);

}  // namespace quorl::index
