#pragma once

// One local volume as the file-name index sees it: the record that the index host's status reply
// carries for each volume and that the local volume list builds for the drives of this machine.

#include <cstdint>
#include <string>

namespace quorl::index {

// Flag bits of a volume.
// The volume information could be read (the volume is online).
inline constexpr uint32_t kVolumeInfoRead = 1u << 0;
inline constexpr uint32_t kVolumeNtfs = 1u << 1;
// The volume is indexed (or, in the local list, would be indexed by the configuration).
inline constexpr uint32_t kVolumeIndexEnabled = 1u << 2;

// Drive kinds of a volume.
inline constexpr int32_t kVolumeFixed = 0;
inline constexpr int32_t kVolumeRemovable = 1;
inline constexpr int32_t kVolumeOtherKind = 2;

struct VolumeInfo {
    // The drive string, such as "C:\".
    std::wstring rootPath;
    uint32_t flags = 0;
    // The index's entries of the volume, files and folders alike; 0 while it holds none.
    uint64_t fileCount = 0;
    uint64_t folderCount = 0;
    // The volume's key: its volume GUID path, or "DRIVE:" and the letter, upper-cased.
    std::wstring key;
    std::wstring label;
    std::wstring fileSystem;
    int32_t kind = kVolumeOtherKind;
    // The index host's state value of the volume, as it reports it.
    int32_t state = 0;
    // The state in Simplified Chinese ("等待索引" and the like); shown translated.
    std::wstring stateText;
    // How much of the volume the index holds, in percent: 100 once it is indexed.
    uint32_t progress = 0;
    // An explanation shown under the state ("无法读取该磁盘的文件变更记录"); empty when there is none.
    std::wstring detailText;
};

}  // namespace quorl::index
