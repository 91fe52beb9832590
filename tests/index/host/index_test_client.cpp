/*
 * Drives the client end of one named pipe and cuts the bytes read from it into frames. Connect has
 * to succeed first, and it keeps the pipe only once the server's user has passed TrustsServer.
 * Reads and writes both go through Transfer, which reuses one event and so allows one transfer at
 * a time. Incoming bytes gather in received_, where TakeReceived cuts off whole frames. WaitFor
 * moves the frames it was not asked for to setAside_, and Read empties that queue before it turns
 * to the pipe.
 */
#include "tests/index/host/index_test_client.h"

#include "common/user_identity.h"
#include "tests/index/host/index_test_frames.h"

#include <algorithm>
#include <cstring>

namespace quorl::index::test {
namespace {

// How long one wait on a pending read or write lasts before the deadline is looked at again.
constexpr DWORD kSliceMs = 100;
// How long to wait before trying again to open a pipe that is not there yet; a host that is
// still starting offers nothing to wait on.
constexpr DWORD kRetryMs = 50;
// Reads take what the pipe holds up to this much, or the rest of a frame up to kLargestRead.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kLargestRead = 1024 * 1024;

constexpr wchar_t kSystemSid[] = L"S-1-5-18";
constexpr uint8_t kMagic[4] = {'Q', 'I', 'D', 'X'};

// Each byte is widened before its shift, since a byte promoted to int could run into the sign bit
// at 24. The bytes 1, 0, 4, 0 give 0x40001.
uint32_t LittleU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool IsClosedError(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
           error == ERROR_NO_DATA;
}

}  // namespace

std::wstring TestHostPipeName(std::wstring_view id) {
    return L"\\\\.\\pipe\\QuorlIndex.Test." + std::wstring(id);
}

std::wstring PipeServerUserSid(HANDLE pipe) {
    ULONG pid = 0;
    if (!::GetNamedPipeServerProcessId(pipe, &pid) || pid == 0) return {};
    common::UniqueKernelHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    return UserSidString(process.Get());
}

bool TrustsServer(std::wstring_view serverSid, std::wstring_view ownSid) {
    // Two SIDs that could not be read would compare equal below, so an empty server SID is turned
    // away first. An empty ownSid leaves only SYSTEM accepted.
    if (serverSid.empty()) return false;
    return serverSid == kSystemSid || serverSid == ownSid;
}

IndexTestClient::IndexTestClient(ClientSeams seams)
    : seams_(std::move(seams)), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!seams_.now) seams_.now = [] { return ::GetTickCount64(); };
    if (!seams_.serverUserSid) seams_.serverUserSid = PipeServerUserSid;
}

ConnectResult IndexTestClient::Connect(const std::wstring& pipeName, uint64_t timeoutMs) {
    // Leftover bytes and frames of an earlier connection must not pass for this server's. nextId_
    // is not reset, so request ids run on across connections.
    Close();
    const uint64_t deadline = seams_.now() + timeoutMs;
    common::UniqueFile pipe;
    for (;;) {
        pipe.Reset(::CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, kPipeOpenFlags, nullptr));
        if (pipe) break;
        const DWORD error = ::GetLastError();
        // The clock is looked at only after a failed open, so a timeout of 0 still makes one
        // attempt.
        if (seams_.now() >= deadline) return ConnectResult::NoServer;
        // A busy pipe exists and can be waited on, but another client may take the freed instance
        // first, so the loop opens again instead of counting on the wait.
        if (error == ERROR_PIPE_BUSY) {
            ::WaitNamedPipeW(pipeName.c_str(), kSliceMs);
        } else {
            ::Sleep(kRetryMs);
        }
    }
    const std::wstring ownSid = UserSidString(::GetCurrentProcess());
    if (!TrustsServer(seams_.serverUserSid(pipe.Get()), ownSid)) {
        return ConnectResult::ServerRefused;  // closed without a byte written
    }
    // Until this move Write and ReadFromPipe see no connection; a refused handle is closed with
    // the local variable.
    pipe_ = std::move(pipe);
    return ConnectResult::Connected;
}

void IndexTestClient::Close() {
    pipe_.Reset();
    received_.clear();
    setAside_.clear();
}

bool IndexTestClient::Transfer(void* buffer, DWORD count, bool write, uint64_t deadline,
                               DWORD& moved) {
    moved = 0;
    ::ResetEvent(event_.Get());
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_.Get();
    const BOOL started = write ? ::WriteFile(pipe_.Get(), buffer, count, nullptr, &overlapped)
                               : ::ReadFile(pipe_.Get(), buffer, count, nullptr, &overlapped);
    if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
    // The clock is read only after a slice without the event, so even a deadline already past
    // gives the transfer one slice to finish.
    while (::WaitForSingleObject(event_.Get(), kSliceMs) != WAIT_OBJECT_0) {
        if (seams_.now() < deadline) continue;
        ::CancelIoEx(pipe_.Get(), &overlapped);
        // The transfer may have completed before the cancel reached it.
        if (::GetOverlappedResult(pipe_.Get(), &overlapped, &moved, TRUE) && moved > 0) {
            // Bytes that got through count as success; otherwise a read would lose them. The TRUE
            // above waits until the system has let go of buffer and overlapped, which may not live
            // past this call.
            return true;
        }
        // ERROR_TIMEOUT replaces the cancelled operation's own error, which ReadFromPipe would
        // report as Failed.
        moved = 0;
        ::SetLastError(ERROR_TIMEOUT);
        return false;
    }
    return ::GetOverlappedResult(pipe_.Get(), &overlapped, &moved, FALSE) != FALSE;
}

bool IndexTestClient::Write(const std::vector<uint8_t>& bytes, uint64_t timeoutMs) {
    if (!pipe_) return false;
    // One deadline covers all rounds of the loop. A partial write moves done forward, and an empty
    // vector succeeds without touching the pipe.
    const uint64_t deadline = seams_.now() + timeoutMs;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD moved = 0;
        // WriteFile only reads the buffer; one signature serves both directions.
        uint8_t* from = const_cast<uint8_t*>(bytes.data()) + done;
        if (!Transfer(from, static_cast<DWORD>(bytes.size() - done), true, deadline, moved)) {
            return false;
        }
        done += moved;
    }
    return true;
}

bool IndexTestClient::Send(uint32_t op, uint32_t requestId, const std::vector<uint8_t>& payload,
                           uint64_t timeoutMs) {
    return Write(RequestFrame(op, requestId, payload), timeoutMs);
}

ReadResult IndexTestClient::TakeReceived(ReplyFrame& frame) {
    // TimedOut only says here that more bytes are needed, and ReadFromPipe goes on reading when it
    // gets it.
    if (received_.size() < kHeaderBytes) return ReadResult::TimedOut;
    if (std::memcmp(received_.data(), kMagic, 4) != 0) return ReadResult::BadFrame;
    const uint32_t length = LittleU32(received_.data() + 12);
    // Refused from the header alone, before any wait for the payload. The bytes stay in received_,
    // so later pipe reads give BadFrame again until Close.
    if (length > kReplyLimit) return ReadResult::BadFrame;
    if (received_.size() - kHeaderBytes < length) return ReadResult::TimedOut;
    frame.op = LittleU32(received_.data() + 4);
    frame.requestId = LittleU32(received_.data() + 8);
    const auto payload = received_.begin() + kHeaderBytes;
    frame.payload.assign(payload, payload + length);
    received_.erase(received_.begin(), payload + length);
    return ReadResult::Frame;
}

ReadResult IndexTestClient::ReadFromPipe(ReplyFrame& frame, uint64_t deadline) {
    for (;;) {
        const ReadResult taken = TakeReceived(frame);
        if (taken != ReadResult::TimedOut) return taken;
        if (!pipe_) return ReadResult::Failed;
        size_t want = kChunk;
        if (received_.size() >= kHeaderBytes) {
            // TakeReceived found the payload incomplete, so this cannot wrap below zero. With a
            // payload of 300000 and 65536 bytes received, the rest is 16 + 300000 - 65536 =
            // 234480. A rest under kChunk still asks for kChunk, which may bring the start of the
            // next frame.
            const size_t rest = kHeaderBytes + LittleU32(received_.data() + 12) - received_.size();
            want = std::clamp(rest, kChunk, kLargestRead);
        }
        const size_t before = received_.size();
        received_.resize(before + want);
        DWORD moved = 0;
        const bool read =
            Transfer(received_.data() + before, static_cast<DWORD>(want), false, deadline, moved);
        // Saved before the resize and anything after it can change the last error.
        const DWORD error = ::GetLastError();
        received_.resize(before + moved);
        if (!read) {
            if (error == ERROR_TIMEOUT) return ReadResult::TimedOut;
            return IsClosedError(error) ? ReadResult::Closed : ReadResult::Failed;
        }
        // An empty transfer succeeds without progress, so a run of them must not carry the loop
        // past the deadline.
        if (moved == 0 && seams_.now() >= deadline) return ReadResult::TimedOut;
    }
}

ReadResult IndexTestClient::Read(ReplyFrame& frame, uint64_t timeoutMs) {
    if (!setAside_.empty()) {
        frame = std::move(setAside_.front());
        setAside_.pop_front();
        return ReadResult::Frame;
    }
    return ReadFromPipe(frame, seams_.now() + timeoutMs);
}

ReadResult IndexTestClient::WaitFor(uint32_t replyCode, uint32_t requestId, ReplyFrame& frame,
                                    uint64_t timeoutMs) {
    const auto matches = [&](const ReplyFrame& candidate) {
        return candidate.op == replyCode && candidate.requestId == requestId;
    };
    const auto kept = std::find_if(setAside_.begin(), setAside_.end(), matches);
    if (kept != setAside_.end()) {
        frame = std::move(*kept);
        setAside_.erase(kept);
        return ReadResult::Frame;
    }
    // Shared by all the frames read below, so a stream of pushed frames cannot stretch the wait.
    const uint64_t deadline = seams_.now() + timeoutMs;
    for (;;) {
        ReplyFrame next;
        const ReadResult result = ReadFromPipe(next, deadline);
        if (result != ReadResult::Frame) return result;
        if (matches(next)) {
            frame = std::move(next);
            return ReadResult::Frame;
        }
        setAside_.push_back(std::move(next));
    }
}

ReadResult IndexTestClient::Exchange(uint32_t op, const std::vector<uint8_t>& payload,
                                     ReplyFrame& reply, uint64_t timeoutMs) {
    const uint64_t start = seams_.now();
    const uint32_t id = NextRequestId();
    if (!Send(op, id, payload, timeoutMs)) {
        return IsClosedError(::GetLastError()) ? ReadResult::Closed : ReadResult::Failed;
    }
    // Send may use up more than the timeout. With 3000 allowed and 4000 spent the plain difference
    // would wrap to a huge wait, so WaitFor gets 0.
    const uint64_t spent = seams_.now() - start;
    return WaitFor(op + kReplyOffset, id, reply, spent < timeoutMs ? timeoutMs - spent : 0);
}

}  // namespace quorl::index::test
