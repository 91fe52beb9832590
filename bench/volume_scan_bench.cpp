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
#include "bench/remove_folder.h"
#include "bench/synthetic_mft.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/mft_reader.h"
#include "tests/index/engine/fake_volume_access.h"

namespace {

using namespace quorl::index;
using quorl::bench::File;
using quorl::bench::kTableChunkBytes;
using quorl::bench::kTableClusterBytes;
using quorl::bench::kTableLcn;
using quorl::bench::kTableRecordBytes;

// The bare read: record 0, then the table in the reader's chunks.
bool ReadTable(const std::wstring& path, uint64_t records) {
    const File file = quorl::bench::OpenTable(path);
    if (!file) return false;
    std::vector<unsigned char> buffer(kTableChunkBytes);
    const uint64_t start = kTableLcn * kTableClusterBytes;
    if (!ReadVolumeAt(file.Get(), start, buffer.data(), kTableRecordBytes)) return false;
    const uint64_t end = start + records * kTableRecordBytes;
    for (uint64_t offset = start; offset < end;) {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kTableChunkBytes, end - offset));
        if (!ReadVolumeAt(file.Get(), offset, buffer.data(), length)) return false;
        offset += length;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    uint64_t records = 1000000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--records") == 0) records = std::max(4000, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--runs") == 0) runs = std::max(1, _wtoi(argv[i + 1]));
    }
    records -= records % (kTableClusterBytes / kTableRecordBytes);  // the table ends on a cluster
    const std::wstring folder = quorl::bench::ProgramFolder();
    const std::wstring table = folder + L"volume_scan_bench.mft";
    const std::wstring index_folder = folder + L"volume_scan_bench_index";
    const double write_start = quorl::bench::NowMs();
    if (!quorl::bench::WriteTable(table, records)) {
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

        const File file = quorl::bench::OpenTable(table);
        quorl::index::test::FakeVolumeAccess access;
        quorl::index::test::FakeVolumeAccess::Volume volume = quorl::bench::TableVolume(file.Get(), records);
        volume.journal_id = 1;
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
    quorl::bench::RemoveFolder(index_folder);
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
