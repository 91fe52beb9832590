#pragma once

// Whether the host filters what each caller is told by that caller's rights: the service, which
// indexes every user's folders, and a test host started with the caller filter. A host that runs
// as its one user tells every caller everything.

#include "index/host/host_state.h"

namespace quorl::index {

bool FiltersCallers(const HostState& state);

}  // namespace quorl::index
