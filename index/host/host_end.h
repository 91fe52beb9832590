#pragma once

// How a thread of the index host other than the host thread ends the host: it stops the pipe and
// worker threads at once and asks the host window to leave its message loop, which then shuts the
// host down in order.

#include <windows.h>

namespace quorl::index {

struct HostState;

// The host window's message that ends the host.
inline constexpr UINT kEndHostMessage = WM_APP + 2;

// Clears the run flag, sets the stop event and posts kEndHostMessage to the host window.
void RequestHostEnd(HostState& state) noexcept;

}  // namespace quorl::index
