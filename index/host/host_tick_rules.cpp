/*
 * Both rules only compute from the values handed in and change nothing; acting on the answer is
 * left to the caller.
 */
#include "index/host/host_tick_rules.h"

namespace quorl::index {

NotifyDecision DecideNotify(uint64_t now, uint64_t last_broadcast, bool pending) {
    if (pending) return {};
    if (last_broadcast != 0 && now >= last_broadcast && now - last_broadcast < kBroadcastSpacingMs) {
        // With a last broadcast at 1000, a change at 1100 waits 250 - 100 = 150 ms; one at 1250
        // goes out at once.
        return {NotifyDecision::Action::Delay, static_cast<uint32_t>(kBroadcastSpacingMs - (now - last_broadcast))};
    }
    return {NotifyDecision::Action::BroadcastNow, 0};
}

bool IdleTickEndsHost(const HostState& state, uint64_t now) {
    if (state.service || !state.stop.IsRunning()) return false;
    return state.clients.IdleEndDue(now);
}

}  // namespace quorl::index
