#pragma once

// The state of one serving elevated helper (quorl_elevated): what its main thread, the request loop,
// the engine's notify callback and the delete worker share. ServeSession owns it on its stack and
// lends it to the threads it starts; nothing of it is global.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "ops/elevated_client/elevated_frame.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"
#include "ops/shell_transfer_result.h"

namespace quorl::elevated {

// Exit codes of the helper.
inline constexpr int kExitServed = 0;
inline constexpr int kExitArguments = 2;
inline constexpr int kExitPeer = 3;
inline constexpr int kExitPipe = 4;
inline constexpr int kExitException = 5;
inline constexpr int kExitShutdownOverdue = 1067;

// How long the parent watch lets the shutdown run after the parent ended.
inline constexpr DWORD kShutdownGraceMs = 5000;
// The least time between two progress frames of one request, unless something changed.
inline constexpr ULONGLONG kProgressFrameIntervalMs = 100;

inline constexpr wchar_t kRecycleOtherAccountText[] =
    L"Recycling with a different administrator account cannot preserve the original user's Recycle Bin. The files "
    L"were not deleted.";
inline constexpr wchar_t kTooManyItemsText[] = L"The operation completed too many items to report safely.";
inline constexpr wchar_t kTransferRefusedText[] = L"The elevated helper could not start the operation.";

// What the product fixes and a test program may replace.
struct HelperSeams {
    // Hands a transfer to the engine; empty calls OpsManager::Enqueue.
    std::function<uint64_t(ops::OpsManager&, ops::OpRequest)> enqueue;
    // The most transferred pairs one request reports.
    uint32_t pair_limit = kMaxTransferredPairs;
    // Called by the parent watch when the shutdown overran its grace; empty ends the process with
    // kExitShutdownOverdue.
    std::function<void()> on_shutdown_overdue;
};

struct HelperState {
    HelperState(HANDLE pipe_handle, HANDLE parent_handle, const Token& session_token, ops::OpsManager& helper_engine)
        : pipe(pipe_handle), parent(parent_handle), token(session_token), engine(helper_engine) {}
    HelperState(const HelperState&) = delete;
    HelperState& operator=(const HelperState&) = delete;

    // Lent by Run: the client end of the pipe and the parent process, which is also the abort
    // handle of every pipe read and write.
    const HANDLE pipe;
    const HANDLE parent;
    const Token token;
    ops::OpsManager& engine;

    std::atomic<bool> stop{false};
    std::atomic<bool> cancel{false};
    // The running request's sequence; 0 when the helper is idle.
    std::atomic<uint64_t> current_sequence{0};
    // What OpsManager::Enqueue returned for the running transfer; 0 when none.
    std::atomic<uint64_t> engine_operation{0};
    // The engine refused the running transfer: the reporter ends it with a final result of its own,
    // so that neither side waits for a frame that would never come.
    std::atomic<bool> transfer_refused{false};
    std::atomic<bool> delete_running{false};
    std::atomic<bool> delete_result_ready{false};
    // The helper and its parent run as one user: only then may a delete go to the Recycle Bin.
    bool same_user = false;

    HANDLE wake_event = nullptr;        // auto-reset: something for the reporter to look at
    HANDLE loop_ended_event = nullptr;  // manual reset: the request loop has ended
    HANDLE stop_event = nullptr;        // manual reset: the shutdown is complete

    std::mutex delete_mutex;
    ops::OpStatus delete_status;
    ops::ShellTransferResult delete_result;
    std::thread delete_worker;

    HelperSeams seams;
};

// Thread routines and the parts of a run, in the order a run uses them.

// The program entry: the argument rule, then Run; any exception becomes kExitException.
int HostMain();
// The argument rule on the split command line (program path first); false refuses it.
bool ParseHelperArguments(int argc, wchar_t** argv, DWORD& parent_pid, Token& token);
// Everything after the argument rule: the peer checks, the hello frame, serving, the shutdown.
int Run(DWORD parent_pid, const Token& token);
// Both tokens' users can be read and are one user.
bool SameTokenUser(HANDLE a, HANDLE b);
// Where the helper expects its parent's program: "quorl.exe" in the folder of its own image.
std::wstring ExpectedParentImage(const std::wstring& own_image);
// From the hello frame on: the events, the parent watch, the engine, the request loop on a thread
// of its own, the reporter on this one, and the shutdown. kExitServed, or kExitPipe when an event
// cannot be made. Throws when a thread cannot be started.
int ServeSession(HANDLE pipe, HANDLE parent, const Token& token, bool same_user, const HelperSeams& seams = {});

struct ParentWatch {
    HANDLE stop_event = nullptr;
    HANDLE parent = nullptr;
    std::function<void()> on_overdue;
};
void WatchParent(const ParentWatch& watch);

// The request loop: the helper's only reader of the pipe.
void ServeRequests(HelperState& state);

struct DeleteJob {
    std::vector<std::wstring> paths;
    bool permanent = false;
};
// One delete request from start to end, on a thread of its own.
void RunDeleteRequest(DeleteJob job, HelperState& state);

// The reporter loop: the helper's only writer of the pipe after the hello frame. Returns when the
// stop flag is set, the parent ended or a frame could not be written.
void ReportUntilStopped(HelperState& state);

}  // namespace quorl::elevated
