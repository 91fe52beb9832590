#pragma once

// The main program's side of the authorized channel: one elevated helper per process, started on
// demand behind the system's administrator prompt, checked to be our own helper, and driven one
// request at a time from submission to its final result.

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/unique_handle.h"
#include "ops/conflict_item.h"
#include "ops/elevated_client/elevated_frame.h"
#include "ops/op_request.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

struct ElevatedConflictAnswer {
    // A ConflictChoice; 0 cancels the whole operation.
    uint32_t choice = kConflictCancel;
    bool applyToAll = false;
};

// Passed by value into a request. Any callback may be empty: without on_conflict every question
// is answered with cancel, without is_paused the request is never paused, without on_progress
// reports are dropped. All of them run on the requesting thread while the session is locked.
struct ElevatedTransferCallbacks {
    // Sent in a transfer request: verify every copy with SHA-256.
    bool verify = false;
    // True just before the helper is launched, false when that start attempt ends, however.
    std::function<void(bool)> on_elevation;
    std::function<void(const OpStatus&)> on_progress;
    std::function<ElevatedConflictAnswer(const ConflictItemInfo&)> on_conflict;
    // True while the user wants the operation paused.
    std::function<bool()> is_paused;
};

// Starts the helper. The product passes ShellExecuteExW; a test passes a function that records what
// it was asked and forwards, or fails as a declined prompt would.
using ElevatedLaunch = std::function<BOOL(SHELLEXECUTEINFOW*)>;

// GetLastError as an HRESULT; 0 becomes ERROR_GEN_FAILURE, a value already negative stays.
HRESULT HResultFromLastError();

class ElevatedSession {
public:
    // The process's session, made on first use; its handles close at process exit without a
    // shutdown frame.
    static ElevatedSession& Instance();

    explicit ElevatedSession(ElevatedLaunch launch);
    ElevatedSession(const ElevatedSession&) = delete;
    ElevatedSession& operator=(const ElevatedSession&) = delete;

    // Held by a whole request and by Shutdown; not recursive.
    std::mutex& Mutex() { return mutex_; }

    // With Mutex() held: reuses the running helper or starts a new one; 0 when a session with an
    // accepted helper is ready.
    HRESULT EnsureStarted(HWND owner, const std::function<void(bool)>& on_elevation);

    // Ends the current helper after any running request: a shutdown frame, the pipe closed, up to
    // 5 seconds for the helper to end.
    void Shutdown();

    // Runs one request to its end on the calling thread.
    ShellTransferResult RunRequest(elevated::Kind kind, const elevated::Writer& payload, HWND owner,
                                   std::atomic<bool>& cancel, ElevatedTransferCallbacks callbacks);

private:
    // What the control frames of one request have sent so far.
    struct ControlState {
        bool cancelSent = false;
        bool pauseSent = false;
    };

    // Sends Cancel once when the cancel flag is set, and Pause or Resume when the paused answer
    // changes, never after a Cancel. False when a write failed.
    bool SendControl(ControlState& state, const std::atomic<bool>& cancel, const std::function<bool()>& is_paused,
                     uint64_t sequence);
    HRESULT StartHelper(HWND owner);
    void CloseHandles();

    std::mutex mutex_;
    common::UniqueFile pipe_;
    common::UniqueKernelHandle process_;
    elevated::Token token_{};
    uint64_t requestCounter_ = 0;
    ElevatedLaunch launch_;
};

// One request through the process's session. The cancel flag belongs to the caller; a conflict
// answered with cancel also sets it.
ShellTransferResult RunAuthorizedRequest(elevated::Kind kind, const elevated::Writer& payload, HWND owner,
                                         std::atomic<bool>& cancel, ElevatedTransferCallbacks callbacks);

}  // namespace quorl::ops
