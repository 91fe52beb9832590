#include "index/host/index_change_stamp.h"

#include <shared_mutex>

#include "index/engine/engine.h"
#include "index/host/host_state.h"

namespace quorl::index {

uint64_t IndexChangeStamp(Engine& engine) {
    const std::shared_lock<SlimLock> lock(engine.index_lock);
    return engine.change_generation;
}

uint64_t HostChangeStamp() {
    Engine* engine = TheHostState().engine;
    return engine != nullptr ? IndexChangeStamp(*engine) : 0;
}

}  // namespace quorl::index
