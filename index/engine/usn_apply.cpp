#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <new>
#include <string>
#include <string_view>

#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "index/engine/usn_apply_context.h"

namespace quorl::index {

namespace {

using UsnApply = Engine::UsnApply;

// The engine's snapshots and logs all start so; a journal record of one is the engine's own write.
constexpr std::wstring_view kUsnEngineFilePrefix = L"quorl-index";
constexpr int32_t kUsnMostNodes = 0x7FFFFFFF;

// Sets totals_batch while one record is applied and clears it on every way out, an exception
// included, so that no later change keeps the totals it ought to drop.
class TotalsBatchScope {
public:
    explicit TotalsBatchScope(bool& flag) noexcept : flag_(flag) { flag_ = true; }
    ~TotalsBatchScope() { flag_ = false; }
    TotalsBatchScope(const TotalsBatchScope&) = delete;
    TotalsBatchScope& operator=(const TotalsBatchScope&) = delete;

    void End() noexcept { flag_ = false; }

private:
    bool& flag_;
};

// Records come from a device buffer and need not be aligned for their fields.
template <typename T>
T UsnField(const unsigned char* bytes, size_t offset) noexcept {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

bool IsUsnEngineFileName(std::wstring_view name) {
    if (IsChangeFeedFile(name)) return true;
    return name.size() >= kUsnEngineFilePrefix.size() &&
           NamesEqualFolded(name.substr(0, kUsnEngineFilePrefix.size()), kUsnEngineFilePrefix);
}

bool UsnNodeInRange(const Engine& engine, int32_t node) noexcept { return node >= 0 && node < engine.NodeCount(); }

// Where a created, renamed or moved item goes.
struct UsnPlacement {
    int32_t parent = kNoNode;
    uint8_t flags = 0;
};

// Which node the record acts on; for a file with several hard links, which of its links. False
// when the record turns out to change nothing.
bool ChooseUsnNode(Engine& engine, UsnApplyContext& apply, bool link_change) {
    Engine::VolState& volume = apply.volume;
    apply.node = engine.FindNodeByFrn(volume, apply.reference);
    if (!apply.directory) {
        engine.FindNodesByFrn(volume, apply.reference, apply.links);
        if (!apply.links.empty()) {
            const bool kept = apply.node >= 0 && !engine.IsNodeDeleted(apply.node) &&
                              std::find(apply.links.begin(), apply.links.end(), apply.node) != apply.links.end();
            if (!kept) apply.node = apply.links.front();
        }
    }
    const bool places = (apply.reason & (USN_REASON_FILE_CREATE | USN_REASON_RENAME_NEW_NAME)) != 0;
    if (!link_change && !(apply.links.size() >= 2 && !apply.own_delete && places)) return true;

    // The link the record names: the one under its parent with its name.
    const int32_t parent = engine.FindNodeByFrn(volume, apply.parent_reference);
    int32_t match = kNoNode;
    if (parent >= 0) {
        for (const int32_t link : apply.links) {
            if (engine.GetNode(link).parent == parent && NamesEqualFolded(engine.GetNodeName(link), apply.name)) {
                match = link;
                break;
            }
        }
    }

    if (link_change) {
        // A link was added or removed; whether the named place still leads to the file says which.
        if (parent < 0) return false;
        const std::wstring folder = engine.NodePath(parent);
        if (folder.empty()) return false;
        const bool leads_to_file = engine.FileReferenceOfPath(JoinUsnPath(folder, apply.name)) == apply.reference;
        if (leads_to_file && match < 0) {
            apply.reason = (apply.reason & kUsnDetailsReasons) | USN_REASON_FILE_CREATE;
            apply.node = kNoNode;
            return true;
        }
        if (leads_to_file) {
            if ((apply.reason & kUsnDetailsReasons) == 0) return false;
            apply.node = match;
            return true;
        }
        if (match < 0) return false;
        apply.reason = USN_REASON_FILE_DELETE;
        apply.node = match;
        return true;
    }

    if (match >= 0) {
        apply.node = match;
        return true;
    }
    // The link that was renamed is the one whose place no longer leads to the file; when every
    // link still does, the record adds a further one.
    apply.node = kNoNode;
    for (const int32_t link : apply.links) {
        if (engine.FileReferenceOfPath(engine.NodePath(link)) != apply.reference) {
            apply.node = link;
            break;
        }
    }
    return true;
}

UsnApply DeleteUsnNode(Engine& engine, UsnApplyContext& apply) {
    if (apply.own_delete) {
        for (const int32_t link : apply.links) engine.RemoveLinkNode(apply, link);
    }
    const int32_t node = apply.node;
    if (!UsnNodeInRange(engine, node) || engine.IsNodeDeleted(node)) return UsnApply::Ignored;

    // Readers are told while the node still has its path.
    engine.PublishUsnChange(apply, ChangeKind::Deleted, node);
    apply.volume.departed.erase(apply.reference);
    const NodeRecord record = engine.GetNode(node);
    engine.deleted_ids.insert(node);
    ++engine.deleted_count;
    engine.RemoveChildIndex(record.parent, engine.GetNodeName(node), node);
    engine.MarkIndexChanged();
    if (apply.log != nullptr) apply.log->AppendRemove(node);
    return UsnApply::TreeChanged;
}

// The new parent and flags of a created, renamed or moved item, after the walk from the parent to
// the volume's top node shows that the place fits the tree. False when it does not (the volume's
// journal_id is then 0) or when the engine stops meanwhile.
bool PlaceUsnItem(Engine& engine, UsnApplyContext& apply, UsnPlacement& place) {
    Engine::VolState& volume = apply.volume;
    const int32_t known_parent = engine.FindNodeByFrn(volume, apply.parent_reference);
    place.parent = known_parent != kNoNode ? known_parent : volume.root_id;
    place.flags = apply.directory ? NodeFlags::Directory : 0;
    const std::wstring path = !apply.resolved_parent_path.empty()
                                  ? JoinUsnPath(apply.resolved_parent_path, apply.name)
                                  : JoinUsnPath(engine.NodePath(place.parent), apply.name);
    // An item whose folder is not in the index hangs under the volume's top node, where its path
    // would be a wrong one: it is kept, so that later records find it, but never reported.
    if (known_parent == kNoNode || engine.IsSkippedName(place.parent == volume.root_id, apply.name) ||
        engine.IsUnderExcludedPath(path)) {
        place.flags |= NodeFlags::Excluded;
    }
    if (place.parent == volume.root_id) return true;

    const int32_t count = engine.NodeCount();
    // Brent's cycle detection: the guard moves to the current node at every power of two steps.
    uint64_t power = 1;
    uint64_t length = 1;
    int32_t guard = kNoNode;
    for (int32_t current = place.parent; current != volume.root_id;) {
        if (!engine.running.load()) return false;
        bool fits = current != apply.node && current >= 0 && current < count && current != guard;
        NodeRecord record;
        if (fits) {
            record = engine.GetNode(current);
            fits = (record.flags & NodeFlags::Directory) != 0 && !engine.IsNodeDeleted(current);
        }
        if (!fits) {
            // A folder moved into its own subtree, or a place under a file or a deleted folder:
            // the tree no longer matches the volume, which is rebuilt.
            engine.MarkJournalGap();
            volume.journal_id = 0;
            return false;
        }
        if ((record.flags & NodeFlags::Excluded) != 0) place.flags |= NodeFlags::Excluded;
        if (length == power) {
            guard = current;
            power *= 2;
            length = 0;
        }
        ++length;
        current = record.parent;
    }
    return true;
}

UsnApply MoveUsnNode(Engine& engine, UsnApplyContext& apply, const UsnPlacement& place) {
    const int32_t node = apply.node;
    const int32_t base_count = engine.NodeCount() - engine.overlay.Count();
    const NodeRecord old = engine.GetNode(node);
    const bool was_deleted = engine.IsNodeDeleted(node);
    if (old.parent != place.parent) engine.preorder_valid = false;
    const size_t length = std::min<size_t>(apply.name.size(), kMaxStoredNameUnits);
    const std::wstring_view stored_name(apply.name.data(), length);

    // What allocates comes first, so that running out of memory leaves the node where it was.
    NodeOverride* change = node < base_count ? &engine.overrides[node] : nullptr;
    const auto offset = static_cast<uint32_t>(engine.overlay.names.size());
    engine.overlay.names.insert(engine.overlay.names.end(), stored_name.begin(), stored_name.end());

    engine.RemoveChildIndex(old.parent, engine.GetNodeName(node), node);
    if (engine.deleted_ids.erase(node) != 0) --engine.deleted_count;
    if (was_deleted) {
        // The node comes back with whatever still hangs below it, which no total counts any more.
        engine.folder_totals.valid = false;
        engine.folder_totals.totals.clear();
    }
    if (change != nullptr) {
        if (change->has_name) engine.name_waste += change->name_length;
        change->parent = place.parent;
        change->flags = place.flags;
        change->has_parent = true;
        change->name_offset = offset;
        change->name_length = static_cast<uint16_t>(length);
        change->has_name = true;
    } else {
        NodeRecord& stored = engine.overlay.nodes[static_cast<size_t>(node - base_count)];
        engine.name_waste += stored.name_length;
        stored.parent = place.parent;
        stored.flags = place.flags;
        stored.name_offset = offset;
        stored.name_length = static_cast<uint16_t>(length);
        // A replayed change of an overlay node lives in an override, which the reads prefer: the
        // record now holds the node's place alone.
        if (const auto found = engine.overrides.find(node); found != engine.overrides.end()) {
            if (found->second.has_name) engine.name_waste += found->second.name_length;
            found->second.has_parent = false;
            found->second.has_name = false;
        }
    }
    engine.AddChildIndex(place.parent, stored_name, node);

    if (apply.directory && (old.parent != place.parent || old.flags != place.flags ||
                            (apply.reason & USN_REASON_RENAME_NEW_NAME) != 0)) {
        engine.RefreshExcludedSubtree(node, apply.log);
    }
    engine.RefreshNodeDetails(apply, node);
    engine.MarkIndexChanged();
    if (apply.log != nullptr) {
        const NodeDetails details = engine.GetNodeDetails(node);
        apply.log->AppendChange(node, DeltaChange::ParentAndFlags | DeltaChange::Name | DeltaChange::Details,
                                place.parent, place.flags, details.modified, details.size, stored_name);
    }
    engine.PublishUsnChange(
        apply, (apply.reason & USN_REASON_RENAME_NEW_NAME) != 0 ? ChangeKind::PathChanged : ChangeKind::Created,
        node);
    return UsnApply::TreeChanged;
}

UsnApply AddUsnNode(Engine& engine, UsnApplyContext& apply, const UsnPlacement& place) {
    if (engine.NodeCount() >= kUsnMostNodes) {
        return apply.details_changed ? UsnApply::DetailsChanged : UsnApply::Ignored;
    }
    apply.node = engine.AddNode(engine.overlay, place.parent, apply.name, place.flags, apply.reference, 0, 0, true,
                                &apply.volume);
    engine.RefreshNodeDetails(apply, apply.node);
    engine.MarkIndexChanged();
    if (apply.log != nullptr) {
        const NodeDetails details = engine.GetNodeDetails(apply.node);
        apply.log->AppendAdd(apply.node, place.parent, place.flags, details.modified, details.size, apply.name,
                             apply.reference);
    }
    engine.PublishUsnChange(apply, ChangeKind::Created, apply.node);
    return UsnApply::TreeChanged;
}

// The record after its node is chosen, with totals_batch set.
UsnApply ApplyChosenUsnRecord(Engine& engine, UsnApplyContext& apply, bool tree, bool details) {
    Engine::VolState& volume = apply.volume;
    if (apply.node == volume.root_id) return UsnApply::Ignored;

    if (const auto found = volume.departed.find(apply.reference); found != volume.departed.end()) {
        apply.old_path = found->second;
        apply.had_departed = true;
    } else if (apply.node >= 0) {
        apply.old_path = engine.NodePath(apply.node);
    }
    apply.was_visible = UsnNodeInRange(engine, apply.node) &&
                        (engine.GetNode(apply.node).flags & NodeFlags::Excluded) == 0 &&
                        !engine.IsUnderExcludedPath(apply.old_path);
    if ((apply.reason & USN_REASON_RENAME_NEW_NAME) != 0 &&
        engine.FindNodeByFrn(volume, apply.parent_reference) == kNoNode) {
        // Paths are published in the form the index gives them, without the long-path prefix.
        apply.resolved_parent_path = StripLongPathPrefix(
            engine.volume_access.FinalPathOfFileId(static_cast<wchar_t>(volume.drive_letter), apply.parent_reference));
    }
    apply.log = engine.DeltaLogFor(static_cast<wchar_t>(volume.drive_letter));

    if ((apply.reason & USN_REASON_FILE_DELETE) != 0) return DeleteUsnNode(engine, apply);

    // The place is checked before anything changes, so a record refused for its place leaves the
    // index, its log and the feeds as they were.
    UsnPlacement place;
    if (tree && !PlaceUsnItem(engine, apply, place)) return UsnApply::Ignored;

    const int32_t node = apply.node;
    if (details && UsnNodeInRange(engine, node)) {
        engine.RefreshNodeDetails(apply, node);
        for (const int32_t link : apply.links) {
            if (link == node || !UsnNodeInRange(engine, link) || engine.IsNodeDeleted(link)) continue;
            const TotalsNodeInfo before = engine.GetTotalsNodeInfo(link);
            engine.RefreshNodeDetails(apply, link);
            engine.totals_change_count.fetch_add(1);
            engine.AdjustFolderTotals(link, before, engine.GetTotalsNodeInfo(link));
        }
    }
    if (!tree) {
        if (!apply.details_changed) return UsnApply::Ignored;
        engine.PublishUsnChange(apply, ChangeKind::Modified, node);
        return UsnApply::DetailsChanged;
    }
    return UsnNodeInRange(engine, node) ? MoveUsnNode(engine, apply, place) : AddUsnNode(engine, apply, place);
}

UsnApply ApplyCheckedUsnRecord(Engine& engine, Engine::VolState& volume, const unsigned char* bytes) {
    if (!engine.running.load()) return UsnApply::Ignored;
    UsnApplyContext apply(volume);
    apply.reference = UsnField<uint64_t>(bytes, offsetof(USN_RECORD_V2, FileReferenceNumber));
    apply.parent_reference = UsnField<uint64_t>(bytes, offsetof(USN_RECORD_V2, ParentFileReferenceNumber));
    apply.timestamp = UsnField<uint64_t>(bytes, offsetof(USN_RECORD_V2, TimeStamp));
    apply.reason = UsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, Reason));
    apply.directory =
        (UsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, FileAttributes)) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto name_offset = UsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, FileNameOffset));
    const size_t name_units = UsnField<uint16_t>(bytes, offsetof(USN_RECORD_V2, FileNameLength)) / sizeof(wchar_t);
    apply.name.resize(name_units);
    std::memcpy(apply.name.data(), bytes + name_offset, name_units * sizeof(wchar_t));

    if (IsUsnEngineFileName(apply.name)) return UsnApply::Ignored;
    if (engine.index_dir_reference != 0 &&
        std::towupper(static_cast<wchar_t>(volume.drive_letter)) == static_cast<wchar_t>(engine.index_dir_drive) &&
        (apply.reference == engine.index_dir_reference || apply.parent_reference == engine.index_dir_reference)) {
        return UsnApply::Ignored;
    }
    if (apply.name.empty()) return UsnApply::Ignored;
    apply.own_delete = (apply.reason & USN_REASON_FILE_DELETE) != 0;
    const bool link_change =
        !apply.directory && !apply.own_delete && (apply.reason & USN_REASON_HARD_LINK_CHANGE) != 0;
    if ((apply.reason & (kUsnTreeReasons | kUsnDetailsReasons)) == 0 && !link_change) return UsnApply::Ignored;

    if (!ChooseUsnNode(engine, apply, link_change)) return UsnApply::Ignored;
    const bool tree = (apply.reason & kUsnTreeReasons) != 0;
    const bool details = (apply.reason & kUsnDetailsReasons) != 0;

    const TotalsNodeInfo before = engine.GetTotalsNodeInfo(apply.node);
    TotalsBatchScope batch(engine.totals_batch);
    const UsnApply result = ApplyChosenUsnRecord(engine, apply, tree, details);
    batch.End();
    engine.totals_change_count.fetch_add(1);
    if (apply.node >= 0) engine.AdjustFolderTotals(apply.node, before, engine.GetTotalsNodeInfo(apply.node));
    return result;
}

}  // namespace

Engine::UsnApply Engine::ApplyUsnLocked(VolState& volume, const USN_RECORD_V2* record) {
    // The caller vouches for RecordLength bytes; nothing past the length field is read before
    // the record's lengths and name bounds have passed their checks.
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    const size_t available = bytes != nullptr ? UsnField<uint32_t>(bytes, offsetof(USN_RECORD_V2, RecordLength)) : 0;
    if (!AcceptUsnRecordLocked(volume, bytes, available)) return UsnApply::Ignored;
    // A record looks its references up several times; the volume's pairs are indexed from its
    // first record on, which costs nothing once done.
    volume.frn_appended.StartIndexing();
    volume.frn_unsorted.StartIndexing();
    try {
        return ApplyCheckedUsnRecord(*this, volume, bytes);
    } catch (const std::bad_alloc&) {
        // The record may be half applied, in the nodes and in the delta log: the volume can no
        // longer follow its journal and is rebuilt. The totals batch has ended, so this drops the
        // totals as well, and queries stop reusing what they matched before.
        MarkIndexChanged();
        volume.journal_id = 0;
        MarkJournalGap();
        FailOperation("index_usn_apply_out_of_memory", ERROR_NOT_ENOUGH_MEMORY, {});
        return UsnApply::Ignored;
    }
}

void Engine::RefreshNodeDetails(UsnApplyContext& apply, int32_t node) {
    const std::wstring path = NodePath(node);
    if (path.empty()) return;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A file that cannot be read now keeps the details it had.
    if (!volume_access.GetAttributesEx(path, data)) return;
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const uint32_t modified = FileTimeToUnixSeconds(data.ftLastWriteTime);
    const NodeDetails current = GetNodeDetails(node);
    if (size == current.size && modified == current.modified && (apply.reason & kUsnDataReasons) == 0) return;

    const NodeDetails fresh{modified, size};
    const int32_t base_count = NodeCount() - overlay.Count();
    if (node < base_count) {
        const NodeRecord record = GetNode(node);
        NodeOverride& change = overrides[node];
        if (!change.has_parent) {
            change.parent = record.parent;
            change.flags = record.flags;
            change.has_parent = true;
        }
        change.details = fresh;
        change.has_details = true;
    } else {
        overlay.details[static_cast<size_t>(node - base_count)] = fresh;
        if (const auto found = overrides.find(node); found != overrides.end()) found->second.has_details = false;
    }
    if (apply.log != nullptr) apply.log->AppendChange(node, DeltaChange::Details, kNoNode, 0, modified, size, {});
    MarkIndexChanged();
    apply.details_changed = true;
}

}  // namespace quorl::index
