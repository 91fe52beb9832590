// The runners that are not built yet. Each ends what it was given with a failed
// final status or a failure report, so that nothing claims a success it did not have; each entry
// leaves this file when its real form lands.

#include <utility>

#include "ops/in_process_delete.h"
#include "ops/ops_manager.h"
#include "ops/platform/recycle_restore.h"
#include "ops/rename_item.h"

namespace quorl::ops {

namespace {

constexpr wchar_t kNotAvailable[] = L"Not available yet";

void EndUnavailable(OpsManager& manager, const OpRequest& request, uint64_t seq) {
    const std::wstring title = OperationVerb(request.type) + L" failed";
    manager.Update([&](OpStatus& status) {
        status.active = false;
        status.operationType = request.type;
        status.taskSeq = seq;
        status.phase = kPhaseFailed;
        status.title = title;
        status.message = kNotAvailable;
        ++status.outcomeCounter;
    });
}

}  // namespace

void OpsManager::RunTransfer(const OpRequest& request, uint64_t seq) { EndUnavailable(*this, request, seq); }

// Stands in for the transfer engine's recorder until it lands: the record the windows refresh from
// and the undo entry, with no more than the request and the paths it produced.
void OpsManager::RecordAffectedPaths(const OpRequest& request, uint64_t seq,
                                     std::optional<std::vector<std::wstring>> targets) {
    AffectedPathRecord record;
    record.seq = seq;
    record.type = request.type;
    record.sources = request.sources;
    if (targets) record.targets = *targets;
    RecordUndoEntry(request, targets);
    QueueOperationPaths(std::move(record));
}

}  // namespace quorl::ops
