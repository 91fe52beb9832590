#pragma once

// The host window's timing rules as functions of the tick count, so that they can be checked
// without waiting: engine notifications are turned into at most one status broadcast per 250 ms,
// the last change always followed by one; and a host that is not the service ends once it has been
// without clients for 15 s after having had one.

#include <cstdint>

#include "index/host/host_state.h"

namespace quorl::index {

inline constexpr uint64_t kBroadcastSpacingMs = 250;
inline constexpr uint32_t kIdleCheckMs = 1000;

struct NotifyDecision {
    enum class Action {
        Nothing,       // a delayed broadcast is already armed; it will carry this change too
        Delay,         // arm the delayed broadcast for delay_ms, the rest of the 250 ms window
        BroadcastNow,  // no broadcast within the window: send one at once
    };
    Action action = Action::Nothing;
    uint32_t delay_ms = 0;
};

// What an engine notification at `now` does, given the time of the last broadcast (0: none yet)
// and whether a delayed one is armed. A last broadcast that lies after `now` gives no window.
NotifyDecision DecideNotify(uint64_t now, uint64_t last_broadcast, bool pending);

// Whether the idle check at `now` ends the host: never the service, never once the host is
// stopping, and otherwise when a client has connected at some time, none is connected now, and
// the last one left at least 15 s ago.
bool IdleTickEndsHost(const HostState& state, uint64_t now);

}  // namespace quorl::index
