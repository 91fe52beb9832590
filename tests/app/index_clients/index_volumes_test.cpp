// The local volume list: which drives it keeps, the state each gets from the configuration, the
// keys and the order; with drives of the test's own and with the machine's.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"

namespace {

using quorl::index::IndexConfig;
using quorl::index::VolumeInfo;

// The tests fill these fields by position, so their order matters: type, GUID path, readable,
// label, file system. A drive given as {} is a fixed, readable NTFS drive with no GUID path and no
// label.
struct FakeDrive {
    UINT type = DRIVE_FIXED;
    // Empty: no volume GUID path.
    std::wstring guid;
    bool readable = true;
    std::wstring label;
    std::wstring fileSystem = L"NTFS";
};

// Each callback captures its own copy of the map, so the probe stays usable after the caller's map
// is gone. Lookups use at(), which throws for a root the test did not give. With enumerates false
// the roots are still filled in, but failure is reported.
quorl::index::VolumeProbe ProbeOf(const std::map<std::wstring, FakeDrive>& drives, bool enumerates = true) {
    quorl::index::VolumeProbe probe;
    probe.driveStrings = [drives, enumerates](std::vector<std::wstring>& roots) {
        // Given out of order, so that the list's own sorting shows.
        for (auto it = drives.rbegin(); it != drives.rend(); ++it) roots.push_back(it->first);
        return enumerates;
    };
    probe.driveType = [drives](const std::wstring& root) { return drives.at(root).type; };
    probe.volumeName = [drives](const std::wstring& root, std::wstring& name) {
        name = drives.at(root).guid;
        return !name.empty();
    };
    probe.volumeInformation = [drives](const std::wstring& root, std::wstring& label, std::wstring& fileSystem) {
        const FakeDrive& drive = drives.at(root);
        // Both outputs get a wrong text before the readable check, so code that kept them after a
        // false result would show it. F: is the drive that takes this path.
        label = L"garbage";
        fileSystem = L"garbage";
        if (!drive.readable) return false;
        label = drive.label;
        fileSystem = drive.fileSystem;
        return true;
    };
    return probe;
}

TEST(IndexVolumes, EachDriveGetsTheStateOfTheConfiguration) {
    // Of these seven drives five are expected back, since G: is a CD-ROM and H: a network drive.
    // std::map orders capitals before the small d and the probe hands the roots out backwards, so
    // d: arrives first but must come second.
    const std::map<std::wstring, FakeDrive> drives = {
        {L"C:\\", {DRIVE_FIXED, L"\\\\?\\Volume{aaaa}\\", true, L"System", L"NTFS"}},
        {L"d:\\", {DRIVE_FIXED, {}, true, {}, L"FAT32"}},
        {L"E:\\", {DRIVE_REMOVABLE, L"\\\\?\\Volume{eeee}\\", true, L"Stick", L"ntfs"}},
        {L"F:\\", {DRIVE_FIXED, {}, false, {}, {}}},
        {L"G:\\", {DRIVE_CDROM, {}, true, L"Disc", L"CDFS"}},
        {L"H:\\", {DRIVE_REMOTE, {}, true, L"Share", L"NTFS"}},
        {L"I:\\", {DRIVE_FIXED, L"  \\\\?\\Volume{iiii}\\ ", true, L"Data", L"NTFS"}},
    };
    IndexConfig config;
    config.include_removable_ntfs = false;
    // The excluded id is in capitals without blanks, while I: reports it in small letters with
    // blanks around it, so the exclusion takes hold only if the drive's path is trimmed and its
    // case ignored.
    config.excluded_volume_ids = {L"\\\\?\\VOLUME{IIII}\\"};
    const std::vector<VolumeInfo> volumes = quorl::index::ListIndexVolumes(config, ProbeOf(drives));

    // In these rows a readable volume has flag 1, an NTFS one adds 2 and a waiting one adds 4. C:
    // has 1 + 2 + 4 = 7, the excluded E: and I: have 3, the FAT32 d: has 1 and the unreadable F:
    // has 0.
    struct Row {
        const wchar_t* root;
        const wchar_t* key;
        int32_t kind;
        uint32_t flags;
        const wchar_t* state;
        const wchar_t* label;
    } rows[] = {
        {L"C:\\", L"\\\\?\\VOLUME{AAAA}\\", 0, 7, L"等待索引", L"System"},
        {L"d:\\", L"DRIVE:D", 0, 1, L"非 NTFS", L""},
        {L"E:\\", L"\\\\?\\VOLUME{EEEE}\\", 1, 3, L"已排除", L"Stick"},
        {L"F:\\", L"DRIVE:F", 0, 0, L"离线", L""},
        {L"I:\\", L"\\\\?\\VOLUME{IIII}\\", 0, 3, L"已排除", L"Data"},
    };
    ASSERT_EQ(volumes.size(), std::size(rows)) << "only fixed and removable drives are kept";
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.root);
        EXPECT_EQ(volumes[i].rootPath, row.root) << "sorted by root, ignoring case";
        EXPECT_EQ(volumes[i].key, row.key) << "a GUID path trimmed and upper-cased, else DRIVE: and the letter";
        EXPECT_EQ(volumes[i].kind, row.kind);
        EXPECT_EQ(volumes[i].flags, row.flags);
        EXPECT_EQ(volumes[i].stateText, row.state);
        EXPECT_EQ(volumes[i].label, row.label) << "an unreadable volume keeps no label";
        EXPECT_EQ(volumes[i].fileCount, 0u);
    }
    EXPECT_TRUE(volumes[3].fileSystem.empty());
}

TEST(IndexVolumes, AFailedDriveEnumerationGivesNoVolumes) {
    // This drive would be listed, and its root is already in the vector when the probe returns
    // false, so the empty result comes from that false alone.
    const std::map<std::wstring, FakeDrive> drives = {{L"C:\\", {}}};
    EXPECT_TRUE(quorl::index::ListIndexVolumes(IndexConfig(), ProbeOf(drives, false)).empty());
}

TEST(IndexVolumes, TheDefaultConfigurationIncludesBothKindsAndTheBuiltInGroups) {
    const IndexConfig config = quorl::index::DefaultIndexConfig();
    EXPECT_TRUE(config.include_fixed_ntfs);
    EXPECT_TRUE(config.include_removable_ntfs);
    EXPECT_TRUE(config.excluded_volume_ids.empty());
    EXPECT_TRUE(config.exclude_system);
    EXPECT_EQ(config.system_exclusion_groups, (std::vector<std::wstring>{L"windows", L"temp", L"old", L"node_modules"}));
}

// The test prefix has C: as a fixed NTFS drive.
TEST(IndexVolumes, ThisMachinesSystemDriveIsListedAsWaiting) {
    const std::vector<VolumeInfo> volumes = quorl::index::ListIndexVolumes(quorl::index::DefaultIndexConfig());
    const VolumeInfo* system = nullptr;
    for (const VolumeInfo& volume : volumes) {
        if (volume.rootPath == L"C:\\") system = &volume;
    }
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->kind, quorl::index::kVolumeFixed);
    EXPECT_NE(system->flags & quorl::index::kVolumeNtfs, 0u);
    EXPECT_EQ(system->stateText, L"等待索引");
    EXPECT_FALSE(system->key.empty());
}

}  // namespace
