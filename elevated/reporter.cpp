// The reporter: the helper's only writer of the pipe once it has said hello. Each pass looks at
// the running request as it is now (the wake event folds several wake-ups into one pass) and tells
// the main program in a fixed order: questions, progress, then at the end the items done and one
// final result.

#include <windows.h>

#include "elevated/helper_state.h"
#include "ops/elevated_client/elevated_reports.h"

namespace quorl::elevated {

namespace {

constexpr HRESULT kTooManyItemsResult = static_cast<HRESULT>(0x8007006FL);  // ERROR_BUFFER_OVERFLOW
constexpr HRESULT kCancelledResult = static_cast<HRESULT>(0x800704C7L);     // ERROR_CANCELLED
constexpr HRESULT kFailedResult = static_cast<HRESULT>(0x8007001FL);        // ERROR_GEN_FAILURE

class Reporter {
public:
    explicit Reporter(HelperState& state) : state_(state) {}

    // False when a frame could not be written.
    bool Pass() {
        state_.engine.TakeOperationResults();
        const uint64_t sequence = state_.current_sequence.load();
        if (sequence == 0) return true;
        if (state_.delete_running.load()) return ReportDelete(sequence);
        if (state_.engine_operation.load() != 0) return ReportTransfer(sequence);
        if (state_.transfer_refused.exchange(false)) return ReportRefusedTransfer(sequence);
        return true;
    }

private:
    bool Send(uint16_t type, uint64_t sequence, const Writer& payload) {
        return WriteFrame(state_.pipe, state_.parent, state_.token, type, sequence, payload, kFrameWriteTimeoutMs);
    }

    bool SendProgress(uint64_t sequence, const ops::OpStatus& status) {
        Writer writer;
        ops::AppendElevatedProgress(writer, status);
        if (!Send(kProgress, sequence, writer)) return false;
        last_progress_tick_ = ::GetTickCount64();
        last_phase_ = status.phase;
        return true;
    }

    bool SendResult(uint64_t sequence, HRESULT hr, bool cancelled, bool partial, const std::wstring& message) {
        Writer writer;
        ops::AppendElevatedResult(writer, {hr, cancelled, partial, message});
        return Send(kResult, sequence, writer);
    }

    bool ProgressDue(const ops::OpStatus& status) const {
        return ::GetTickCount64() - last_progress_tick_ >= kProgressFrameIntervalMs || status.phase != last_phase_;
    }

    bool ReportDelete(uint64_t sequence) {
        const bool ready = state_.delete_result_ready.load();
        ops::OpStatus status;
        ops::ShellTransferResult result;
        {
            std::lock_guard lock(state_.delete_mutex);
            status = state_.delete_status;
            if (ready) result = state_.delete_result;
        }
        if ((ready || ProgressDue(status)) && !SendProgress(sequence, status)) return false;
        if (!ready) return true;
        for (const std::wstring& path : result.completed) {
            Writer item;
            item.AppendString(path);
            if (!Send(kDeletedItem, sequence, item)) return false;
        }
        state_.delete_running.exchange(false);
        state_.current_sequence.exchange(0);
        return SendResult(sequence, result.hr, result.cancelled, result.changed, result.message);
    }

    bool ReportTransfer(uint64_t sequence) {
        const uint64_t operation = state_.engine_operation.load();
        const ops::OpStatus status = state_.engine.GetStatus();
        // The engine has not started this request yet; what it shows belongs to an earlier one.
        if (status.taskSeq != operation) return true;
        const auto [prompt, pending] = state_.engine.GetPendingPrompt();
        if (pending && prompt.promptId != last_prompt_) {
            Writer question;
            ops::AppendElevatedConflict(question, prompt);
            if (!Send(kConflictQuestion, sequence, question)) return false;
            last_prompt_ = prompt.promptId;
        }
        if ((ProgressDue(status) || !status.active || pending) && !SendProgress(sequence, status)) return false;
        const bool ended =
            !status.active && (status.phase == ops::kPhaseFinished || status.phase == ops::kPhaseFailed);
        if (!ended) return true;

        bool ok = true;
        uint64_t pairs = 0;
        const std::vector<ops::AffectedPathRecord> records = state_.engine.TakeOperationPaths();
        for (const ops::AffectedPathRecord& record : records) {
            if (!ok) break;
            if (record.done) continue;
            if (record.sources.size() != record.targets.size()) {
                ok = false;
                break;
            }
            for (size_t i = 0; i < record.sources.size(); ++i) {
                if (++pairs > state_.seams.pair_limit) {
                    ok = false;
                    break;
                }
                Writer pair;
                pair.AppendString(record.sources[i]);
                pair.AppendString(record.targets[i]);
                if (!Send(kTransferredPair, sequence, pair)) {
                    // The main program is gone or stuck; the final frame below will fail as well.
                    ok = false;
                    break;
                }
            }
        }
        const bool cancelled = state_.cancel.load();
        HRESULT hr = S_OK;
        if (!ok) {
            hr = kTooManyItemsResult;
        } else if (cancelled) {
            hr = kCancelledResult;
        } else if (status.phase == ops::kPhaseFailed) {
            hr = kFailedResult;
        }
        state_.engine_operation.exchange(0);
        state_.current_sequence.exchange(0);
        last_prompt_ = 0;
        return SendResult(sequence, hr, cancelled, true, ok ? status.message : std::wstring(kTooManyItemsText));
    }

    // The engine took no request: the main program still gets the one final frame it waits for.
    bool ReportRefusedTransfer(uint64_t sequence) {
        state_.current_sequence.exchange(0);
        return SendResult(sequence, E_FAIL, false, false, kTransferRefusedText);
    }

    HelperState& state_;
    ULONGLONG last_progress_tick_ = 0;
    uint32_t last_phase_ = ops::kPhaseFailed;
    uint64_t last_prompt_ = 0;
};

}  // namespace

void ReportUntilStopped(HelperState& state) {
    Reporter reporter(state);
    HANDLE handles[2] = {state.wake_event, state.parent};
    while (!state.stop.load()) {
        if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) break;
        // The loop that woke us may have ended on a frame it refused: nothing more is reported.
        if (state.stop.load()) break;
        if (!reporter.Pass()) break;
    }
}

}  // namespace quorl::elevated
