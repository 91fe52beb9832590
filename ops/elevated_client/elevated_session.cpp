// Starting, checking and ending the elevated helper, and running one request through it.

#include "ops/elevated_client/elevated_session.h"

#include <bcrypt.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "ops/elevated_client/elevated_path_rule.h"
#include "ops/elevated_client/elevated_pipe.h"
#include "ops/elevated_client/elevated_reports.h"

namespace quorl::ops {
namespace {

// Keeps one elevated helper and its pipe across requests and runs one request at a time through
// them. RunRequest holds the mutex throughout, lets EnsureStarted reuse or launch the helper,
// writes the request and reads reports until the result arrives. The token, the pipe and the
// process handle belong together: the token goes into the pipe name, the helper's command line and
// the frames, and the process handle aborts pipe waits when the helper exits. A result leaves the
// helper running for the next request, while a broken exchange closes both handles.
constexpr DWORD kHelperConnectTimeoutMs = 30000;
constexpr DWORD kHelloTimeoutMs = 10000;
constexpr DWORD kHelperExitWaitMs = 5000;
constexpr wchar_t kSubmitFailedText[] =
    L"The connection ended while submitting the operation. Check the affected files before starting it again.";
constexpr wchar_t kSessionEndedText[] = L"The authorized file-operation session ended before completion.";

// An ordinal comparison does not depend on the locale. A failed call returns 0, which counts as
// unequal.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The separator stays, so a leaf can be appended directly: "C:\App\quorl.exe" gives "C:\App\".
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring LeafOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Calls the launch notice with false on every way out of a start attempt once it was told true.
class ElevationNoticeEnd {
public:
    explicit ElevationNoticeEnd(const std::function<void(bool)>& notice) : notice_(notice) {}
    ~ElevationNoticeEnd() {
        if (!notice_) return;
        try {
            notice_(false);
        } catch (...) {
            // The start attempt has its outcome already; a failing notice cannot change it.
        }
    }
    ElevationNoticeEnd(const ElevationNoticeEnd&) = delete;
    ElevationNoticeEnd& operator=(const ElevationNoticeEnd&) = delete;

private:
    // Only a reference is kept, so the function must outlive this object; in EnsureStarted it is
    // the caller's argument.
    const std::function<void(bool)>& notice_;
};

// Used only before a request has been written, so it reports no changes.
ShellTransferResult CancelledResult() {
    ShellTransferResult result;
    result.hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    result.cancelled = true;
    return result;
}

}  // namespace

HRESULT HResultFromLastError() {
    const DWORD error = ::GetLastError();
    // A failed call that left no error must still give a failure code, not S_OK.
    if (error == 0) return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    // A value with the top bit set is an HRESULT already and passes through, such as 0x80070005; a
    // plain 5 becomes that same value below.
    if (static_cast<HRESULT>(error) < 0) return static_cast<HRESULT>(error);
    return HRESULT_FROM_WIN32(error);
}

// The static is built on first use, and the language makes that safe when several threads arrive
// at once.
ElevatedSession& ElevatedSession::Instance() {
    static ElevatedSession session(::ShellExecuteExW);
    return session;
}

ElevatedSession::ElevatedSession(ElevatedLaunch launch) : launch_(std::move(launch)) {}

void ElevatedSession::CloseHandles() {
    pipe_.Reset();
    process_.Reset();
}

// The caller must hold mutex_, since this replaces the token and both handles. S_OK means that the
// helper behind them has passed the identity check and the hello, now or in an earlier request;
// each failure return leaves both handles closed.
HRESULT ElevatedSession::EnsureStarted(HWND owner, const std::function<void(bool)>& on_elevation) {
    // WAIT_TIMEOUT from a zero wait means that the process is still running; a signalled handle
    // means it has exited.
    if (pipe_ && process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
        return S_OK;
    }
    CloseHandles();
    // Each launch gets a new token, so a frame carrying an earlier helper's token fails the check
    // in ReadFrame.
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, token_.data(), static_cast<ULONG>(token_.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return E_FAIL;
    }
    const std::wstring own_image = elevated::ProcessImagePath(::GetCurrentProcess());
    if (own_image.empty()) return E_FAIL;
    // The helper trusts only a parent named quorl.exe beside it, and this side launches only the
    // helper beside itself: a copy of these files elsewhere never elevates a stranger.
    if (!EqualsIgnoringCase(LeafOf(own_image), L"quorl.exe")) return E_ACCESSDENIED;
    const std::wstring helper_path = FolderOf(own_image) + L"quorl_elevated.exe";

    // The pipe must exist before the launch, because the helper is given only the process id and
    // token from which its name is formed.
    pipe_ = CreateElevatedPipe(ElevatedPipeName(::GetCurrentProcessId(), token_));
    if (!pipe_) {
        // The error is read before CloseHandles, since closing handles may overwrite it.
        const HRESULT hr = HResultFromLastError();
        CloseHandles();
        return hr;
    }

    // Constructed before the notice is told true, so a notice that throws on that call is still
    // followed by false. Reusing a running helper returns earlier and gives no notice.
    ElevationNoticeEnd notice_end(on_elevation);
    try {
        if (on_elevation) on_elevation(true);
    } catch (...) {
        CloseHandles();
        return E_FAIL;
    }

    const std::wstring parameters = L"--parent " + std::to_wstring(::GetCurrentProcessId()) + L" --nonce " +
                                    elevated::ToHex(token_.data(), token_.size());
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOCLOSEPROCESS delivers the process handle that the checks and waits below need; FLAG_NO_UI
    // keeps the shell from showing its own error boxes.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    // This verb asks Windows to start the program with administrator rights, which is what can
    // bring up the prompt.
    info.lpVerb = L"runas";
    info.lpFile = helper_path.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_HIDE;
    if (!launch_(&info)) {
        // A declined administrator prompt arrives here as ERROR_CANCELLED.
        const HRESULT hr = HResultFromLastError();
        // Takes over any handle that came back with the failure, so that it is closed here.
        common::UniqueKernelHandle stray(info.hProcess);
        CloseHandles();
        return hr;
    }
    process_.Reset(info.hProcess);
    // The shell can report success without a process handle. Nothing could then be checked or
    // waited on, so this counts as a failed start.
    if (!process_) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        const HRESULT hr = HResultFromLastError();
        CloseHandles();
        return hr;
    }
    // With the process as abort handle, a helper that exits before connecting ends the wait at
    // once instead of after 30 seconds.
    if (!elevated::WaitForClient(pipe_.Get(), process_.Get(), kHelperConnectTimeoutMs)) {
        const HRESULT hr = HResultFromLastError();
        CloseHandles();
        return hr;
    }

    // Anyone of the user's own rights could have opened the pipe by its name; only the process we
    // launched, from our own folder and running elevated, is taken as the helper.
    ULONG client_pid = 0;
    // Holding the process handle keeps its id from being reused, so equal ids mean the same
    // process. The user SID must only be readable, not equal to ours: entering another
    // administrator's credentials at the prompt runs the helper under that account.
    const bool client_ok = ::GetNamedPipeClientProcessId(pipe_.Get(), &client_pid) &&
                           client_pid == ::GetProcessId(process_.Get()) &&
                           EqualsIgnoringCase(elevated::ProcessImagePath(process_.Get()), helper_path) &&
                           !elevated::TokenUserSid(process_.Get()).empty() &&
                           elevated::IsProcessElevated(process_.Get());
    if (!client_ok) {
        CloseHandles();
        return E_ACCESSDENIED;
    }

    elevated::FrameHeader header{};
    std::vector<uint8_t> payload;
    // The first frame must be an empty hello with sequence 0; ReadFrame has by then compared its
    // token too.
    if (!elevated::ReadFrame(pipe_.Get(), process_.Get(), token_, header, payload, {}, kHelloTimeoutMs) ||
        header.type != elevated::kHello || header.sequence != 0 || !payload.empty()) {
        CloseHandles();
        return E_ACCESSDENIED;
    }
    return S_OK;
}

// Taking the mutex makes this wait until a running request has ended.
void ElevatedSession::Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The outcome of the write is ignored, as the pipe is closed next in either case.
    if (pipe_) {
        elevated::WriteFrame(pipe_.Get(), process_.Get(), token_, elevated::kShutdown, 0, elevated::Writer(),
                             elevated::kShutdownWriteTimeoutMs);
    }
    // Closed before the wait, so a helper that missed the message can still notice the broken
    // pipe. The wait is bounded at 5 seconds, after which the helper is left to itself and only
    // our handle is closed.
    pipe_.Reset();
    if (process_) {
        ::WaitForSingleObject(process_.Get(), kHelperExitWaitMs);
    }
    CloseHandles();
}

// Sends at most one frame per call, and only when the wish differs from what state says was sent.
// False means that the write failed, which also ends the read whose callback this is.
bool ElevatedSession::SendControl(ControlState& state, const std::atomic<bool>& cancel,
                                  const std::function<bool()>& is_paused, uint64_t sequence) {
    // Cancel goes before pause. The flag is set ahead of the write, so a cancel is attempted only
    // once per request.
    if (cancel.load() && !state.cancelSent) {
        state.cancelSent = true;
        return elevated::WriteFrame(pipe_.Get(), process_.Get(), token_, elevated::kCancel, sequence,
                                    elevated::Writer(), elevated::kFrameWriteTimeoutMs);
    }
    // After a cancel, pause changes no longer matter and are not sent.
    if (state.cancelSent) return true;
    const bool paused = is_paused ? is_paused() : false;
    // If the last state sent was running and is_paused now gives true, one kPause goes out; later
    // calls send nothing until it gives false, which sends one kResume.
    if (paused == state.pauseSent) return true;
    state.pauseSent = paused;
    return elevated::WriteFrame(pipe_.Get(), process_.Get(), token_, paused ? elevated::kPause : elevated::kResume,
                                sequence, elevated::Writer(), elevated::kFrameWriteTimeoutMs);
}

// Reports, questions and control callbacks are handled on the calling thread while mutex_ is held.
// A callback must therefore not start another request or call Shutdown on this session, because
// the mutex is not recursive.
ShellTransferResult ElevatedSession::RunRequest(elevated::Kind kind, const elevated::Writer& payload, HWND owner,
                                                std::atomic<bool>& cancel, ElevatedTransferCallbacks callbacks) {
    ShellTransferResult result;
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested only once the lock is held, since waiting for an earlier request may have taken long
    // enough for the user to cancel.
    if (cancel.load()) return CancelledResult();
    try {
        const HRESULT started = EnsureStarted(owner, callbacks.on_elevation);
        if (FAILED(started)) {
            result.hr = started;
            // A declined prompt is reported as a cancel and not just as an error.
            result.cancelled = started == HRESULT_FROM_WIN32(ERROR_CANCELLED);
            return result;
        }
        // The prompt may have stayed open for a long time, so the flag is looked at again before
        // anything is submitted.
        if (cancel.load()) return CancelledResult();

        // The number ties reports to this request; a frame that carries another one ends the
        // session.
        const uint64_t sequence = ++requestCounter_;
        if (!elevated::WriteFrame(pipe_.Get(), process_.Get(), token_, static_cast<uint16_t>(kind), sequence,
                                  payload, elevated::kFrameWriteTimeoutMs)) {
            result.hr = HResultFromLastError();
            // The helper may have received the request although the write failed, so changes have
            // to be assumed.
            result.changed = true;
            result.message = kSubmitFailedText;
            CloseHandles();
            return result;
        }

        ControlState control;
        // Runs before every read and every 100 ms while a read waits, so a cancel or a pause is
        // sent while the helper has nothing to report.
        const elevated::KeepWaiting control_step = [&]() {
            return SendControl(control, cancel, callbacks.is_paused, sequence);
        };
        const bool is_transfer = kind == elevated::Kind::Transfer;
        for (;;) {
            if (!control_step()) break;
            elevated::FrameHeader header{};
            std::vector<uint8_t> bytes;
            // There is no time limit because a long operation may stay silent. The read ends with
            // a frame, a pipe error, the helper's exit or a failed control step.
            if (!elevated::ReadFrame(pipe_.Get(), process_.Get(), token_, header, bytes, control_step,
                                     elevated::kNoTimeout) ||
                header.sequence != sequence) {
                break;
            }
            // Starts as false on purpose: a case must set it to true once its report has proved
            // valid, and a plain break out of the switch ends the session.
            bool session_goes_on = false;
            try {
                elevated::Reader reader(bytes);
                switch (header.type) {
                    case elevated::kProgress: {
                        const OpStatus status = ReadElevatedProgress(reader);
                        if (reader.Complete()) {
                            session_goes_on = true;
                            if (callbacks.on_progress) callbacks.on_progress(status);
                        }
                        break;
                    }
                    case elevated::kConflictQuestion: {
                        const ConflictItemInfo info = ReadElevatedConflict(reader);
                        if (!reader.Complete()) break;
                        ElevatedConflictAnswer answer;
                        // A cancel that is already set, or a missing callback, leaves the default
                        // answer in place.
                        if (!cancel.load() && callbacks.on_conflict) answer = callbacks.on_conflict(info);
                        // Choosing cancel raises the shared flag, so the control step below sends
                        // kCancel and no answer frame follows.
                        if (answer.choice == kConflictCancel) cancel.exchange(true);
                        // A cancel answers the question: the helper's operation ends with it.
                        if (!control_step()) break;
                        if (control.cancelSent) {
                            session_goes_on = true;
                            break;
                        }
                        elevated::Writer writer;
                        // The question's id goes back first, so the answer names the question it
                        // belongs to.
                        writer.AppendU64(info.promptId);
                        writer.AppendU32(answer.choice);
                        writer.AppendBool(answer.applyToAll);
                        session_goes_on = elevated::WriteFrame(pipe_.Get(), process_.Get(), token_,
                                                               elevated::kConflictAnswer, sequence, writer,
                                                               elevated::kFrameWriteTimeoutMs);
                        break;
                    }
                    case elevated::kTransferredPair: {
                        if (!is_transfer) break;
                        std::wstring source = reader.ReadString();
                        std::wstring destination = reader.ReadString();
                        // Both paths must satisfy the path rule and the list must still have room;
                        // otherwise the report is dropped and the session ends.
                        if (!reader.Complete() || !IsSupportedAbsolutePath(source) ||
                            !IsSupportedAbsolutePath(destination) ||
                            result.completed.size() >= elevated::kMaxTransferredPairs) {
                            break;
                        }
                        // The two lists grow together, so an index in one belongs to the same
                        // index in the other.
                        result.completed.push_back(std::move(source));
                        result.destinations.push_back(std::move(destination));
                        result.changed = true;
                        session_goes_on = true;
                        break;
                    }
                    case elevated::kDeletedItem: {
                        // Deleted items are valid only for kinds other than a transfer, just as
                        // pairs are valid only for a transfer. The destinations list stays empty
                        // here.
                        if (is_transfer) break;
                        std::wstring path = reader.ReadString();
                        if (!reader.Complete() || !IsSupportedAbsolutePath(path) ||
                            result.completed.size() >= elevated::kMaxDeletedItems) {
                            break;
                        }
                        result.completed.push_back(std::move(path));
                        result.changed = true;
                        session_goes_on = true;
                        break;
                    }
                    case elevated::kResult: {
                        const ElevatedResultReport report = ReadElevatedResult(reader);
                        if (!reader.Complete()) break;
                        result.hr = report.hr;
                        result.cancelled = report.cancelled;
                        // Items reported earlier count as changes even when the final report says
                        // that nothing changed.
                        result.changed = result.changed || report.changed;
                        result.message = report.message;
                        // Returning without CloseHandles keeps the helper for the next request,
                        // which then needs no new prompt.
                        return result;
                    }
                    default:
                        break;
                }
            } catch (...) {
                // An exception from a progress or conflict callback arrives here and ends the
                // session, even if the case had already set the flag to true.
                session_goes_on = false;
            }
            if (!session_goes_on) break;
        }
    } catch (...) {
        // What the helper did before the exception is unknown, so changes are assumed and the
        // connection is given up.
        result.hr = E_FAIL;
        result.changed = true;
        result.cancelled = cancel.load();
        CloseHandles();
        return result;
    }

    // The helper vanished, broke the protocol or reported something invalid: what it reported
    // done stays in the lists, and the next request starts a new helper behind a new prompt.
    result.hr = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    result.message = kSessionEndedText;
    // When the user had asked to cancel, the lost connection is also marked as cancelled.
    result.cancelled = cancel.load();
    result.changed = true;
    CloseHandles();
    return result;
}

// Goes through the single process-wide session, so calls from several threads queue on its mutex
// and can share one helper.
ShellTransferResult RunAuthorizedRequest(elevated::Kind kind, const elevated::Writer& payload, HWND owner,
                                         std::atomic<bool>& cancel, ElevatedTransferCallbacks callbacks) {
    return ElevatedSession::Instance().RunRequest(kind, payload, owner, cancel, std::move(callbacks));
}

}  // namespace quorl::ops
