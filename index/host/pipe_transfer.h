#pragma once

// Moves a whole buffer over an overlapped pipe handle in waits of at most 100 ms, so that a
// stopping host, a dropped client or a missed deadline ends the transfer within one slice and no
// thread is ever blocked in a pipe call it cannot leave. A frame once begun must be finished by
// its deadline: a peer that sends half a header and stalls is cut off instead of holding a slot.

#include <windows.h>

#include <cstdint>
#include <functional>

namespace quorl::index {

// How long a header or payload, once begun, may take to arrive, and how long a queued reply may
// wait to be written, before the client is dropped.
inline constexpr uint64_t kFrameTransferMs = 3000;
inline constexpr uint64_t kTransferSliceMs = 100;

struct TransferControl {
    // False once the transfer must give up (the host stops or the client was dropped).
    std::function<bool()> keepGoing;
    // The tick count the deadline is measured in; GetTickCount64 unless a test moves it.
    std::function<uint64_t()> now;
};

// Reads or writes exactly `count` bytes. `deadline` is a tick count of `control.now`, 0 for none.
// False with the thread's last error set on failure: ERROR_OPERATION_ABORTED when told to stop,
// ERROR_TIMEOUT past the deadline (the pending I/O is cancelled and waited for either way), or
// the pipe's own error (ERROR_BROKEN_PIPE when the peer is gone).
bool PipeTransfer(HANDLE pipe, void* buffer, uint32_t count, bool write, uint64_t deadline,
                  const TransferControl& control);

}  // namespace quorl::index
