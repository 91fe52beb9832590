// What indexing a volume costs beside reading its master file table.
//
// A synthetic table of 1,000,000 records of 1024 bytes (about 1 GiB: folders of 999 files each,
// every record with its standard information, a Win32 name and resident data) is written once to a
// file beside this program. IndexVolumeMft scans it as volume X: through the test fake's device,
// whose ReadAt reads the file; the reference reads the same file in the same 8 MiB chunks and does
// nothing else. Goal: the whole IndexVolumeMft within 2x of the bare read. The snapshot write and
// the publish of the result are timed beside it. The file and the index folder are deleted at the
// end.
//
// Run by hand under Wine; it never fails on speed.
//
//   volume_scan_bench [--records N] [--runs R]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "common/unique_handle.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/mft_reader.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/mft_record_builder.h"

namespace {

using namespace quorl::index;
using quorl::index::testing::Bytes;
using quorl::index::testing::EncodeRuns;
using quorl::index::testing::FileRecordBuilder;
using quorl::index::testing::kRoot;

constexpr uint32_t kRecordBytes = 1024;
constexpr uint32_t kClusterBytes = 4096;
constexpr int64_t kMftLcn = 1;
constexpr uint32_t kChunkBytes = 0x800000;  // as the table's reader reads
constexpr uint32_t kFilesPerFolder = 999;

using File = quorl::common::UniqueFile;

std::wstring ProgramFolder() {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path;
}

constexpr uint64_t Slot(uint64_t slot) { return (uint64_t{1} << 48) | slot; }

// Record `slot` of the table: record 0 describes the table, then each folder is followed by its files.
Bytes TableRecord(uint64_t slot, uint64_t records) {
    if (slot == 0) {
        const uint64_t bytes = records * kRecordBytes;
        FileRecordBuilder zero;
        zero.StandardInformation(0x01D0000000000000ull, 0x06)
            .FileName(kRoot, L"$MFT", 3, bytes)
            .NonResidentData(bytes, EncodeRuns({{bytes / kClusterBytes, kMftLcn}}));
        return zero.Build();
    }
    wchar_t name[16];
    FileRecordBuilder record;
    const uint64_t folder = 1 + (slot - 1) / (kFilesPerFolder + 1) * (kFilesPerFolder + 1);
    if (slot == folder) {
        std::swprintf(name, std::size(name), L"dir_%06llu", static_cast<unsigned long long>(slot));
        record.Directory()
            .StandardInformation(0x01D5000000000000ull + slot, FILE_ATTRIBUTE_DIRECTORY)
            .FileName(kRoot, name, 3);
    } else {
        std::swprintf(name, std::size(name), L"f%09llu.txt", static_cast<unsigned long long>(slot));
        record.StandardInformation(0x01D5000000000000ull + slot).FileName(Slot(folder), name, 3).ResidentData(40);
    }
    return record.Build();
}

bool WriteTable(const std::wstring& path, uint64_t records) {
    File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::vector<unsigned char> chunk(kClusterBytes * kMftLcn, 0);  // the clusters before the table
    DWORD written = 0;
    if (!WriteFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) return false;
    chunk.clear();
    for (uint64_t slot = 0; slot < records; ++slot) {
        const Bytes record = TableRecord(slot, records);
        chunk.insert(chunk.end(), record.begin(), record.end());
        if (chunk.size() >= kChunkBytes || slot + 1 == records) {
            if (!WriteFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) ||
                written != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return true;
}

File OpenTable(const std::wstring& path) {
    return File(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// The bare read: record 0, then the table in the reader's chunks.
bool ReadTable(const std::wstring& path, uint64_t records) {
    const File file = OpenTable(path);
    if (!file) return false;
    std::vector<unsigned char> buffer(kChunkBytes);
    const uint64_t start = kMftLcn * kClusterBytes;
    if (!ReadVolumeAt(file.Get(), start, buffer.data(), kRecordBytes)) return false;
    const uint64_t end = start + records * kRecordBytes;
    for (uint64_t offset = start; offset < end;) {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kChunkBytes, end - offset));
        if (!ReadVolumeAt(file.Get(), offset, buffer.data(), length)) return false;
        offset += length;
    }
    return true;
}

void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileW((folder + L"\\" + data.cFileName).c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    uint64_t records = 1000000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--records") == 0) records = std::max(4000, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--runs") == 0) runs = std::max(1, _wtoi(argv[i + 1]));
    }
    records -= records % (kClusterBytes / kRecordBytes);  // the table ends on a cluster
    const std::wstring folder = ProgramFolder();
    const std::wstring table = folder + L"volume_scan_bench.mft";
    const std::wstring index_folder = folder + L"volume_scan_bench_index";
    const double write_start = quorl::bench::NowMs();
    if (!WriteTable(table, records)) {
        std::fwprintf(stderr, L"could not write the table (%lu)\n", GetLastError());
        DeleteFileW(table.c_str());
        return 1;
    }
    std::wprintf(L"table of %llu records written in %.0f ms\n", static_cast<unsigned long long>(records),
                 quorl::bench::NowMs() - write_start);
    CreateDirectoryW(index_folder.c_str(), nullptr);
    SetIndexDirectoryOverride(index_folder);

    bool ok = true;
    uint64_t nodes = 0;
    std::vector<double> read_times, scan_times, write_times, publish_times;
    for (int run = 0; run < runs && ok; ++run) {
        const double read_start = quorl::bench::NowMs();
        ok = ReadTable(table, records);
        read_times.push_back(quorl::bench::NowMs() - read_start);

        const File file = OpenTable(table);
        quorl::index::test::FakeVolumeAccess access;
        quorl::index::test::FakeVolumeAccess::Volume volume;
        volume.volume_data.BytesPerSector = 512;
        volume.volume_data.BytesPerCluster = kClusterBytes;
        volume.volume_data.BytesPerFileRecordSegment = kRecordBytes;
        volume.volume_data.MftStartLcn.QuadPart = kMftLcn;
        volume.volume_data.MftValidDataLength.QuadPart = static_cast<LONGLONG>(records * kRecordBytes);
        const HANDLE handle = file.Get();
        volume.reader = [handle](uint64_t offset, void* buffer, uint32_t length) {
            return ReadVolumeAt(handle, offset, buffer, length);
        };
        volume.journal_id = 1;
        volume.root_reference = kRoot;
        access.SetVolume(L'X', volume);
        Engine engine(access);
        engine.running = true;
        VolumeInfo info;
        info.rootPath = L"X:\\";
        info.key = L"\\\\?\\Volume{bench000-0000-0000-0000-00000000000x}\\";
        const double scan_start = quorl::bench::NowMs();
        ok = ok && engine.IndexVolumeMft(info);
        scan_times.push_back(quorl::bench::NowMs() - scan_start);
        nodes = static_cast<uint64_t>(engine.build_tables.Count());

        const std::wstring path = index_folder + L"\\quorl-index.bin";
        const double snapshot_start = quorl::bench::NowMs();
        ok = ok && Engine::WriteSnapshot(path, engine.build_tables, engine.build_volumes, 1700000000 + run);
        write_times.push_back(quorl::bench::NowMs() - snapshot_start);
        const double publish_start = quorl::bench::NowMs();
        {
            std::lock_guard exclusive(engine.index_lock);
            ok = ok && engine.PublishSnapshot(path);
        }
        publish_times.push_back(quorl::bench::NowMs() - publish_start);
        engine.StopPinyinBuild();
    }
    SetIndexDirectoryOverride(std::wstring());
    RemoveFolder(index_folder);
    DeleteFileW(table.c_str());
    if (!ok) {
        std::fwprintf(stderr, L"a read, the scan, the write or the publish failed (%lu)\n", GetLastError());
        return 1;
    }

    const quorl::bench::Timing read = quorl::bench::Summary(read_times);
    const quorl::bench::Timing scan = quorl::bench::Summary(scan_times);
    const quorl::bench::Timing write = quorl::bench::Summary(write_times);
    const quorl::bench::Timing publish = quorl::bench::Summary(publish_times);
    std::wprintf(L"volume of %llu records, %llu nodes built, %d runs\n", static_cast<unsigned long long>(records),
                 static_cast<unsigned long long>(nodes), runs);
    std::wprintf(L"bare read of the table:  median %.1f ms, fastest %.1f ms\n", read.median_ms, read.min_ms);
    std::wprintf(L"IndexVolumeMft:          median %.1f ms, fastest %.1f ms\n", scan.median_ms, scan.min_ms);
    std::wprintf(L"snapshot write:          median %.1f ms, fastest %.1f ms\n", write.median_ms, write.min_ms);
    std::wprintf(L"publish:                 median %.1f ms, fastest %.1f ms\n", publish.median_ms, publish.min_ms);
    std::wprintf(L"IndexVolumeMft / read:   %.2fx median, %.2fx fastest (goal: within 2x)\n",
                 scan.median_ms / read.median_ms, scan.min_ms / read.min_ms);
    return 0;
}
