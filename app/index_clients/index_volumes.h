#pragma once

// The local volumes that the file-name index could cover: the fixed and removable drives of this
// machine with the state an index configuration gives each of them. The duplicate finder offers
// them for its drive scans, and the index settings page shows them in test runs while the index
// host has reported none. Listing asks every drive for its volume information, which can take a
// while on a sleeping drive, so callers on the UI thread run it on a worker.

#include <windows.h>

#include <cstdint>
#include <cwctype>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/index_clients/volume_info.h"

namespace quorl::index {

// The key text with white space removed at both ends and every character upper-cased with the
// runtime's towupper: the form in which volume keys and configured paths are compared, so two keys
// name the same volume when their forms are equal. Inline because the index engine, which links
// none of the program's libraries, compares volume keys with it too.
inline std::wstring NormalizeComparePath(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
    std::wstring key;
    key.reserve(text.size());
    for (const wchar_t c : text) key.push_back(static_cast<wchar_t>(std::towupper(c)));
    return key;
}

// The file-name index configuration, of which the volume list reads the include switches and the
// excluded volume keys; the rest travels with it to the index host.
struct IndexConfig {
    // A file that exists but could not be read or parsed: such a record is never saved over it.
    bool load_failed = false;
    uint32_t version = 1;
    uint64_t generation = 1;
    bool include_fixed_ntfs = true;
    bool include_removable_ntfs = true;
    // Empty: the default index folder.
    std::wstring index_path;
    // Keys of volumes the user took out of the index, normalised (`NormalizeComparePath`).
    std::unordered_set<std::wstring> excluded_volume_ids;
    std::vector<std::wstring> excluded_paths;
    // The built-in exclusions and the groups they cover.
    bool exclude_system = true;
    std::vector<std::wstring> system_exclusion_groups{L"windows", L"temp", L"old", L"node_modules"};
    // The file named its groups; without them the record holds the default groups.
    bool system_exclusion_groups_present = false;

    bool IsVolumeExcluded(std::wstring_view volume_key) const {
        return excluded_volume_ids.count(NormalizeComparePath(volume_key)) != 0;
    }

    bool ExcludesNodeModules() const {
        if (!exclude_system) return false;
        for (const std::wstring& group : system_exclusion_groups) {
            if (group == L"node_modules") return true;
        }
        return false;
    }
};

// A configuration with fixed and removable drives on, no per-volume entries and the built-in
// exclusion groups "windows", "temp", "old" and "node_modules".
IndexConfig DefaultIndexConfig();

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
// "非 NTFS" (not NTFS), "等待索引" (waiting to be indexed) or "已排除" (excluded). Entry counts and
// progress stay 0, the detail text empty. A drive enumeration that fails gives an empty list; a
// drive that cannot be read is offline.
std::vector<VolumeInfo> ListIndexVolumes(const IndexConfig& config);
std::vector<VolumeInfo> ListIndexVolumes(const IndexConfig& config, const VolumeProbe& probe);

}  // namespace quorl::index
