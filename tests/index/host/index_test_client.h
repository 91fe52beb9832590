#pragma once

// A client of the index pipe for tests and for a person who asks a host by hand. It connects
// within a deadline, at impersonation level (at identification level the host could not open a
// single folder as the caller and would show nothing), and talks to the pipe only after it has
// checked who serves it: the machine's SYSTEM account or the client's own user, since anyone
// else who holds the name could hand out forged results. Every read and write has a deadline, so
// a host that stalls fails the test instead of hanging it. Replies are read whole into frames;
// the payload decoders are in index_test_replies.h.

#include "common/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index::test {

// How the client opens the pipe: overlapped, so that every transfer can be given up at its
// deadline, and at impersonation level, which the host needs to open folders as the caller.
inline constexpr DWORD kPipeOpenFlags =
    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION;

// The pipe of the test host with this id.
std::wstring TestHostPipeName(std::wstring_view id);

// The string SID of the user of the process that serves `pipe` (its process id from the pipe,
// then that process's token); empty when any of them cannot be read.
std::wstring PipeServerUserSid(HANDLE pipe);

// Whether a server of `serverSid` may be talked to by a client of `ownSid`.
bool TrustsServer(std::wstring_view serverSid, std::wstring_view ownSid);

struct ClientSeams {
    // Milliseconds on the clock every deadline is measured in; GetTickCount64 unless a test
    // moves it.
    std::function<uint64_t()> now;
    // The server's user; PipeServerUserSid unless a test stands in another user, which a machine
    // with one account cannot make.
    std::function<std::wstring(HANDLE pipe)> serverUserSid;
};

enum class ConnectResult {
    Connected,
    NoServer,       // no instance could be opened before the deadline
    ServerRefused,  // the server is neither SYSTEM nor this user; the pipe was closed unused
};

enum class ReadResult {
    Frame,     // a whole frame was read
    Closed,    // the server closed the connection
    TimedOut,  // no whole frame before the deadline; what came of it is kept for the next read
    BadFrame,  // not a QIDX frame, or a payload length past the reply limit
    Failed,    // not connected, or the pipe failed otherwise
};

struct ReplyFrame {
    uint32_t op = 0;
    uint32_t requestId = 0;
    std::vector<uint8_t> payload;
};

class IndexTestClient {
public:
    explicit IndexTestClient(ClientSeams seams = {});

    ConnectResult Connect(const std::wstring& pipeName, uint64_t timeoutMs);
    bool IsConnected() const { return pipe_.IsValid(); }
    HANDLE Pipe() const { return pipe_.Get(); }
    void Close();

    // Ids for requests, from 1 up; 0 is what the host's own frames carry.
    uint32_t NextRequestId() { return nextId_++; }

    // Writes `bytes` (whole frames or any raw bytes) before the deadline.
    bool Write(const std::vector<uint8_t>& bytes, uint64_t timeoutMs);
    // Writes one QIDX request frame.
    bool Send(uint32_t op, uint32_t requestId, const std::vector<uint8_t>& payload,
              uint64_t timeoutMs);

    // The next frame: first those that WaitFor set aside, in the order they came, then the pipe's.
    ReadResult Read(ReplyFrame& frame, uint64_t timeoutMs);
    // The first frame with this reply code and request id; the frames before it (status frames the
    // host pushes, replies to other requests) are set aside for Read.
    ReadResult WaitFor(uint32_t replyCode, uint32_t requestId, ReplyFrame& frame,
                       uint64_t timeoutMs);
    // Sends `op` with a new request id and waits for its reply (the op plus 100, the same id),
    // all within the one deadline.
    ReadResult Exchange(uint32_t op, const std::vector<uint8_t>& payload, ReplyFrame& reply,
                        uint64_t timeoutMs);
    // The frames set aside so far, which Read would hand out next.
    const std::deque<ReplyFrame>& SetAside() const { return setAside_; }

private:
    // Reads from the pipe into received_ until it holds a whole frame or the deadline passes.
    ReadResult ReadFromPipe(ReplyFrame& frame, uint64_t deadline);
    // Takes one whole frame off the front of received_: Frame, TimedOut while it is not all
    // there yet, BadFrame for a header that is not ours.
    ReadResult TakeReceived(ReplyFrame& frame);
    // One overlapped read or write, waited for in slices until it completes or the deadline
    // passes, when it is cancelled. The bytes it moved, or false with the last error set.
    bool Transfer(void* buffer, DWORD count, bool write, uint64_t deadline, DWORD& moved);

    ClientSeams seams_;
    common::UniqueFile pipe_;
    common::UniqueKernelHandle event_;
    std::vector<uint8_t> received_;
    std::deque<ReplyFrame> setAside_;
    uint32_t nextId_ = 1;
};

}  // namespace quorl::index::test
