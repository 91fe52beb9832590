#pragma once

// The index's change stamp as the status, the query replies and the search trace carry it: the
// engine's count of the batches of changes it applied, 1 when it starts. One counter for all of
// them, so that a client can tell which status a query's hits belong to.

#include <cstdint>

namespace quorl::index {

class Engine;

uint64_t IndexChangeStamp(const Engine& engine);

// The stamp of the host's engine; 0 while the host has none.
uint64_t HostChangeStamp();

}  // namespace quorl::index
