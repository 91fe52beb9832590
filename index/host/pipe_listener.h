#pragma once

// The index pipe's listener: it keeps one instance of the pipe waiting for the next client,
// admits each client that connects, starts its reader and writer and greets it with the host's
// status. A client whose process belongs to a user the host does not serve, the 17th client, and
// a user's client past that user's share of the slots are closed without a frame.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/unique_handle.h"
#include "index/host/request_handlers.h"

namespace quorl::index {

// A connect that keeps failing leaves the host unable to serve anyone: after this many in a row
// the listener asks the host to end instead of going on quietly.
inline constexpr int kMaxConnectFailures = 40;
// The service retries its first instance this often, 250 ms apart, before it gives up.
inline constexpr int kMaxFirstInstanceFailures = 40;
inline constexpr DWORD kFirstInstanceRetryMs = 250;
inline constexpr DWORD kLaterInstanceRetryMs = 200;

inline constexpr wchar_t kFirstInstanceBusyLine[] = L"pipe first-instance busy, retrying";
inline constexpr wchar_t kFirstInstanceUnavailableLine[] = L"pipe first-instance unavailable, quitting";

enum class PipeConnect {
    Connected,  // a client is there, or was there and left (its reader's first read finds out)
    Stopped,    // the stop event was set; the wait is over and nothing is pending
    Failed,     // the connect completed with an error; nothing is pending
};

// Waits without a time-out for a client on `pipe`, or for `stopEvent`, whichever comes first.
PipeConnect ConnectPipeClient(HANDLE pipe, HANDLE stopEvent);

// The listener's calls to the system that tests replace.
struct ListenerSteps {
    std::function<PipeConnect(HANDLE pipe, HANDLE stopEvent)> connect = ConnectPipeClient;
    // The user SID of the process at the client end; empty when it cannot be read.
    std::function<std::wstring(HANDLE pipe)> peerUser;
    // Waits `ms` before a retry; true when the stop event was set meanwhile.
    std::function<bool(HANDLE stopEvent, DWORD ms)> pause;
    // Starts a thread running `body`; an empty handle when none could be started.
    std::function<common::UniqueKernelHandle(std::function<void()> body)> startThread;
    // The service log. Only the service writes one, and only the service's log writer fills this.
    std::function<void(std::wstring_view line)> serviceLog;
};

// The listener thread's body, on TheHostState()'s pipe name, until the host stops or the pipe
// cannot be served. `handlers` must outlive every client thread (the host joins them at shutdown).
void PipeListenerThread(const RequestHandlers& handlers);

// The same with the system calls of `steps`; an empty step is the listener's own.
void RunPipeListener(const RequestHandlers& handlers, const ListenerSteps& steps);

}  // namespace quorl::index
