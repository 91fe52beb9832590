/*
 * Loads the engine's commit count afresh on each call, so two calls around a commit can return
 * different stamps.
 */
#include "index/host/index_change_stamp.h"

#include "index/engine/engine.h"
#include "index/host/host_state.h"

namespace quorl::index {

uint64_t IndexChangeStamp(const Engine& engine) { return engine.commit_count.load(); }

uint64_t HostChangeStamp() {
    Engine* engine = TheHostState().engine;
    return engine != nullptr ? IndexChangeStamp(*engine) : 0;
}

}  // namespace quorl::index
