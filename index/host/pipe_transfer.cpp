/*
 * Fills or drains a buffer with one overlapped operation at a time, each asking for the bytes
 * still missing. An operation is waited for in short slices, and between slices the control's
 * callback and the deadline are consulted. Giving up goes through a cancel that is itself waited
 * for, because the system may use the buffer and the OVERLAPPED until the operation has ended.
 */
#include "index/host/pipe_transfer.h"

#include "common/unique_handle.h"

#include <algorithm>

namespace quorl::index {
namespace {

uint64_t Now(const TransferControl& control) {
    return control.now ? control.now() : ::GetTickCount64();
}

bool MayGoOn(const TransferControl& control) { return !control.keepGoing || control.keepGoing(); }

// Cancels the pending operation and waits for it to end, so that neither the buffer nor the
// OVERLAPPED is still in use when the caller returns.
void CancelAndWait(HANDLE pipe, OVERLAPPED& overlapped) {
    ::CancelIoEx(pipe, &overlapped);
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
}

bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

}  // namespace

bool PipeTransfer(HANDLE pipe, void* buffer, uint32_t count, bool write, uint64_t deadline,
                  const TransferControl& control) {
    // Manual-reset, so a wait does not clear the signal; each round therefore resets it before it
    // starts an operation.
    common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (!MayGoOn(control)) return Fail(ERROR_OPERATION_ABORTED);
        if (deadline != 0 && Now(control) >= deadline) return Fail(ERROR_TIMEOUT);
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.Get();
        ::ResetEvent(event.Get());
        DWORD moved = 0;
        const DWORD left = count - done;
        const BOOL started = write ? ::WriteFile(pipe, bytes + done, left, nullptr, &overlapped)
                                   : ::ReadFile(pipe, bytes + done, left, nullptr, &overlapped);
        // An operation that completes at once signals the event as well, so it takes the same way
        // through the wait below.
        if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
        for (;;) {
            uint64_t slice = kTransferSliceMs;
            if (deadline != 0) {
                const uint64_t now = Now(control);
                // With a deadline of 5000, a clock at 4960 gives a 40 ms slice. At 5000 or later
                // the slice is 0, which also keeps the unsigned subtraction from wrapping.
                slice = now >= deadline ? 0 : std::min(slice, deadline - now);
            }
            const DWORD waited = ::WaitForSingleObject(event.Get(), static_cast<DWORD>(slice));
            if (waited == WAIT_OBJECT_0) break;
            if (waited != WAIT_TIMEOUT) {
                // Read before the cancel, whose own calls can overwrite the last error.
                const DWORD error = ::GetLastError();
                CancelAndWait(pipe, overlapped);
                return Fail(error);
            }
            // Asked once, so that the decision to leave and the error reported rest on the same
            // answer; a stop takes precedence over a passed deadline.
            const bool stop = !MayGoOn(control);
            if (stop || (deadline != 0 && Now(control) >= deadline)) {
                CancelAndWait(pipe, overlapped);
                return Fail(stop ? ERROR_OPERATION_ABORTED : ERROR_TIMEOUT);
            }
        }
        if (!::GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) return false;
        // A zero-byte completion would loop for ever on a pipe whose peer writes nothing.
        if (moved == 0) return Fail(ERROR_BROKEN_PIPE);
        // A completion may be partial: of 8 bytes wanted, 3 moved leaves the next round to ask for
        // 5 at offset 3.
        done += moved;
    }
    return true;
}

}  // namespace quorl::index
