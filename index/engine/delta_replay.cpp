#include <algorithm>
#include <cwctype>
#include <new>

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
// -1 for none. The adds of one log all carry its key, so the last answer is kept.
class VolumeKeyMatcher {
public:
    explicit VolumeKeyMatcher(const std::vector<Engine::VolState>& volumes) {
        normalized_.reserve(volumes.size());
        for (const Engine::VolState& volume : volumes) normalized_.push_back(NormalizeComparePath(volume.volume_key));
    }

    int32_t VolumeOf(std::wstring_view key) {
        if (has_last_ && key == last_key_) return last_volume_;
        const std::wstring wanted = NormalizeComparePath(key);
        last_volume_ = -1;
        for (size_t i = 0; i < normalized_.size(); ++i) {
            if (normalized_[i] == wanted) {
                last_volume_ = static_cast<int32_t>(i);
                break;
            }
        }
        last_key_ = key;
        has_last_ = true;
        return last_volume_;
    }

private:
    std::vector<std::wstring> normalized_;
    std::wstring last_key_;
    int32_t last_volume_ = -1;
    bool has_last_ = false;
};

uint64_t ReplayFileTime(uint32_t modified) {
    return modified == 0 ? 0 : (uint64_t{modified} + kUnixEpochAsFileTimeSeconds) * 10000000ull;
}

// Pass one: which adds the logs hold, and whether they and every change name usable ids.
struct ReplayCollection {
    bool valid = true;
    int64_t highest_changed = -1;  // the highest id a change or remove refers to
    std::vector<PendingAdd> adds;
};

bool CollectDeltaRecords(const Engine& engine, const std::vector<Engine::DeltaLogSource>& sources,
                         ReplayCollection& collection) {
    const int32_t count = engine.NodeCount();
    for (const Engine::DeltaLogSource& source : sources) {
        const auto collect = [&](DeltaOp op, int32_t node, int32_t parent, uint8_t flags, uint8_t change_bits,
                                 uint32_t modified, uint64_t size, std::wstring_view name, uint64_t file_reference,
                                 uint64_t, int64_t) {
            if (!collection.valid) return;
            switch (op) {
            case DeltaOp::Add:
                if (node < count || parent < 0 || parent >= node) {
                    collection.valid = false;
                    return;
                }
                collection.adds.push_back(
                    {source.volume_key, std::wstring(name), node, parent, flags, modified, size, file_reference});
                return;
            case DeltaOp::Change:
            case DeltaOp::Remove:
                if (node < 0) {
                    collection.valid = false;
                    return;
                }
                collection.highest_changed = std::max<int64_t>(collection.highest_changed, node);
                if (op == DeltaOp::Change && (change_bits & DeltaChange::ParentAndFlags) != 0) {
                    if (parent < kNoNode) collection.valid = false;
                    collection.highest_changed = std::max<int64_t>(collection.highest_changed, parent);
                }
                return;
            case DeltaOp::Journal:
                return;
            }
        };
        if (!ReplayDeltaLog(source.path, engine.base_built, collect)) return false;
    }
    return collection.valid;
}

// The applied name of a change goes to the overlay's pool; the one it replaces becomes waste.
void ApplyDeltaChange(Engine& engine, int32_t node, uint8_t change_bits, int32_t parent, uint8_t flags,
                      uint32_t modified, uint64_t size, std::wstring_view name) {
    const int32_t current_parent = engine.GetNode(node).parent;
    NodeOverride& change = engine.overrides[node];
    if ((change_bits & DeltaChange::ParentAndFlags) != 0) {
        if (parent != current_parent) engine.preorder_valid = false;
        change.parent = parent;
        change.flags = flags;
        change.has_parent = true;
    }
    if ((change_bits & DeltaChange::Details) != 0) {
        change.details = {modified, size};
        change.has_details = true;
    }
    if ((change_bits & DeltaChange::Name) != 0) {
        if (change.has_name) engine.name_waste += change.name_length;
        const size_t length = std::min<size_t>(name.size(), kMaxStoredNameUnits);
        change.name_offset = static_cast<uint32_t>(engine.overlay.names.size());
        change.name_length = static_cast<uint16_t>(length);
        engine.overlay.names.insert(engine.overlay.names.end(), name.begin(),
                                    name.begin() + static_cast<ptrdiff_t>(length));
        change.has_name = true;
    }
}

void ApplyDeltaRemove(Engine& engine, int32_t node) {
    if (engine.IsNodeDeleted(node)) return;
    engine.RemoveChildIndex(engine.GetNode(node).parent, engine.GetNodeName(node), node);
    engine.deleted_ids.insert(node);
    ++engine.deleted_count;
}

bool ReplayDeltasUnguarded(Engine& engine) {
    const std::vector<Engine::DeltaLogSource> sources = engine.ListDeltaLogs();
    VolumeKeyMatcher volume_keys(engine.volumes);

    ReplayCollection collection;
    if (!CollectDeltaRecords(engine, sources, collection)) return false;

    const int64_t first_new = engine.NodeCount();
    if (first_new > kLargestNodeId || static_cast<int64_t>(collection.adds.size()) > kLargestNodeId - first_new) {
        return false;
    }
    std::vector<PendingAdd>& adds = collection.adds;
    // One log's adds come in id order; only adds spread over several logs need the sort.
    const auto by_node = [](const PendingAdd& a, const PendingAdd& b) { return a.node < b.node; };
    if (!std::is_sorted(adds.begin(), adds.end(), by_node)) std::stable_sort(adds.begin(), adds.end(), by_node);
    const int64_t end_id = first_new + static_cast<int64_t>(adds.size());
    for (size_t j = 0; j < adds.size(); ++j) {
        if (adds[j].node != first_new + static_cast<int64_t>(j)) return false;
    }
    if (collection.highest_changed >= end_id) return false;

    engine.overlay.nodes.reserve(engine.overlay.nodes.size() + adds.size());
    engine.overlay.details.reserve(engine.overlay.details.size() + adds.size());
    for (const PendingAdd& add : adds) {
        const int32_t volume = volume_keys.VolumeOf(add.volume_key);
        engine.AddNode(engine.overlay, add.parent, add.name, add.flags, add.file_reference, add.size,
                       ReplayFileTime(add.modified), true,
                       volume >= 0 ? &engine.volumes[static_cast<size_t>(volume)] : nullptr);
    }

    const bool have_volumes = !engine.volumes.empty();
    if (have_volumes) {
        for (size_t i = 0; i < engine.volumes.size(); ++i) {
            const int32_t root = engine.volumes[i].root_id;
            if (root >= 0) engine.volume_memo[root] = static_cast<int32_t>(i);
        }
        engine.volume_memo.reserve(engine.volumes.size() + adds.size());
        for (const PendingAdd& add : adds) {
            const int32_t volume = volume_keys.VolumeOf(add.volume_key);
            if (volume >= 0) engine.volume_memo[add.node] = volume;
        }
        for (const PendingAdd& add : adds) {
            const int32_t volume = engine.VolumeOfNode(add.node);
            if (volume < 0 || engine.VolumeOfNode(add.parent) != volume) return false;
        }
    }

    bool valid = true;
    for (const Engine::DeltaLogSource& source : sources) {
        int32_t bound = volume_keys.VolumeOf(source.volume_key);
        if (source.volume_key.empty() && have_volumes) bound = 0;
        const auto apply = [&](DeltaOp op, int32_t node, int32_t parent, uint8_t flags, uint8_t change_bits,
                               uint32_t modified, uint64_t size, std::wstring_view name, uint64_t, uint64_t journal_id,
                               int64_t next_usn) {
            if (!valid || op == DeltaOp::Add) return;
            if (op == DeltaOp::Journal) {
                if (bound >= 0) {
                    engine.volumes[static_cast<size_t>(bound)].journal_id = journal_id;
                    engine.volumes[static_cast<size_t>(bound)].next_usn = next_usn;
                }
                return;
            }
            if (have_volumes && (bound < 0 || engine.VolumeOfNode(node) != bound)) {
                valid = false;
                return;
            }
            if (op == DeltaOp::Change && (change_bits & DeltaChange::ParentAndFlags) != 0 && have_volumes) {
                // Only a volume's root stands at the top; any other parent must be of the same volume.
                if (parent == kNoNode ? engine.volumes[static_cast<size_t>(bound)].root_id != node
                                      : engine.VolumeOfNode(parent) != bound) {
                    valid = false;
                    return;
                }
            }
            if (node < 0 || node >= engine.NodeCount()) return;
            if (op == DeltaOp::Change) {
                ApplyDeltaChange(engine, node, change_bits, parent, flags, modified, size, name);
            } else {
                ApplyDeltaRemove(engine, node);
            }
        };
        if (!ReplayDeltaLog(source.path, engine.base_built, apply) || !valid) return false;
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
    const int32_t count = NodeCount();
    std::vector<int32_t> walked;
    int32_t id = node;
    int32_t remembered = node;
    uint64_t steps = 0;
    uint64_t power = 1;
    for (;;) {
        if (const auto found = volume_memo.find(id); found != volume_memo.end()) {
            const int32_t volume = found->second;
            for (const int32_t passed : walked) volume_memo.emplace(passed, volume);
            return volume;
        }
        if (id < 0 || id >= count) return -1;
        walked.push_back(id);
        id = GetNode(id).parent;
        if (id == remembered) return -1;
        if (++steps == power) {
            // Brent's rule: the remembered node moves on at every power of two, so a cycle of any
            // length is met again within twice its length.
            remembered = id;
            power *= 2;
            steps = 0;
        }
    }
}

}  // namespace quorl::index
