#include <algorithm>
#include <climits>
#include <cwctype>
#include <new>
#include <unordered_map>

#include "app/index_clients/index_volumes.h"
#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/volume_wal_path.h"

namespace quorl::index {

namespace {

constexpr int64_t kLargestNodeId = 0x7FFFFFFF;
constexpr uint64_t kUnixEpochAsFileTimeSeconds = 11644473600ull;

uint16_t DeltaLogKey(uint16_t drive_letter) {
    return drive_letter == 0 ? 0 : static_cast<uint16_t>(std::towupper(static_cast<wchar_t>(drive_letter)));
}

// The log's file: the volume's own folder when there is one, else the per-drive name.
std::wstring ChosenDeltaLogPath(const Engine::VolState& volume) {
    std::wstring path = VolumeWalPath(volume.volume_key);
    if (path.empty()) path = DeltaLogPath(static_cast<wchar_t>(volume.drive_letter));
    return path;
}

// Opens a log; a file that cannot be continued is deleted and made anew.
void OpenOrRecreateDeltaLog(DeltaLog& log, const std::wstring& path, uint64_t built, bool& opened) {
    opened = log.Open(path, built);
    if (opened) return;
    DeleteFileW(path.c_str());
    opened = log.Open(path, built);
}

// Finds the volume of a log's key: the volume whose normalised key is the key's normalised form,
// -1 for none.
class VolumeKeyMatcher {
public:
    explicit VolumeKeyMatcher(const std::vector<Engine::VolState>& volumes) {
        normalized_.reserve(volumes.size());
        for (const Engine::VolState& volume : volumes) normalized_.push_back(NormalizeComparePath(volume.volume_key));
    }

    int32_t VolumeOf(std::wstring_view key) const {
        const std::wstring wanted = NormalizeComparePath(key);
        for (size_t i = 0; i < normalized_.size(); ++i) {
            if (normalized_[i] == wanted) return static_cast<int32_t>(i);
        }
        return -1;
    }

private:
    std::vector<std::wstring> normalized_;
};

uint64_t ReplayFileTime(uint32_t modified) {
    return modified == 0 ? 0 : (uint64_t{modified} + kUnixEpochAsFileTimeSeconds) * 10000000ull;
}

// A node's record as stored in the base or the overlay, before any override.
const NodeRecord& StoredRecord(const Engine& engine, int32_t id) {
    const int32_t base_count = engine.NodeCount() - engine.overlay.Count();
    return id < base_count ? engine.base.nodes[id] : engine.overlay.nodes[static_cast<size_t>(id - base_count)];
}

// The memo of the walk from a node up to its volume's root. The overlay's ids sit in a table by
// id: the replay seeds every add it appends, and an entry of a hash map each would cost an
// allocation per add. Every other id (the volumes' roots, the base nodes a walk passes) lives in
// the engine's volume_memo.
class ReplayVolumeMemo {
public:
    ReplayVolumeMemo(std::unordered_map<int32_t, int32_t>& sparse, int32_t table_first, int32_t table_end)
        : sparse_(sparse), first_(table_first),
          table_(static_cast<size_t>(std::max(table_end - table_first, 0)), kUnknown) {}

    // The node's volume from now on, replacing what was known.
    void Seed(int32_t id, int32_t volume) {
        if (InTable(id)) {
            table_[static_cast<size_t>(id - first_)] = volume;
        } else {
            sparse_[id] = volume;
        }
    }

    // The volume of the first remembered node on the node's parent chain, which every node passed
    // on the way then remembers too; -1 for an id out of range (the -1 above an unseeded top node
    // included) or a chain that runs in a cycle.
    int32_t VolumeOfNode(const Engine& engine, int32_t node) {
        const int32_t count = engine.NodeCount();
        walked_.clear();
        int32_t id = node;
        int32_t remembered = node;
        uint64_t steps = 0;
        uint64_t power = 1;
        for (;;) {
            if (int32_t volume = 0; Find(id, volume)) {
                for (const int32_t passed : walked_) Remember(passed, volume);
                return volume;
            }
            if (id < 0 || id >= count) return -1;
            walked_.push_back(id);
            id = engine.GetNode(id).parent;
            if (id == remembered) return -1;
            if (++steps == power) {
                // Brent's rule: the remembered node moves on at every power of two, so a cycle of
                // any length is met again within twice its length.
                remembered = id;
                power *= 2;
                steps = 0;
            }
        }
    }

private:
    static constexpr int32_t kUnknown = INT32_MIN;

    bool InTable(int32_t id) const noexcept {
        return id >= first_ && static_cast<size_t>(id - first_) < table_.size();
    }
    bool Find(int32_t id, int32_t& volume) const {
        if (InTable(id)) {
            volume = table_[static_cast<size_t>(id - first_)];
            return volume != kUnknown;
        }
        const auto found = sparse_.find(id);
        if (found == sparse_.end()) return false;
        volume = found->second;
        return true;
    }
    // Only nodes not remembered yet are passed, so nothing known is replaced.
    void Remember(int32_t id, int32_t volume) {
        if (InTable(id)) {
            table_[static_cast<size_t>(id - first_)] = volume;
        } else {
            sparse_.emplace(id, volume);
        }
    }

    std::unordered_map<int32_t, int32_t>& sparse_;
    int32_t first_;
    std::vector<int32_t> table_;
    std::vector<int32_t> walked_;
};

// The volumes one log's records belong to.
struct ReplayLog {
    int32_t key_volume = -1;  // the volume whose normalised key is the log's, -1 for none: its adds'
    int32_t bound = -1;       // the volume its changes must belong to: the key's, or the first for no key
};

// Pass one: whether every record names usable ids, and the adds. An add that comes as the next
// id (one log's adds do, in order) is appended to the overlay at once, so the adds of a single log
// are never held; the others are held until every log is read and are appended in id order then,
// when they turn out to continue the ids without a gap. Either way the overlay is the same, in id
// order.
struct ReplayCollection {
    bool valid = true;
    bool out_of_memory = false;    // appending an add to the overlay failed
    int64_t highest_changed = -1;  // the highest id a change or remove refers to
    int64_t next_id = 0;           // the id the next appended add takes
    size_t adds = 0;               // every add, appended or held
    std::vector<int32_t> add_volumes;  // by id from the first new one: the volume of the add's log
    std::vector<PendingAdd> held;
    std::vector<wchar_t> held_names;  // the pool the held adds' names lie in
    size_t removes = 0;                  // remove records, an upper bound of the ids they delete
};

// Appends one add to the overlay. It is not entered in the child index: the rebuild at the end of
// the replay enters every live node once, under its final parent and name, and an entry made now
// would only be dropped again.
void AppendReplayedAdd(Engine& engine, int32_t parent, std::wstring_view name, uint8_t flags, uint32_t modified,
                       uint64_t size, uint64_t file_reference, int32_t volume) {
    const int32_t id = engine.NodeCount();
    engine.AddNode(engine.overlay, parent, name, flags, file_reference, size, ReplayFileTime(modified), false,
                   nullptr);
    if (file_reference != 0 && volume >= 0) {
        engine.volumes[static_cast<size_t>(volume)].frn_appended.push_back({file_reference, id});
    }
}

bool CollectDeltaRecords(Engine& engine, const std::vector<Engine::DeltaLogSource>& sources,
                         const std::vector<ReplayLog>& logs, ReplayCollection& collection) {
    const int32_t count = engine.NodeCount();
    collection.next_id = count;
    for (size_t i = 0; i < sources.size(); ++i) {
        const int32_t volume = logs[i].key_volume;
        const auto collect = [&](const DeltaRecord& record) {
            if (!collection.valid) return;
            switch (record.op) {
            case DeltaOp::Add:
                if (record.node < count || record.parent < 0 || record.parent >= record.node) {
                    collection.valid = false;
                    return;
                }
                ++collection.adds;
                // An add of the largest id is refused with the count of adds below (the node count
                // would not fit an id): it is held, never appended.
                if (record.node == collection.next_id && record.node < kLargestNodeId) {
                    try {
                        AppendReplayedAdd(engine, record.parent, record.name, record.flags, record.modified,
                                          record.size, record.file_reference, volume);
                        collection.add_volumes.push_back(volume);
                    } catch (const std::bad_alloc&) {
                        collection.out_of_memory = true;
                        collection.valid = false;
                        return;
                    }
                    ++collection.next_id;
                    return;
                }
                collection.held.push_back({static_cast<uint32_t>(i), record.node, record.parent, record.flags,
                                           record.modified, record.size, record.file_reference,
                                           collection.held_names.size(), static_cast<uint16_t>(record.name.size())});
                collection.held_names.insert(collection.held_names.end(), record.name.begin(), record.name.end());
                return;
            case DeltaOp::Change:
            case DeltaOp::Remove:
                if (record.node < 0) {
                    collection.valid = false;
                    return;
                }
                collection.highest_changed = std::max<int64_t>(collection.highest_changed, record.node);
                if (record.op == DeltaOp::Remove) {
                    ++collection.removes;
                } else if ((record.change_bits & DeltaChange::ParentAndFlags) != 0) {
                    if (record.parent < kNoNode) collection.valid = false;
                    collection.highest_changed = std::max<int64_t>(collection.highest_changed, record.parent);
                }
                return;
            case DeltaOp::Journal:
                return;
            }
        };
        const bool read = ForEachDeltaRecord(sources[i].path, engine.base_built, collect);
        // The reader takes a failed allocation for a log it cannot read; the overlay's failing is
        // the replay running out of memory, as it is when the held adds are appended later.
        if (collection.out_of_memory) throw std::bad_alloc();
        if (!read) return false;
    }
    return collection.valid;
}

// Appends the held adds, which must continue the ids without a gap or a repeat.
bool AppendHeldAdds(Engine& engine, const std::vector<ReplayLog>& logs, ReplayCollection& collection) {
    std::vector<PendingAdd>& held = collection.held;
    const auto by_node = [](const PendingAdd& a, const PendingAdd& b) { return a.node < b.node; };
    if (!std::is_sorted(held.begin(), held.end(), by_node)) std::stable_sort(held.begin(), held.end(), by_node);
    for (size_t j = 0; j < held.size(); ++j) {
        if (held[j].node != collection.next_id + static_cast<int64_t>(j)) return false;
    }
    for (const PendingAdd& add : held) {
        const int32_t volume = logs[add.source].key_volume;
        const std::wstring_view name(collection.held_names.data() + add.name_offset, add.name_length);
        AppendReplayedAdd(engine, add.parent, name, add.flags, add.modified, add.size, add.file_reference, volume);
        collection.add_volumes.push_back(volume);
        ++collection.next_id;
    }
    return true;
}

// The applied name of a change goes to the overlay's pool; the one it replaces becomes waste.
void ApplyDeltaChange(Engine& engine, const DeltaRecord& record) {
    const auto [entry, created] = engine.overrides.try_emplace(record.node);
    NodeOverride& change = entry->second;
    const int32_t current_parent =
        !created && change.has_parent ? change.parent : StoredRecord(engine, record.node).parent;
    if ((record.change_bits & DeltaChange::ParentAndFlags) != 0) {
        if (record.parent != current_parent) engine.preorder_valid = false;
        change.parent = record.parent;
        change.flags = record.flags;
        change.has_parent = true;
    }
    if ((record.change_bits & DeltaChange::Details) != 0) {
        change.details = {record.modified, record.size};
        change.has_details = true;
    }
    if ((record.change_bits & DeltaChange::Name) != 0) {
        if (change.has_name) engine.name_waste += change.name_length;
        const size_t length = std::min<size_t>(record.name.size(), kMaxStoredNameUnits);
        change.name_offset = static_cast<uint32_t>(engine.overlay.names.size());
        change.name_length = static_cast<uint16_t>(length);
        engine.overlay.names.insert(engine.overlay.names.end(), record.name.begin(),
                                    record.name.begin() + static_cast<ptrdiff_t>(length));
        change.has_name = true;
    }
}

// The node leaves the child index with the rebuild at the end of the replay, which enters only
// live nodes. A node already deleted stays as it is.
void ApplyDeltaRemove(Engine& engine, int32_t node) {
    if ((engine.GetNode(node).flags & NodeFlags::Deleted) != 0) return;
    if (engine.deleted_ids.insert(node).second) ++engine.deleted_count;
}

bool ReplayDeltasUnguarded(Engine& engine) {
    const std::vector<Engine::DeltaLogSource> sources = engine.ListDeltaLogs();
    const bool have_volumes = !engine.volumes.empty();
    std::vector<ReplayLog> logs(sources.size());
    {
        const VolumeKeyMatcher volume_keys(engine.volumes);
        for (size_t i = 0; i < sources.size(); ++i) {
            logs[i].key_volume = volume_keys.VolumeOf(sources[i].volume_key);
            logs[i].bound = sources[i].volume_key.empty() && have_volumes ? 0 : logs[i].key_volume;
        }
    }

    const int64_t first_new = engine.NodeCount();
    const int32_t base_count = engine.NodeCount() - engine.overlay.Count();
    ReplayCollection collection;
    if (!CollectDeltaRecords(engine, sources, logs, collection)) return false;
    if (first_new > kLargestNodeId || static_cast<int64_t>(collection.adds) > kLargestNodeId - first_new) {
        return false;
    }
    const int64_t end_id = first_new + static_cast<int64_t>(collection.adds);
    if (collection.highest_changed >= end_id) return false;
    if (!AppendHeldAdds(engine, logs, collection)) return false;
    // The removes' ids go in without the set growing step by step. The overrides grow as they always
    // have: their order is the order later walks over them take (the child index's entries of base
    // nodes, the compacted name pool), and a table sized at once would order them differently.
    engine.deleted_ids.reserve(engine.deleted_ids.size() + collection.removes);

    // Without volumes no walk is made.
    ReplayVolumeMemo memo(engine.volume_memo, base_count, have_volumes ? static_cast<int32_t>(end_id) : base_count);
    if (have_volumes) {
        for (size_t i = 0; i < engine.volumes.size(); ++i) {
            const int32_t root = engine.volumes[i].root_id;
            if (root >= 0) memo.Seed(root, static_cast<int32_t>(i));
        }
        for (size_t j = 0; j < collection.add_volumes.size(); ++j) {
            if (collection.add_volumes[j] >= 0) {
                memo.Seed(static_cast<int32_t>(first_new + static_cast<int64_t>(j)), collection.add_volumes[j]);
            }
        }
        for (int64_t id = first_new; id < end_id; ++id) {
            const auto node = static_cast<int32_t>(id);
            const int32_t volume = memo.VolumeOfNode(engine, node);
            if (volume < 0 || memo.VolumeOfNode(engine, StoredRecord(engine, node).parent) != volume) return false;
        }
    }

    bool valid = true;
    for (size_t i = 0; i < sources.size(); ++i) {
        const int32_t bound = logs[i].bound;
        const auto apply = [&](const DeltaRecord& record) {
            if (!valid || record.op == DeltaOp::Add) return;
            if (record.op == DeltaOp::Journal) {
                if (bound >= 0) {
                    engine.volumes[static_cast<size_t>(bound)].journal_id = record.journal_id;
                    engine.volumes[static_cast<size_t>(bound)].next_usn = record.next_usn;
                }
                return;
            }
            if (have_volumes && (bound < 0 || memo.VolumeOfNode(engine, record.node) != bound)) {
                valid = false;
                return;
            }
            if (record.op == DeltaOp::Change && (record.change_bits & DeltaChange::ParentAndFlags) != 0 &&
                have_volumes) {
                // Only a volume's root stands at the top; any other parent must be of the same volume.
                if (record.parent == kNoNode ? engine.volumes[static_cast<size_t>(bound)].root_id != record.node
                                             : memo.VolumeOfNode(engine, record.parent) != bound) {
                    valid = false;
                    return;
                }
            }
            if (record.node < 0 || record.node >= engine.NodeCount()) return;
            if (record.op == DeltaOp::Change) {
                ApplyDeltaChange(engine, record);
            } else {
                ApplyDeltaRemove(engine, record.node);
            }
        };
        if (!ForEachDeltaRecord(sources[i].path, engine.base_built, apply) || !valid) return false;
    }

    HierarchyFault fault;
    if (!ValidateHierarchy(engine, &fault)) {
        diag::RecordEvent("index_replay_invalid_hierarchy",
                          {{"operation", diag::CurrentOperation()},
                           {"reason", fault.reason},
                           {"node", static_cast<uint64_t>(static_cast<int64_t>(fault.node))},
                           {"parent", static_cast<uint64_t>(static_cast<int64_t>(fault.parent))},
                           {"nodes", static_cast<uint64_t>(engine.NodeCount())}},
                          diag::kSeverityFailure);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }

    engine.RebuildChildIndex();
    const int64_t live = static_cast<int64_t>(engine.NodeCount()) - static_cast<int64_t>(engine.deleted_count);
    engine.indexed_count.store(live > 0 ? static_cast<uint64_t>(live) : 0);
    engine.MarkIndexChanged();
    return true;
}

}  // namespace

std::vector<Engine::DeltaLogSource> Engine::ListDeltaLogs() const {
    std::vector<DeltaLogSource> sources;
    if (volumes.empty()) {
        sources.push_back({std::wstring(), DeltaLogPath(0)});
        return sources;
    }
    sources.reserve(volumes.size());
    for (const VolState& volume : volumes) sources.push_back({volume.volume_key, ChosenDeltaLogPath(volume)});
    return sources;
}

DeltaLog* Engine::DeltaLogFor(wchar_t drive_letter) const {
    const auto found = delta_logs.find(DeltaLogKey(static_cast<uint16_t>(drive_letter)));
    return found == delta_logs.end() ? nullptr : found->second.get();
}

void Engine::OpenDeltaLogs() {
    for (auto& [key, log] : delta_logs) log->Close();
    delta_logs.clear();
    bool opened = false;
    if (volumes.empty()) {
        const std::wstring path = DeltaLogPath(0);
        if (path.empty()) return;
        auto log = std::make_unique<DeltaLog>();
        OpenOrRecreateDeltaLog(*log, path, base_built, opened);
        if (opened) delta_logs[0] = std::move(log);
        return;
    }
    for (const VolState& volume : volumes) {
        const std::wstring per_drive = DeltaLogPath(static_cast<wchar_t>(volume.drive_letter));
        std::wstring path = VolumeWalPath(volume.volume_key);
        if (path.empty()) path = per_drive;
        if (path.empty()) continue;
        if (!per_drive.empty() && per_drive != path) DeleteFileW(per_drive.c_str());
        auto log = std::make_unique<DeltaLog>();
        // A log that could not be opened still collects its records; each flush then reports failure.
        OpenOrRecreateDeltaLog(*log, path, base_built, opened);
        delta_logs[DeltaLogKey(volume.drive_letter)] = std::move(log);
    }
}

bool Engine::ReplayDeltasLocked() {
    volume_memo.clear();
    bool replayed = false;
    try {
        replayed = ReplayDeltasUnguarded(*this);
    } catch (const std::bad_alloc&) {
        // Memory ran out part way: the index holds half a replay, which the caller discards.
        FailOperation("index_replay_out_of_memory", ERROR_NOT_ENOUGH_MEMORY, {});
        replayed = false;
    }
    volume_memo.clear();
    return replayed;
}

int32_t Engine::VolumeOfNode(int32_t node) {
    ReplayVolumeMemo memo(volume_memo, 0, 0);
    return memo.VolumeOfNode(*this, node);
}

}  // namespace quorl::index
