#pragma once

// The synthetic master file table the volume benchmarks index: records of 1024 bytes, record 0
// describing the table, then folders of 999 files each below the root ("dir_" and the folder's
// record number; "f", the file's record number and ".txt"), every record with its standard
// information, a Win32 name and, for files, resident data. The table is written once to a file
// and served to the engine as volume X: through the test fake's device, whose ReadAt reads the
// file.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/mft_reader.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/mft_record_builder.h"

namespace quorl::bench {

inline constexpr uint32_t kTableRecordBytes = 1024;
inline constexpr uint32_t kTableClusterBytes = 4096;
inline constexpr int64_t kTableLcn = 1;
inline constexpr uint32_t kTableChunkBytes = 0x800000;  // as the table's reader reads
inline constexpr uint32_t kTableFilesPerFolder = 999;

using File = common::UniqueFile;

// The folder this program lies in, with a trailing separator.
inline std::wstring ProgramFolder() {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path;
}

// The file reference of a record: its number with sequence number 1.
constexpr uint64_t TableSlot(uint64_t slot) { return (uint64_t{1} << 48) | slot; }

// The folder record that a record from 1 on belongs to (a folder record is its own).
constexpr uint64_t TableFolderOf(uint64_t slot) {
    return 1 + (slot - 1) / (kTableFilesPerFolder + 1) * (kTableFilesPerFolder + 1);
}

inline std::wstring TableFolderName(uint64_t slot) {
    wchar_t name[16];
    std::swprintf(name, std::size(name), L"dir_%06llu", static_cast<unsigned long long>(slot));
    return name;
}

inline std::wstring TableFileName(uint64_t slot) {
    wchar_t name[16];
    std::swprintf(name, std::size(name), L"f%09llu.txt", static_cast<unsigned long long>(slot));
    return name;
}

// Record `slot` of a table of `records` records.
inline index::testing::Bytes TableRecord(uint64_t slot, uint64_t records) {
    using index::testing::FileRecordBuilder;
    using index::testing::kRoot;
    if (slot == 0) {
        const uint64_t bytes = records * kTableRecordBytes;
        FileRecordBuilder zero;
        zero.StandardInformation(0x01D0000000000000ull, 0x06)
            .FileName(kRoot, L"$MFT", 3, bytes)
            .NonResidentData(bytes, index::testing::EncodeRuns({{bytes / kTableClusterBytes, kTableLcn}}));
        return zero.Build();
    }
    FileRecordBuilder record;
    const uint64_t folder = TableFolderOf(slot);
    if (slot == folder) {
        record.Directory()
            .StandardInformation(0x01D5000000000000ull + slot, FILE_ATTRIBUTE_DIRECTORY)
            .FileName(kRoot, TableFolderName(slot), 3);
    } else {
        record.StandardInformation(0x01D5000000000000ull + slot)
            .FileName(TableSlot(folder), TableFileName(slot), 3)
            .ResidentData(40);
    }
    return record.Build();
}

// The clusters before the table, then its records.
inline bool WriteTable(const std::wstring& path, uint64_t records) {
    File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::vector<unsigned char> chunk(kTableClusterBytes * kTableLcn, 0);
    DWORD written = 0;
    if (!WriteFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) return false;
    chunk.clear();
    for (uint64_t slot = 0; slot < records; ++slot) {
        const index::testing::Bytes record = TableRecord(slot, records);
        chunk.insert(chunk.end(), record.begin(), record.end());
        if (chunk.size() >= kTableChunkBytes || slot + 1 == records) {
            if (!WriteFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) ||
                written != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return true;
}

inline File OpenTable(const std::wstring& path) {
    return File(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// The fake's volume over an open table file: its volume data, a reader of the file and the root's
// reference. The journal is the caller's.
inline index::test::FakeVolumeAccess::Volume TableVolume(HANDLE table, uint64_t records) {
    index::test::FakeVolumeAccess::Volume volume;
    volume.volume_data.BytesPerSector = 512;
    volume.volume_data.BytesPerCluster = kTableClusterBytes;
    volume.volume_data.BytesPerFileRecordSegment = kTableRecordBytes;
    volume.volume_data.MftStartLcn.QuadPart = kTableLcn;
    volume.volume_data.MftValidDataLength.QuadPart = static_cast<LONGLONG>(records * kTableRecordBytes);
    volume.reader = [table](uint64_t offset, void* buffer, uint32_t length) {
        return index::ReadVolumeAt(table, offset, buffer, length);
    };
    volume.root_reference = index::testing::kRoot;
    return volume;
}

}  // namespace quorl::bench
