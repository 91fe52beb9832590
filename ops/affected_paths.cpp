// The one place where every kind of operation records the paths it changed, for the windows to
// refresh and follow, and adds the step that undo reverses.

#include <utility>

#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

std::wstring FolderHoldingSource(const std::wstring& path) {
    std::wstring trimmed = path;
    if (trimmed.size() > 1 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : trimmed.substr(0, slash);
}

// The targets a request of the type produces when its runner gave none.
std::vector<std::wstring> ExpectedTargets(const OpRequest& request) {
    std::vector<std::wstring> targets;
    switch (request.type) {
        case OpType::NewFolder:
        case OpType::NewTextDocument:
            return request.sources;
        case OpType::Rename:
            if (!request.sources.empty()) {
                targets.push_back(JoinPath(FolderHoldingSource(request.sources.front()), request.name));
            }
            return targets;
        case OpType::BatchRename:
            for (size_t i = 0; i < request.sources.size(); ++i) {
                const std::wstring& name = i < request.names.size() ? request.names[i] : request.name;
                targets.push_back(JoinPath(FolderHoldingSource(request.sources[i]), name));
            }
            return targets;
        case OpType::Copy:
        case OpType::Move: {
            // A name is taken for a move of one source only, as the transfer takes it.
            const bool named = request.type == OpType::Move && request.sources.size() == 1 && !request.name.empty();
            for (const std::wstring& source : request.sources) {
                targets.push_back(JoinPath(request.dest, named ? request.name : PathLeafName(source)));
            }
            return targets;
        }
        default:
            return targets;
    }
}

}  // namespace

void OpsManager::RecordAffectedPaths(const OpRequest& request, uint64_t seq,
                                     std::optional<std::vector<std::wstring>> targets) {
    AffectedPathRecord record;
    record.seq = seq;
    record.type = request.type;
    record.sources = request.sources;
    record.targets = targets ? *targets : ExpectedTargets(request);
    const bool addsUndo = !request.undo && request.type != OpType::PermanentDelete &&
                          request.type != OpType::Restore && request.type != OpType::EmptyRecycleBin;
    {
        std::lock_guard lock(statusMutex_);
        affectedPaths_.push_back(std::move(record));
        if (addsUndo) {
            UndoEntry entry;
            entry.type = request.type;
            entry.sources = request.sources;
            if (targets) entry.results = *targets;
            entry.destination = request.dest;
            entry.name = request.name;
            entry.undoable = true;
            entry.groupId = request.groupId;
            entry.groupLabel = request.groupLabel;
            undoHistory_.push_back(std::move(entry));
        }
    }
}

}  // namespace quorl::ops
