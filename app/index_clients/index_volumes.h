#pragma once

// The local volumes that the file-name index could cover: the fixed and removable drives of this
// machine with the state an index configuration gives each of them. The duplicate finder offers
// them for its drive scans, and the index settings page shows them in test runs while the index
// host has reported none. Listing asks every drive for its volume information, which can take a
// while on a sleeping drive, so callers on the UI thread run it on a worker.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/index_clients/volume_info.h"

namespace quorl::index {

// The file-name index configuration, of which the volume list reads the include switches and the
// excluded volume keys; the rest travels with it to the index host.
struct IndexConfig {
    bool include_fixed_ntfs = true;
    bool include_removable_ntfs = true;
    // Keys of volumes the user took out of the index, normalised (`NormalizeVolumeId`).
    std::vector<std::wstring> excluded_volume_ids;
    // Empty: the default index folder.
    std::wstring index_path;
    std::vector<std::wstring> excluded_paths;
    // The built-in exclusions and the groups they cover.
    bool system_exclusions = true;
    std::vector<std::wstring> system_exclusion_groups{L"windows", L"temp", L"old", L"node_modules"};
};

// A configuration with fixed and removable drives on, no per-volume entries and the built-in
// exclusion groups "windows", "temp", "old" and "node_modules".
IndexConfig DefaultIndexConfig();

// The key text with white space removed at both ends and every character upper-cased.
std::wstring NormalizeVolumeId(std::wstring_view text);

// The system calls the list is made of, so that tests can stand drives of their own in for the
// machine's. Each mirrors the call of the same name.
struct VolumeProbe {
    // GetLogicalDriveStringsW: the drive strings ("C:\"), or false when the call fails or needs
    // more than 511 characters.
    std::function<bool(std::vector<std::wstring>& roots)> driveStrings;
    std::function<UINT(const std::wstring& root)> driveType;
    // GetVolumeNameForVolumeMountPointW: false when the drive has no volume GUID path.
    std::function<bool(const std::wstring& root, std::wstring& name)> volumeName;
    // GetVolumeInformationW: false when the volume cannot be read.
    std::function<bool(const std::wstring& root, std::wstring& label, std::wstring& fileSystem)> volumeInformation;
};

// The probe of this machine's drives.
VolumeProbe SystemVolumeProbe();

// One record per fixed or removable drive, sorted by root path ignoring case: key, root, kind,
// label and file system, the online, NTFS and enabled flags, and the state text "离线" (offline),
// "非 NTFS" (not NTFS), "等待索引" (waiting to be indexed) or "已排除" (excluded). Entry counts stay
// 0. A drive enumeration that fails gives an empty list; a drive that cannot be read is offline.
std::vector<VolumeInfo> ListIndexVolumes(const IndexConfig& config);
std::vector<VolumeInfo> ListIndexVolumes(const IndexConfig& config, const VolumeProbe& probe);

}  // namespace quorl::index
