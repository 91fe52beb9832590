/*
 * Requests the stop before posting to the window, and does not wait for the host thread.
 */
#include "index/host/host_end.h"

#include "index/host/host_state.h"

namespace quorl::index {

void RequestHostEnd(HostState& state) noexcept {
    state.stop.RequestStop();
    if (state.window != nullptr) PostMessageW(state.window, kEndHostMessage, 0, 0);
}

}  // namespace quorl::index
