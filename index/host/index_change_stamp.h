#pragma once

// The index's change stamp as the replies and the search trace carry it: the engine's count of
// the changes it applied. The engine counts under its index lock, so a reader outside the engine
// takes the lock shared for the one read.

#include <cstdint>

namespace quorl::index {

class Engine;

uint64_t IndexChangeStamp(Engine& engine);

// The stamp of the host's engine; 0 while the host has none.
uint64_t HostChangeStamp();

}  // namespace quorl::index
