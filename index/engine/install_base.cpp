#include <algorithm>

#include "index/engine/engine.h"
#include "index/engine/snapshot_format.h"

namespace quorl::index {

namespace {

// The key is read up to its first NUL and never past its field, terminated or not.
std::wstring StoredVolumeKey(const SnapshotVolume& record) {
    const wchar_t* begin = record.volume_key;
    const wchar_t* end = std::find(begin, begin + kVolumeKeyUnits, L'\0');
    return std::wstring(begin, end);
}

Engine::VolState VolumeStateOf(const SnapshotVolume& record, const MappedIndex& mapped) {
    Engine::VolState volume;
    volume.drive_letter = record.drive_letter;
    volume.kind = record.kind;
    volume.node_count = record.node_count;
    volume.journal_id = record.journal_id;
    volume.next_usn = record.next_usn;
    volume.root_id = record.root_id;
    volume.first_id = record.first_id;
    volume.volume_key = StoredVolumeKey(record);
    if (record.frn_count != 0 &&
        TableFits(record.frn_entries_offset, record.frn_count, sizeof(FrnEntry), mapped.mapped_size)) {
        const auto* view = static_cast<const uint8_t*>(mapped.view.Get());
        volume.frn_sorted = reinterpret_cast<const FrnEntry*>(view + record.frn_entries_offset);
        volume.frn_sorted_count = record.frn_count;
    }
    return volume;
}

}  // namespace

void Engine::InstallBase(std::unique_ptr<MappedIndex> mapped) {
    // Feed readers holding ids of the old base must start over, and the pinyin lists name the old
    // base's ids: the lookup must not serve them for the new one. The journal's records belong to
    // the old generation.
    feed_generation.fetch_add(1);
    change_journal.Clear();
    pinyin_base = nullptr;
    pinyin_state = 0;
    pinyin_candidates.clear();
    for (std::vector<int32_t>& bucket : pinyin_buckets) bucket.clear();

    // The attached volume shards are slices of the old base: they go before it does, and only the
    // shards published with the new base's stamp attach again below.
    volume_shards.clear();
    shards_attached = false;

    if (mapped) {
        base = std::move(*mapped);
    } else {
        base.Close();
    }
    mapped.reset();
    ++index_generation;

    NodeTables empty;
    std::swap(overlay, empty);
    overrides.clear();
    deleted_ids.clear();
    volumes.clear();
    excluded_root_ids.clear();
    deleted_count = 0;
    name_waste = 0;
    structural_changes = 0;
    last_change_tick = 0;
    preorder_valid = true;

    base_built = base.header != nullptr ? base.header->built : 0;
    if (base.volumes != nullptr) {
        volumes.reserve(base.volume_count);
        for (uint32_t i = 0; i < base.volume_count; ++i) volumes.push_back(VolumeStateOf(base.volumes[i], base));
    }

    RebuildChildIndex();
    indexed_count.store(static_cast<uint64_t>(NodeCount()));
    AttachVolumeShards();
    MarkIndexChanged();
    StartPinyinBuild();
}

}  // namespace quorl::index
