#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"
#include "index/engine/node_names.h"
#include "index/engine/notify_records.h"
#include "index/host/search_trace.h"

namespace quorl::index {

namespace {

constexpr std::wstring_view kOwnFilePrefix = L"quorl-index";
constexpr wchar_t kUnsavedChangesStatus[] = L"索引更新尚未保存，需要重新扫描；请检查索引目录权限及磁盘空间";
// Every group of a change record: parent and flags, details and name.
constexpr uint8_t kAllChangeBits = DeltaChange::ParentAndFlags | DeltaChange::Details | DeltaChange::Name;

bool NotifySameIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The engine's own files: the index files and the change feeds.
bool IsOwnIndexFileName(std::wstring_view leaf) {
    if (IsChangeFeedFile(leaf)) return true;
    return leaf.size() >= kOwnFilePrefix.size() &&
           NotifySameIgnoringCase(leaf.substr(0, kOwnFilePrefix.size()), kOwnFilePrefix);
}

std::wstring_view LeafOf(std::wstring_view path) noexcept {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

// Whether the path lies below the folder, ignoring case as the excluded paths are matched.
bool IsStrictlyBelow(std::wstring_view path, std::wstring_view folder) noexcept {
    return !folder.empty() && path.size() > folder.size() &&
           (path[folder.size()] == L'\\' || path[folder.size()] == L'/') &&
           NotifySameIgnoringCase(path.substr(0, folder.size()), folder);
}

bool IsDirectoryAttributes(DWORD attributes) noexcept {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

NodeDetails DetailsOfAttributes(const WIN32_FILE_ATTRIBUTE_DATA& data) noexcept {
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {FileTimeToUnixSeconds(data.ftLastWriteTime), size};
}

// What one record does to the index: the live node store, the published change and the log.
class NotifyApplier {
public:
    NotifyApplier(Engine& engine, const std::wstring& root, std::wstring& pending)
        : engine_(engine), root_(root), pending_(pending) {}

    void Apply(uint32_t action, const std::wstring& full_path) {
        if (action != NotifyAction::Modified) {
            ++engine_.structural_changes;
            engine_.last_change_tick = engine_.volume_access.GetTickCount64();
        }

        ChangeRecord change;
        change.path = full_path;
        const int32_t node = engine_.FindPath(full_path);
        change.is_directory = node >= 0 && (engine_.GetNode(node).flags & NodeFlags::Directory) != 0;
        int32_t renamed = kNoNode;
        bool probed = false;
        WIN32_FILE_ATTRIBUTE_DATA probe{};
        switch (action) {
            case NotifyAction::Added:
                change.kind = ChangeKind::Created;
                change.is_directory = IsDirectoryAttributes(engine_.volume_access.GetAttributes(full_path));
                break;
            case NotifyAction::Removed: change.kind = ChangeKind::Deleted; break;
            case NotifyAction::RenamedNewName:
                change.kind = ChangeKind::PathChanged;
                change.old_path = pending_;
                renamed = engine_.FindPath(pending_);
                if (renamed >= 0) {
                    change.is_directory = (engine_.GetNode(renamed).flags & NodeFlags::Directory) != 0;
                } else {
                    // Moved in from outside, or the old name was lost: what arrived is only known
                    // by asking the file system. An old name the walk leaves out loses nothing:
                    // the item comes from a place the index never held.
                    if (pending_.empty() || !IsLeftOut(pending_)) engine_.MarkJournalGap();
                    probed = engine_.volume_access.GetAttributesEx(full_path, probe);
                    change.is_directory = probed && (probe.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                }
                break;
            default: break;
        }

        if (action != NotifyAction::RenamedOldName) Publish(change);

        const int32_t before = engine_.NodeCount();
        const int32_t logged = action == NotifyAction::RenamedNewName ? renamed : node;
        DeltaLog* log = engine_.DeltaLogFor(0);
        switch (action) {
            case NotifyAction::Added:
                if (!IsLeftOut(full_path)) ApplyAdded(full_path);
                break;
            case NotifyAction::Removed: ApplyRemoved(full_path, log); break;
            case NotifyAction::Modified: ApplyModified(full_path); break;
            case NotifyAction::RenamedOldName: pending_ = full_path; break;
            case NotifyAction::RenamedNewName:
                if (IsLeftOut(full_path)) {
                    // Moved where the walk would not have it: it leaves the index as if removed.
                    if (renamed >= 0) {
                        RemoveWithSubtree(renamed, log);
                        engine_.MarkIndexChanged();
                    }
                } else if (renamed >= 0) {
                    ApplyRenamed(renamed, pending_, full_path, log);
                } else {
                    ApplyArrived(full_path, probed, probe, before);
                }
                pending_.clear();
                break;
            default: break;
        }

        if (action == NotifyAction::Added || action == NotifyAction::Removed || action == NotifyAction::Modified ||
            action == NotifyAction::RenamedNewName) {
            LogChange(log, before, logged);
        }
    }

private:
    // What a walk of the watched root would not index, so no change may bring it in.
    bool IsLeftOut(std::wstring_view full_path) const { return engine_.IsPathLeftOutOfWalk(root_, full_path); }

    void Publish(const ChangeRecord& change) {
        TraceSearchEvent("filename_event", engine_.latest_sequence + 1, change.path);
        engine_.AppendToChangeJournal(change);
        engine_.change_feed.RecordChange(change);
    }

    // Details of a node as the file system reported them; a base node keeps them in its override
    // and so does an overlay node that already has them there (a replayed change).
    void StoreDetails(int32_t id, const NodeDetails& details) {
        const int32_t base_count = MappedNodeCount(engine_.base);
        if (id < base_count) {
            const NodeRecord current = engine_.GetNode(id);
            NodeOverride& change = engine_.overrides[id];
            change.parent = current.parent;
            change.flags = current.flags;
            change.has_parent = true;
            change.details = details;
            change.has_details = true;
            return;
        }
        engine_.overlay.details[static_cast<size_t>(id - base_count)] = details;
        const auto found = engine_.overrides.find(id);
        if (found != engine_.overrides.end() && found->second.has_details) found->second.details = details;
    }

    void ApplyAdded(const std::wstring& full_path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const bool found = engine_.volume_access.GetAttributesEx(full_path, data);
        const bool folder = found && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const int32_t id = engine_.EnsurePath(engine_.overlay, full_path, folder, true);
        if (id >= 0 && found) StoreDetails(id, DetailsOfAttributes(data));
        engine_.indexed_count.store(static_cast<uint64_t>(engine_.NodeCount()));
        engine_.MarkIndexChanged();
    }

    void ApplyRemoved(const std::wstring& full_path, DeltaLog* log) {
        const int32_t id = engine_.FindPath(full_path);
        if (id < 0 || engine_.IsNodeDeleted(id)) return;
        RemoveWithSubtree(id, log);
        engine_.MarkIndexChanged();
    }

    // Marks a live node deleted with everything below it; the log gets the removals below it, and
    // the node's own removal is for the caller to log.
    void RemoveWithSubtree(int32_t id, DeltaLog* log) {
        const NodeRecord record = engine_.GetNode(id);
        engine_.RemoveChildIndex(record.parent, engine_.GetNodeName(id), id);
        engine_.deleted_ids.insert(id);
        ++engine_.deleted_count;
        // What lay in a removed folder is gone with it; left live it would hang below a deleted
        // node, which no later merge or replay accepts.
        if ((record.flags & NodeFlags::Directory) != 0) engine_.MarkSubtreeDeleted(id, log);
    }

    void ApplyModified(const std::wstring& full_path) {
        const int32_t id = engine_.FindPath(full_path);
        if (id < 0) return;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!engine_.volume_access.GetAttributesEx(full_path, data)) return;
        const NodeDetails old_details = engine_.GetNodeDetails(id);
        const NodeDetails details = DetailsOfAttributes(data);
        StoreDetails(id, details);
        if (details.size != old_details.size || details.modified != old_details.modified) engine_.MarkIndexChanged();
    }

    void ApplyRenamed(int32_t id, const std::wstring& old_path, const std::wstring& full_path, DeltaLog* log) {
        const size_t separator = full_path.find_last_of(L"\\/");
        const NodeRecord current = engine_.GetNode(id);
        const int32_t parent = separator == std::wstring::npos
                                   ? current.parent
                                   : engine_.EnsurePath(engine_.overlay, full_path.substr(0, separator), true, true);
        // A new folder that passes through a file has marked a gap; the node stays where it was
        // until the rebuild.
        if (parent < 0) return;
        // A new folder at or below the moved node would make the node its own ancestor, which no
        // merge or replay accepts: notifications that contradict the tree leave it for the rebuild.
        if (IsAtOrBelow(parent, id)) {
            engine_.MarkJournalGap();
            return;
        }
        if (parent != current.parent) engine_.preorder_valid = false;
        engine_.RemoveChildIndex(current.parent, engine_.GetNodeName(id), id);

        std::wstring_view leaf = LeafOf(full_path);
        if (leaf.size() > kMaxStoredNameUnits) leaf = leaf.substr(0, kMaxStoredNameUnits);
        auto& pool = engine_.overlay.names;
        const auto offset = static_cast<uint32_t>(pool.size());
        const auto length = static_cast<uint16_t>(leaf.size());
        pool.insert(pool.end(), leaf.begin(), leaf.end());

        const int32_t base_count = MappedNodeCount(engine_.base);
        if (id < base_count) {
            NodeOverride& change = engine_.overrides[id];
            if (change.has_name) engine_.name_waste += change.name_length;
            change.parent = parent;
            change.flags = current.flags;
            change.has_parent = true;
            change.name_offset = offset;
            change.name_length = length;
            change.has_name = true;
        } else {
            NodeRecord& stored = engine_.overlay.nodes[static_cast<size_t>(id - base_count)];
            engine_.name_waste += stored.name_length;
            stored.parent = parent;
            stored.name_offset = offset;
            stored.name_length = length;
            // A replayed change to an overlay node lives in an override, which the reads prefer.
            if (const auto found = engine_.overrides.find(id); found != engine_.overrides.end()) {
                NodeOverride& change = found->second;
                if (change.has_parent) change.parent = parent;
                if (change.has_name) {
                    engine_.name_waste += change.name_length;
                    change.name_offset = offset;
                    change.name_length = length;
                }
            }
        }
        engine_.AddChildIndex(parent, leaf, id);
        if ((current.flags & NodeFlags::Directory) != 0) RefreshExclusionsBelow(old_path, full_path, log);
        engine_.MarkIndexChanged();
    }

    // A moved folder carries its contents past the excluded paths: what now lies under one leaves
    // the index, and what lay under one at the old place comes in as the walk would find it. Names
    // move unchanged, so only the excluded paths below either place can change anything.
    void RefreshExclusionsBelow(const std::wstring& old_path, const std::wstring& new_path, DeltaLog* log) {
        std::vector<std::wstring> returning;
        for (const std::wstring& excluded : engine_.excluded_paths) {
            if (IsStrictlyBelow(excluded, new_path)) {
                const int32_t id = engine_.FindPath(excluded);
                if (id >= 0) {
                    RemoveWithSubtree(id, log);
                    if (log != nullptr) log->AppendRemove(id);
                }
            }
            if (IsStrictlyBelow(excluded, old_path)) returning.push_back(new_path + excluded.substr(old_path.size()));
        }
        // A folder comes back with its whole walk before anything below it is looked at, which
        // would otherwise make it a bare node on the way.
        std::stable_sort(returning.begin(), returning.end(),
                         [](const std::wstring& a, const std::wstring& b) { return a.size() < b.size(); });
        for (const std::wstring& path : returning) {
            if (IsLeftOut(path)) continue;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (!engine_.volume_access.GetAttributesEx(path, data)) continue;
            const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const int32_t before = engine_.NodeCount();
            const int32_t id = engine_.EnsurePath(engine_.overlay, path, folder, true);
            if (id < before) continue;
            StoreDetails(id, DetailsOfAttributes(data));
            if (folder) engine_.WalkFolderInto(engine_.overlay, true, id, path, 0);
        }
        if (!returning.empty()) engine_.indexed_count.store(static_cast<uint64_t>(engine_.NodeCount()));
    }

    bool IsAtOrBelow(int32_t node, int32_t ancestor) const {
        const int32_t count = engine_.NodeCount();
        for (int32_t step = 0; node >= 0 && step <= count; ++step) {
            if (node == ancestor) return true;
            node = engine_.GetNode(node).parent;
        }
        return false;
    }

    // A new name whose old one is unknown or lay where the walk leaves things out: the item is
    // added like a created one, and a folder's contents are walked, since no notification will
    // ever name what it brought along.
    void ApplyArrived(const std::wstring& full_path, bool probed, const WIN32_FILE_ATTRIBUTE_DATA& probe,
                      int32_t before) {
        const bool folder = probed && (probe.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const int32_t id = engine_.EnsurePath(engine_.overlay, full_path, folder, true);
        if (id >= 0 && probed) StoreDetails(id, DetailsOfAttributes(probe));
        // A folder the index already held keeps the children it has.
        if (id >= before && folder) engine_.WalkFolderInto(engine_.overlay, true, id, full_path, 0);
        engine_.indexed_count.store(static_cast<uint64_t>(engine_.NodeCount()));
        engine_.MarkIndexChanged();
    }

    void LogChange(DeltaLog* log, int32_t before, int32_t node) {
        if (log == nullptr) {
            engine_.rebuild_requested.store(true);
            engine_.SetStatusText(kUnsavedChangesStatus);
            return;
        }
        const int32_t count = engine_.NodeCount();
        for (int32_t id = before; id < count; ++id) {
            const NodeRecord record = engine_.GetNode(id);
            const NodeDetails details = engine_.GetNodeDetails(id);
            log->AppendAdd(id, record.parent, record.flags, details.modified, details.size, engine_.GetNodeName(id), 0);
        }
        if (node < 0 || node >= before) return;
        if (engine_.IsNodeDeleted(node)) {
            log->AppendRemove(node);
            return;
        }
        const NodeRecord record = engine_.GetNode(node);
        const NodeDetails details = engine_.GetNodeDetails(node);
        log->AppendChange(node, kAllChangeBits, record.parent, record.flags, details.modified, details.size,
                          engine_.GetNodeName(node));
    }

    Engine& engine_;
    const std::wstring& root_;
    std::wstring& pending_;
};

}  // namespace

uint64_t Engine::ApplyDirectoryChange(const std::wstring& root, const uint8_t* buffer, uint32_t bytes) {
    uint64_t count = 0;
    std::wstring& pending = pending_old_paths[root];
    NotifyApplier applier(*this, root, pending);
    NotifyReader reader(buffer, bytes);
    NotifyRecord record;
    for (;;) {
        const NotifyStep step = reader.Next(record);
        if (step == NotifyStep::End) return count;
        if (step == NotifyStep::Malformed) {
            MarkJournalGap();
            return count;
        }

        std::wstring name(record.name_bytes / sizeof(wchar_t), L'\0');
        if (!name.empty()) std::memcpy(name.data(), buffer + record.name_offset, record.name_bytes);
        if (IsOwnIndexFileName(LeafOf(name))) continue;

        std::wstring full_path = root;
        if (!root.empty() && root.back() != L'\\' && !name.empty()) full_path.push_back(L'\\');
        full_path += name;
        if (!index_dir_path.empty()) {
            const std::wstring normalized = NormalizeFeedPath(full_path);
            const std::wstring_view directory = index_dir_path;
            if (normalized.size() >= directory.size() &&
                NotifySameIgnoringCase(std::wstring_view(normalized).substr(0, directory.size()), directory) &&
                (normalized.size() == directory.size() || normalized[directory.size()] == L'\\')) {
                continue;
            }
        }

        ++count;
        applier.Apply(record.action, full_path);
    }
}

}  // namespace quorl::index
