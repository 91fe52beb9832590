// The request loop: every frame the main program sends is checked against what the helper does at
// that moment; one that does not fit ends the loop, and with it the helper. A main program that
// breaks the protocol is not argued with.

#include <windows.h>

#include <string>
#include <vector>

#include "elevated/helper_state.h"
#include "fs/leaf_name.h"
#include "ops/elevated_client/elevated_path_rule.h"

namespace quorl::elevated {

namespace {

// Reads count paths that each pass the path rule; all are read before the verdict.
bool ReadRequestPaths(Reader& reader, uint32_t count, std::vector<std::wstring>& paths) {
    bool all_supported = true;
    paths.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::wstring path = reader.ReadString();
        if (!ops::IsSupportedAbsolutePath(path)) all_supported = false;
        paths.push_back(std::move(path));
    }
    return all_supported && reader.ok();
}

bool AcceptsNewRequest(const HelperState& state, uint64_t sequence, uint64_t last_accepted) {
    return state.current_sequence.load() == 0 && sequence > last_accepted;
}

bool AcceptTransfer(HelperState& state, const FrameHeader& header, const std::vector<uint8_t>& payload,
                    uint64_t& last_accepted) {
    if (!AcceptsNewRequest(state, header.sequence, last_accepted)) return false;
    Reader reader(payload);
    const uint32_t move = reader.ReadU32();
    const uint32_t policy = reader.ReadU32();
    const uint32_t verify = reader.ReadU32();
    std::wstring destination = reader.ReadString();
    const uint32_t count = reader.ReadU32();
    if (!reader.ok() || move > 1 || policy > 2 || verify > 1 || count == 0 || count > kMaxRequestItems ||
        !ops::IsSupportedAbsolutePath(destination)) {
        return false;
    }
    std::vector<std::wstring> sources;
    const bool sources_ok = ReadRequestPaths(reader, count, sources);
    std::wstring leaf = reader.ReadString();
    if (!sources_ok) return false;
    if (!leaf.empty() &&
        (move != 1 || count != 1 || leaf.size() > kMaxStringUnits || fs::ValidateLeafName(leaf) != 0)) {
        return false;
    }
    if (!reader.Complete()) return false;

    ops::OpRequest request;
    request.type = move == 1 ? ops::OpType::Move : ops::OpType::Copy;
    request.sources = std::move(sources);
    request.dest = std::move(destination);
    request.name = std::move(leaf);
    request.policy = policy;
    // The main program keeps the undo record of what the helper did; the helper keeps none.
    request.undo = true;

    state.engine.verifyCopies.exchange(verify != 0);
    state.cancel.exchange(false);
    state.delete_running.exchange(false);
    state.transfer_refused.exchange(false);
    state.engine_operation.exchange(0);
    state.current_sequence.exchange(header.sequence);
    last_accepted = header.sequence;

    const uint64_t id = state.seams.enqueue ? state.seams.enqueue(state.engine, std::move(request))
                                            : state.engine.Enqueue(std::move(request));
    state.engine_operation.exchange(id);
    if (id == 0) state.transfer_refused.exchange(true);
    ::SetEvent(state.wake_event);
    return true;
}

bool AcceptDelete(HelperState& state, const FrameHeader& header, const std::vector<uint8_t>& payload,
                  uint64_t& last_accepted) {
    if (!AcceptsNewRequest(state, header.sequence, last_accepted)) return false;
    Reader reader(payload);
    const uint32_t count = reader.ReadU32();
    if (!reader.ok() || count == 0 || count > kMaxRequestItems) return false;
    std::vector<std::wstring> paths;
    if (!ReadRequestPaths(reader, count, paths) || !reader.Complete()) return false;

    // A new request is accepted only after the previous one's final frame, so its worker has ended.
    if (state.delete_worker.joinable()) state.delete_worker.join();
    {
        std::lock_guard lock(state.delete_mutex);
        state.delete_result = ops::ShellTransferResult{};
        state.delete_status = ops::OpStatus{};
        state.delete_status.active = true;
        state.delete_status.cancellable = false;
        state.delete_status.phase = ops::kPhaseRunning;
        state.delete_status.itemsTotal = count;
    }
    state.cancel.exchange(false);
    state.delete_result_ready.exchange(false);
    state.delete_running.exchange(true);
    state.transfer_refused.exchange(false);
    state.engine_operation.exchange(0);
    state.current_sequence.exchange(header.sequence);
    last_accepted = header.sequence;

    DeleteJob job{std::move(paths), header.type == kPermanentDelete};
    state.delete_worker = std::thread([job = std::move(job), &state]() mutable { RunDeleteRequest(std::move(job), state); });
    ::SetEvent(state.wake_event);
    return true;
}

bool AcceptControl(HelperState& state, const FrameHeader& header, const std::vector<uint8_t>& payload,
                   uint64_t last_accepted) {
    const uint64_t running = state.current_sequence.load();
    const bool plain_control = header.type == kCancel || header.type == kPause || header.type == kResume;
    // Sent just as the request ended: it crossed the final frame on the wire.
    if (running == 0 && header.sequence == last_accepted && plain_control && payload.empty()) return true;
    if (running == 0 || header.sequence != running) return false;

    if (header.type == kConflictAnswer) {
        if (state.delete_running.load()) return false;
        Reader reader(payload);
        const uint64_t prompt_id = reader.ReadU64();
        const uint32_t choice = reader.ReadU32();
        const uint32_t apply_to_all = reader.ReadU32();
        const auto [prompt, pending] = state.engine.GetPendingPrompt();
        if (!reader.Complete() || choice > ops::kConflictKeepBoth || apply_to_all > 1 || !pending ||
            prompt.promptId != prompt_id) {
            return false;
        }
        if (choice == ops::kConflictCancel) state.cancel.exchange(true);
        state.engine.AnswerPrompt(prompt_id, choice, apply_to_all != 0);
        return true;
    }
    if (!plain_control || !payload.empty()) return false;
    // During a delete only the cancel flag counts: its worker watches it.
    if (header.type == kCancel) {
        state.cancel.exchange(true);
        state.engine.CancelCurrent();
    } else if (header.type == kPause) {
        state.engine.PauseCurrent();
    } else {
        state.engine.ResumeCurrent();
    }
    // The reporter shows the request as it is after the control took effect.
    ::SetEvent(state.wake_event);
    return true;
}

// False ends the loop: the frame was refused or asked for the end.
bool Dispatch(HelperState& state, const FrameHeader& header, const std::vector<uint8_t>& payload,
              uint64_t& last_accepted) {
    switch (header.type) {
        case kShutdown:
            // Sequence 0 with an empty payload ends the loop in order; any other shutdown frame is
            // refused, which ends it too.
            return false;
        case kTransfer:
            return AcceptTransfer(state, header, payload, last_accepted);
        case kRecycleDelete:
        case kPermanentDelete:
            return AcceptDelete(state, header, payload, last_accepted);
        case kCancel:
        case kPause:
        case kResume:
        case kConflictAnswer:
            return AcceptControl(state, header, payload, last_accepted);
        default:
            return false;
    }
}

}  // namespace

void ServeRequests(HelperState& state) {
    uint64_t last_accepted = 0;
    while (!state.stop.load()) {
        FrameHeader header{};
        std::vector<uint8_t> payload;
        if (!ReadFrame(state.pipe, state.parent, state.token, header, payload, {}, kNoTimeout)) break;
        if (!Dispatch(state, header, payload, last_accepted)) break;
    }
    state.stop.exchange(true);
    state.cancel.exchange(true);
    state.engine.CancelCurrent();
    ::SetEvent(state.wake_event);
    ::SetEvent(state.loop_ended_event);
}

}  // namespace quorl::elevated
