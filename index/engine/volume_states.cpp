/*
 * Builds the list of volumes with their index state. The rows of the drives found now are filled
 * from the index's own records in volumes, and removable volumes that are gone but still held get
 * a row of their own at the end. The drives are asked without index_lock; the matching then runs
 * under a shared lock on it. A row and a record are paired by normalised key, or by drive letter
 * when one of the two has no key.
 */
#include <cwctype>
#include <shared_mutex>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

namespace {

constexpr wchar_t kVolumeReadyText[] = L"已就绪";
constexpr wchar_t kVolumeOfflineSearchableText[] = L"离线 · 仍可搜索";
constexpr wchar_t kVolumeIndexingText[] = L"正在建立索引";
constexpr wchar_t kVolumeFailedText[] = L"索引失败";
constexpr wchar_t kVolumeFailedDetail[] = L"无法读取该磁盘的文件变更记录";
constexpr uint32_t kVolumeHeldProgress = 100;

// The row of an unplugged removable volume whose nodes the index still holds, so that its files
// stay listed and searchable.
VolumeInfo UnpluggedVolumeRow(const Engine::VolState& volume, const IndexConfig& config) {
    VolumeInfo row;
    row.key = volume.volume_key;
    row.rootPath.push_back(static_cast<wchar_t>(volume.drive_letter));
    row.rootPath += L":\\";
    row.kind = kVolumeRemovable;
    // kVolumeInfoRead stays unset, as nothing was read from the volume itself. The exclusion is
    // looked up by key, which works without the drive.
    row.flags = kVolumeNtfs | (config.IsVolumeExcluded(volume.volume_key) ? 0u : kVolumeIndexEnabled);
    row.fileCount = volume.node_count;
    row.progress = kVolumeHeldProgress;
    row.stateText = kVolumeOfflineSearchableText;
    return row;
}

}  // namespace

std::vector<VolumeInfo> Engine::GetVolumeStates() {
    IndexConfig config = DefaultIndexConfig();
    // Within machine scope a configuration that cannot be loaded gives an empty list, not rows
    // judged by the defaults.
    if (IsMachineScope() && !volume_access.LoadConfiguration(config)) return {};
    // Asking every drive can take a while on a sleeping one, so it happens before the lock.
    std::vector<VolumeInfo> rows = volume_access.ListVolumes(config);

    std::shared_lock lock(index_lock);
    for (VolumeInfo& row : rows) {
        const auto held = FindVolStateForVolume(volumes, row);
        if (held != volumes.end()) {
            row.fileCount = held->node_count;
            row.progress = kVolumeHeldProgress;
            row.stateText = (row.flags & kVolumeInfoRead) != 0 ? kVolumeReadyText : kVolumeOfflineSearchableText;
            continue;
        }
        // A volume neither held nor enabled keeps the row as ListVolumes made it, and so does an
        // enabled one while the index is neither rebuilding nor ready.
        if ((row.flags & kVolumeIndexEnabled) == 0) continue;
        if (rebuilding.load()) {
            row.stateText = kVolumeIndexingText;
        } else if (ready.load()) {
            // An index that is ready without this volume could not follow its changes.
            row.stateText = kVolumeFailedText;
            row.detailText = kVolumeFailedDetail;
        }
    }
    for (const VolState& volume : volumes) {
        if (volume.kind != static_cast<uint32_t>(kVolumeRemovable) || VolumeListContains(rows, volume)) continue;
        rows.push_back(UnpluggedVolumeRow(volume, config));
    }
    return rows;
}

std::vector<Engine::VolState>::const_iterator Engine::FindVolStateForVolume(const std::vector<VolState>& volumes,
                                                                             const VolumeInfo& row) {
    const std::wstring row_key = NormalizeComparePath(row.key);
    for (auto volume = volumes.begin(); volume != volumes.end(); ++volume) {
        // With a key on both sides the key alone decides: a second stick that now sits at E: must
        // not take the count of the one that had the letter before.
        if (!volume->volume_key.empty() && !row.key.empty()) {
            if (NormalizeComparePath(volume->volume_key) == row_key) return volume;
            continue;
        }
        // The letter is compared in upper case, so a root of "e:\" finds a record whose
        // drive_letter is 'E'.
        if (row.rootPath.size() >= 2 &&
            volume->drive_letter == static_cast<uint16_t>(std::towupper(row.rootPath.front()))) {
            return volume;
        }
    }
    return volumes.end();
}

bool Engine::VolumeListContains(const std::vector<VolumeInfo>& rows, const VolState& volume) {
    if (volume.volume_key.empty()) return false;
    const std::wstring key = NormalizeComparePath(volume.volume_key);
    for (const VolumeInfo& row : rows) {
        if (NormalizeComparePath(row.key) == key) return true;
    }
    return false;
}

}  // namespace quorl::index
