// Overlapped I/O on the authorized pipe, and the frames built on it.

#include "ops/elevated_client/elevated_frame.h"

#include "common/unique_handle.h"

namespace quorl::elevated {
namespace {

// Moves whole frames over an overlapped pipe, with waits that a second handle, a callback or a
// time limit can end. WriteFrame and ReadFrame pass the fixed header and then the payload through
// PipeIo, which loops until the full length has moved. Pending steps, including the connect in
// WaitForClient, wait in AwaitPendingIo, which cancels and drains the I/O before it reports
// failure. A failure can fall in the middle of a frame, so the pipe cannot be taken to stand at a
// frame boundary afterwards.
constexpr DWORD kWaitSliceMs = 100;

// Gives up a pending I/O and waits until the system no longer touches its buffer, then leaves the
// reason the caller reports as the last error.
bool CancelPendingIo(HANDLE pipe, OVERLAPPED& overlapped, bool aborted) {
    ::CancelIoEx(pipe, &overlapped);
    // The count is dropped: an I/O that finished just before the cancel is still reported as given
    // up.
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
    ::SetLastError(aborted ? ERROR_BROKEN_PIPE : ERROR_TIMEOUT);
    return false;
}

// Waits for one pending step. Returns true when the I/O event completed it; otherwise the I/O has
// been cancelled and the last error is set.
bool AwaitPendingIo(HANDLE pipe, OVERLAPPED& overlapped, HANDLE abort_event, const KeepWaiting& keep_waiting,
                    DWORD timeout_ms) {
    // The limit counts from the start of this step, so a transfer that moves in several pieces
    // gets the full limit for each piece.
    const ULONGLONG started = ::GetTickCount64();
    // With neither a callback nor a limit there is nothing to check in between, and one endless
    // wait is enough.
    const bool sliced = static_cast<bool>(keep_waiting) || timeout_ms != kNoTimeout;
    // The I/O event stands first because the wait reports the lowest signalled index. When a
    // process writes its last frame and exits, the completed read therefore wins over the abort.
    HANDLE events[2] = {overlapped.hEvent, abort_event};
    const DWORD count = abort_event != nullptr ? 2 : 1;
    for (;;) {
        const DWORD waited = ::WaitForMultipleObjects(count, events, FALSE, sliced ? kWaitSliceMs : INFINITE);
        if (waited == WAIT_OBJECT_0) {
            return true;
        }
        if (waited == WAIT_OBJECT_0 + 1 || waited == WAIT_FAILED) {
            return CancelPendingIo(pipe, overlapped, true);
        }
        if (keep_waiting && !keep_waiting()) {
            return CancelPendingIo(pipe, overlapped, false);
        }
        // Checked only after a slice has run out, so a limit of 250 ms ends the wait at about 300
        // ms.
        if (timeout_ms != kNoTimeout && ::GetTickCount64() - started >= timeout_ms) {
            return CancelPendingIo(pipe, overlapped, false);
        }
    }
}

}  // namespace

std::wstring ToHex(const uint8_t* bytes, size_t count) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High half first: the byte 0xA5 becomes "a5".
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

bool PipeIo(HANDLE pipe, HANDLE abort_event, void* buffer, uint32_t length, bool write,
            const KeepWaiting& keep_waiting, DWORD timeout_ms) {
    // An empty payload succeeds here without touching the pipe or the buffer pointer.
    if (length == 0) {
        return true;
    }
    // Each call has its own event and OVERLAPPED, so a keep_waiting callback can write a frame
    // while a read on the same pipe is still pending.
    common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        return false;
    }
    auto* cursor = static_cast<uint8_t*>(buffer);
    uint32_t remaining = length;
    while (remaining > 0) {
        ::ResetEvent(event.Get());
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.Get();
        DWORD moved = 0;
        const BOOL done = write ? ::WriteFile(pipe, cursor, remaining, &moved, &overlapped)
                                : ::ReadFile(pipe, cursor, remaining, &moved, &overlapped);
        if (!done) {
            if (::GetLastError() != ERROR_IO_PENDING) {
                return false;
            }
            if (!AwaitPendingIo(pipe, overlapped, abort_event, keep_waiting, timeout_ms)) {
                return false;
            }
        }
        // Reached after an immediate completion as well as after a wait; in both cases the I/O is
        // finished and this fetches the number of bytes moved.
        if (!::GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) {
            return false;
        }
        // Without this check, a step that moves nothing would repeat the loop without progress.
        if (moved == 0) {
            ::SetLastError(ERROR_BROKEN_PIPE);
            return false;
        }
        // If 60 of 100 bytes arrive, the next turn asks for the remaining 40 behind them.
        cursor += moved;
        remaining -= moved;
    }
    return true;
}

bool WriteFrame(HANDLE pipe, HANDLE abort_event, const Token& token, uint16_t type, uint64_t sequence,
                const Writer& payload, DWORD timeout_ms) {
    // Refused before the first byte goes out, so the other end does not receive half a frame.
    if (!payload.ok() || payload.bytes().size() > kMaxPayload) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    FrameHeader header{};
    std::memcpy(header.magic, kMagic.data(), kMagic.size());
    header.version = kVersion;
    header.type = type;
    header.payloadLength = static_cast<uint32_t>(payload.bytes().size());
    header.sequence = sequence;
    std::memcpy(header.token, token.data(), token.size());
    // Writes pass no keep_waiting callback; only the abort handle or the time limit ends them
    // early. That also lets such a callback write frames itself without calling itself again.
    if (!PipeIo(pipe, abort_event, &header, sizeof(header), true, {}, timeout_ms)) {
        return false;
    }
    // The writer's bytes are not changed by a write; PipeIo takes one buffer for both directions.
    auto* bytes = const_cast<uint8_t*>(payload.bytes().data());
    return PipeIo(pipe, abort_event, bytes, header.payloadLength, true, {}, timeout_ms);
}

bool ReadFrame(HANDLE pipe, HANDLE abort_event, const Token& token, FrameHeader& header,
               std::vector<uint8_t>& payload, const KeepWaiting& keep_waiting, DWORD timeout_ms) {
    payload.clear();
    if (!PipeIo(pipe, abort_event, &header, sizeof(header), false, keep_waiting, timeout_ms)) {
        return false;
    }
    // The header is judged before the payload is read, so the length used for the resize below is
    // at most kMaxPayload.
    const bool valid = std::memcmp(header.magic, kMagic.data(), kMagic.size()) == 0 &&
                       header.version == kVersion && header.payloadLength <= kMaxPayload &&
                       std::memcmp(header.token, token.data(), token.size()) == 0 &&
                       header.type >= kFirstMessageType && header.type <= kLastMessageType;
    if (!valid) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    payload.resize(header.payloadLength);
    return PipeIo(pipe, abort_event, payload.data(), header.payloadLength, false, keep_waiting, timeout_ms);
}

bool WaitForClient(HANDLE pipe, HANDLE abort_event, DWORD timeout_ms) {
    common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    if (::ConnectNamedPipe(pipe, &overlapped)) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // A client that connected between the creation of the pipe and this call is reported as an
    // error, yet the connection stands.
    if (error == ERROR_PIPE_CONNECTED) {
        return true;
    }
    if (error != ERROR_IO_PENDING) {
        return false;
    }
    if (!AwaitPendingIo(pipe, overlapped, abort_event, {}, timeout_ms)) {
        return false;
    }
    DWORD ignored = 0;
    return ::GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) != FALSE;
}

}  // namespace quorl::elevated
