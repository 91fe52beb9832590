#include <utility>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/usn_apply_context.h"
#include "index/host/search_trace.h"

namespace quorl::index {

ChangeRecord NewUsnChangeRecord(const UsnApplyContext& apply, ChangeKind kind) {
    ChangeRecord change;
    change.time = FileTimeToUnixSeconds(apply.timestamp);
    change.identity = (static_cast<uint64_t>(apply.volume.drive_letter) << 56) ^ apply.reference;
    change.kind = kind;
    change.is_directory = apply.directory;
    change.marker = 0;
    return change;
}

void EmitUsnChange(Engine& engine, const ChangeRecord& change) {
    // The journal append takes the next sequence itself; the trace names the same one.
    TraceSearchEvent("filename_event", engine.latest_sequence + 1, change.path);
    engine.AppendToChangeJournal(change);
    engine.change_feed.RecordChange(change);
}

std::wstring JoinUsnPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
    path.append(name);
    return path;
}

void Engine::RememberDeparted(VolState& volume, uint64_t file_reference, std::wstring path) {
    if (const auto found = volume.departed.find(file_reference); found != volume.departed.end()) {
        found->second = std::move(path);
        return;
    }
    if (volume.departed.size() >= kMaxDepartedEntries) {
        // The item dropped can no longer be named when it changes again: readers must learn that
        // they may miss its changes.
        volume.departed.erase(volume.departed.begin());
        MarkJournalGap();
    }
    volume.departed.emplace(file_reference, std::move(path));
}

void Engine::PublishUsnChange(UsnApplyContext& apply, ChangeKind kind, int32_t node) {
    VolState& volume = apply.volume;
    const bool parent_known = FindNodeByFrn(volume, apply.parent_reference) != kNoNode;
    if (kind == ChangeKind::PathChanged && apply.resolved_parent_path.empty() && !parent_known) {
        // Moved to a folder that neither the index nor Windows can name.
        MarkJournalGap();
        return;
    }

    ChangeRecord change = NewUsnChangeRecord(apply, kind);
    change.path = node >= 0 ? NodePath(node) : apply.old_path;
    if (kind == ChangeKind::PathChanged) {
        change.old_path = apply.old_path;
        if (!apply.resolved_parent_path.empty()) {
            // The node now hangs under the volume's top node; the item's real place is outside.
            change.path = JoinUsnPath(apply.resolved_parent_path, apply.name);
            RememberDeparted(volume, apply.reference, change.path);
        } else {
            volume.departed.erase(apply.reference);
        }
    } else if (apply.had_departed) {
        change.path = apply.old_path;
    }
    if (change.path.empty()) {
        MarkJournalGap();
        return;
    }

    const bool is_visible = node >= 0 && node < NodeCount() && (GetNode(node).flags & NodeFlags::Excluded) == 0 &&
                            !IsUnderExcludedPath(change.path);
    if (!is_visible && !apply.was_visible) return;
    if (kind == ChangeKind::PathChanged && !apply.was_visible && !apply.had_departed) {
        // Readers never saw the old place: to them the item appears.
        change.kind = ChangeKind::Created;
        change.old_path.clear();
    }
    EmitUsnChange(*this, change);
}

}  // namespace quorl::index
