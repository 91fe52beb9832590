/*
 * Lists the fixed and removable drives and works out from an index configuration whether each
 * would be indexed. The system calls come in through a VolumeProbe, so the listing loop holds just
 * the rules and works the same on substitute drives. For each root it settles the drive type, the
 * key and the volume information in turn, then derives the flags and state text from them. The
 * finished records are sorted at the end.
 */
#include "app/index_clients/index_volumes.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

namespace quorl::index {

namespace {

constexpr wchar_t kStateOffline[] = L"离线";
constexpr wchar_t kStateNotNtfs[] = L"非 NTFS";
constexpr wchar_t kStateWaiting[] = L"等待索引";
constexpr wchar_t kStateExcluded[] = L"已排除";

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

IndexConfig DefaultIndexConfig() { return IndexConfig(); }

VolumeProbe SystemVolumeProbe() {
    VolumeProbe probe;
    probe.driveStrings = [](std::vector<std::wstring>& roots) {
        wchar_t buffer[512] = {};
        const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer)), buffer);
        // When the buffer is too small the call returns the size it needs instead of the length
        // copied, so a large result means the buffer holds no usable list.
        if (length == 0 || length > 511) return false;
        // The drive strings follow one another, each with its own null, and an empty string ends
        // the list. For "C:\" the step is 3 + 1 characters, which lands on the next root.
        for (const wchar_t* root = buffer; *root != L'\0'; root += wcslen(root) + 1) roots.emplace_back(root);
        return true;
    };
    probe.driveType = [](const std::wstring& root) { return GetDriveTypeW(root.c_str()); };
    probe.volumeName = [](const std::wstring& root, std::wstring& name) {
        wchar_t buffer[MAX_PATH] = {};
        if (!GetVolumeNameForVolumeMountPointW(root.c_str(), buffer, MAX_PATH)) return false;
        name = buffer;
        return true;
    };
    probe.volumeInformation = [](const std::wstring& root, std::wstring& label, std::wstring& fileSystem) {
        wchar_t name[MAX_PATH] = {};
        wchar_t system[MAX_PATH] = {};
        DWORD serial = 0;
        if (!GetVolumeInformationW(root.c_str(), name, MAX_PATH, &serial, nullptr, nullptr, system, MAX_PATH)) {
            return false;
        }
        label = name;
        fileSystem = system;
        return true;
    };
    return probe;
}

std::vector<VolumeInfo> ListIndexVolumes(const IndexConfig& config) {
    return ListIndexVolumes(config, SystemVolumeProbe());
}

std::vector<VolumeInfo> ListIndexVolumes(const IndexConfig& config, const VolumeProbe& probe) {
    std::vector<VolumeInfo> volumes;
    std::vector<std::wstring> roots;
    if (!probe.driveStrings(roots)) return volumes;
    for (const std::wstring& root : roots) {
        const UINT type = probe.driveType(root);
        // Network and optical drives drop out here, before the slower volume calls are made for
        // them.
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
        VolumeInfo volume;
        volume.rootPath = root;
        volume.kind = type == DRIVE_FIXED ? kVolumeFixed : kVolumeRemovable;
        std::wstring name;
        // A drive without a volume GUID path still needs a key by which it can be excluded: "E:\"
        // gets "DRIVE:E".
        if (!probe.volumeName(root, name)) name = L"DRIVE:" + root.substr(0, 1);
        volume.key = NormalizeComparePath(name);
        const bool online = probe.volumeInformation(root, volume.label, volume.fileSystem);
        if (!online) {
            // A failed probe may have filled part of its output, and an offline record must not
            // show it.
            volume.label.clear();
            volume.fileSystem.clear();
        }
        const bool ntfs = online && EqualIgnoringCase(volume.fileSystem, L"NTFS");
        const bool included = volume.kind == kVolumeFixed ? config.include_fixed_ntfs : config.include_removable_ntfs;
        const bool excluded = config.IsVolumeExcluded(volume.key);
        const bool enabled = ntfs && included && !excluded;
        volume.flags = (online ? kVolumeInfoRead : 0u) | (ntfs ? kVolumeNtfs : 0u) | (enabled ? kVolumeIndexEnabled : 0u);
        // The first reason that applies wins, so a readable FAT32 drive shows as not NTFS even
        // when its key is excluded. The excluded text also covers an NTFS drive whose kind is
        // switched off in the configuration.
        volume.stateText = !online ? kStateOffline : (!ntfs ? kStateNotNtfs : (enabled ? kStateWaiting : kStateExcluded));
        volumes.push_back(std::move(volume));
    }
    std::sort(volumes.begin(), volumes.end(), [](const VolumeInfo& a, const VolumeInfo& b) {
        return CompareStringOrdinal(a.rootPath.data(), static_cast<int>(a.rootPath.size()), b.rootPath.data(),
                                    static_cast<int>(b.rootPath.size()), TRUE) == CSTR_LESS_THAN;
    });
    return volumes;
}

}  // namespace quorl::index
