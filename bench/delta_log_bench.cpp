// What loading the index's changes from its delta log costs.
//
// A base of one volume (C: with one folder) is written and installed; a log of 100,000 records is
// written for it: 50,000 adds (folders and files with names of 10 units), 30,000 details changes
// of the added nodes and 20,000 removes of added files, then a journal position. The replay onto a
// freshly installed base (both passes over the file, the checks, the adds, overrides and removes,
// the hierarchy check and the child index) is timed against one read of the whole file into memory
// and one decode of every record.
// Goal: the replay within 3x of the read and decode. Median and fastest of the runs.
//
// Run by hand under Wine; it never fails on speed.
//
//   delta_log_bench [--records N] [--runs R]

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/remove_folder.h"
#include "common/unique_handle.h"
#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/volume_wal_path.h"

namespace {

using namespace quorl::index;

// The same stamp goes into the snapshot, into the log's Open and to ReplayDeltaLog, so that base
// and log belong together; change it in one place only.
constexpr uint64_t kBuilt = 1700000000;
// Links the base to its log: WriteBase stores this key in the volume's state and wmain derives the
// log's path from it, while ReplayDeltasLocked is given no path at all.
const std::wstring kKey = L"\\\\?\\Volume{bench000-0000-0000-0000-000000000001}\\";

// The process id in the name keeps two benches running side by side out of each other's files. The
// result of CreateDirectoryW is not looked at: a folder that cannot be made shows up when the base
// or the log cannot be written.
std::wstring MakeFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"quorl-delta-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The base's nodes: 0 "C:", 1 "bench".
bool WriteBase(const std::wstring& path) {
    Engine engine;
    NodeTables tables;
    // Ids follow the order of the adds, so the root has to come first: the second call names it as
    // parent 0, and WriteLog counts on 2 being the first free id.
    engine.AddNode(tables, kNoNode, L"C:", NodeFlags::Directory | NodeFlags::Excluded, 0, 0, 0, false, nullptr);
    engine.AddNode(tables, 0, L"bench", NodeFlags::Directory, 0, 0, 0, false, nullptr);
    std::vector<Engine::VolState> volumes(1);
    volumes[0].drive_letter = L'C';
    volumes[0].volume_key = kKey;
    volumes[0].node_count = 2;
    volumes[0].journal_id = 1;
    volumes[0].root_id = 0;
    volumes[0].first_id = 0;
    return Engine::WriteSnapshot(path, tables, volumes, kBuilt);
}

// Splits the count so that the journal position is part of it: 100,000 records give 50,000 adds,
// 30,000 changes, 19,999 removes and 1 journal record. False when the log cannot be opened or
// flushed.
bool WriteLog(const std::wstring& path, int records) {
    DeleteFileW(path.c_str());
    DeltaLog log;
    if (!log.Open(path, kBuilt)) return false;
    const int adds = records / 2;
    const int changes = records * 3 / 10;
    const int removes = records - adds - changes - 1;
    wchar_t name[16];
    int32_t folder = 1;
    std::vector<int32_t> files;
    for (int i = 0; i < adds; ++i) {
        const int32_t id = 2 + i;
        // Every tenth add is a folder, and it becomes the parent of what follows, the next folder
        // included. Id 2 goes under "bench", files 3 to 11 under 2, folder 12 under 2 again,
        // folder 22 under 12. The 5,000 folders of a default log thus form one deep chain, which
        // is a demanding tree for the hierarchy check.
        const bool is_folder = i % 10 == 0;
        std::swprintf(name, std::size(name), L"%s%06d", is_folder ? L"dir_" : L"file", i);
        log.AppendAdd(id, folder, is_folder ? NodeFlags::Directory : 0, 1600000000u + static_cast<uint32_t>(i),
                      static_cast<uint64_t>(i) * 17, name, 0x100000ull + static_cast<uint64_t>(i));
        if (is_folder) {
            folder = id;
        } else {
            files.push_back(id);
        }
    }
    for (int i = 0; i < changes; ++i) {
        // The step of 7 scatters the changes over the added ids instead of walking them in order:
        // i = 1 changes node 9, i = 7,143 wraps round to node 3. As 7 and 50,000 share no factor,
        // the 30,000 changes of a default log hit different nodes, folders among them.
        log.AppendChange(2 + (i * 7) % adds, DeltaChange::Details, 0, 0, 1700000000u + static_cast<uint32_t>(i),
                         static_cast<uint64_t>(i), L"");
    }
    for (int i = 0; i < removes && i < static_cast<int>(files.size()); ++i) {
        // Takes files from the newest backwards, starting with id 50,001 in a default log. Folders
        // are left alone, so a remove does not take away the parent of a remaining node.
        log.AppendRemove(files[files.size() - 1 - static_cast<size_t>(i)]);
    }
    log.AppendJournal(1, 1 << 30);
    const bool flushed = log.Flush();
    log.Close();
    return flushed;
}

// The reference: one read of the whole file, then each record's fields taken in one pass.
uint64_t ReadAndDecode(const std::wstring& path) {
    const quorl::common::UniqueHandle<quorl::common::FileHandleTraits> file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size)) return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return 0;
    uint64_t sum = 0;
    // The records start after a header of 16 bytes.
    size_t at = 16;
    std::wstring name;
    // Fields lie packed behind one another, so they are copied out with memcpy rather than read
    // through a pointer that may be misaligned.
    const auto take = [&](auto& value) {
        std::memcpy(&value, bytes.data() + at, sizeof(value));
        at += sizeof(value);
    };
    while (at < bytes.size()) {
        const uint8_t kind = bytes[at++];
        int32_t node = 0, parent = 0;
        uint8_t flags = 0, bits = 0;
        uint32_t modified = 0;
        uint64_t value = 0, usn = 0;
        uint16_t length = 0;
        switch (kind) {
        case 1:
            // An add with a name of 10 units takes 52 bytes: 1 for the kind, 23 of fixed fields,
            // 20 for the name and 8 for the usn. The length counts UTF-16 units, hence the
            // doubling when stepping on.
            take(node), take(parent), take(flags), take(modified), take(value), take(length);
            name.assign(reinterpret_cast<const wchar_t*>(bytes.data() + at), length);
            at += length * 2u;
            take(usn);
            sum += static_cast<uint64_t>(node) + name.size();
            break;
        case 2:
            take(node), take(bits);
            // A change holds just the fields its bits announce. They are stored in the order 1, 4,
            // 2, with the name last, so these tests must not be sorted by bit value. With bit 4
            // alone the record is 18 bytes long.
            if ((bits & 1) != 0) take(parent), take(flags);
            if ((bits & 4) != 0) take(modified), take(value);
            if ((bits & 2) != 0) {
                take(length);
                name.assign(reinterpret_cast<const wchar_t*>(bytes.data() + at), length);
                at += length * 2u;
            }
            sum += value;
            break;
        case 3:
            take(node);
            sum += static_cast<uint64_t>(node);
            break;
        case 4:
            take(value), take(usn);
            sum += usn;
            break;
        default:
            // Without a known kind the record's length is unknown too, so there is no next record
            // to step to.
            return sum;
        }
    }
    return sum;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int records = 100000;
    int runs = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        // The lower bound also covers text that is no number, which _wtoi turns into 0, and keeps
        // the adds above zero, by which WriteLog takes a remainder. Options are read in pairs; a
        // last one without a value is ignored.
        if (std::wcscmp(argv[i], L"--records") == 0) records = std::max(10, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--runs") == 0) runs = std::max(1, _wtoi(argv[i + 1]));
    }
    const std::wstring folder = MakeFolder();
    // Has to precede VolumeWalPath, so that the log's path is worked out for the bench's folder.
    SetIndexDirectoryOverride(folder);
    const std::wstring base = folder + L"\\base.bin";
    const std::wstring log_path = VolumeWalPath(kKey);
    if (!WriteBase(base) || !WriteLog(log_path, records)) {
        std::fwprintf(stderr, L"could not write the base or the log\n");
        quorl::bench::RemoveFolder(folder);
        return 1;
    }
    LARGE_INTEGER log_size{};
    {
        const quorl::common::UniqueHandle<quorl::common::FileHandleTraits> file(
            CreateFileW(log_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        GetFileSizeEx(file.Get(), &log_size);
    }

    bool all_replayed = true;
    int32_t nodes = 0;
    std::vector<double> replay_times;
    for (int run = 0; run < runs; ++run) {
        // A replay changes the engine, so each run gets a new one with its own mapping. Mapping
        // and installing stay outside the timed part.
        Engine engine;
        std::unique_ptr<MappedIndex> mapped;
        if (!Engine::MapSnapshot(base + L".tmp", mapped)) {
            all_replayed = false;
            break;
        }
        // ReplayDeltasLocked expects its caller to hold this lock. Declared after the engine, the
        // guard lets go before the engine is destroyed.
        std::lock_guard exclusive(engine.index_lock);
        engine.InstallBase(std::move(mapped));
        const double start = quorl::bench::NowMs();
        // The call stands left of the && so that a refusal in one run does not skip the replay,
        // and with it the timing, of the later ones.
        all_replayed = engine.ReplayDeltasLocked() && all_replayed;
        replay_times.push_back(quorl::bench::NowMs() - start);
        nodes = engine.NodeCount();
    }
    // Summed and printed at the end so that the decoding has a visible result and cannot be
    // optimised away; seen does the same for the log's reader.
    uint64_t checksum = 0;
    const quorl::bench::Timing decode =
        quorl::bench::TimeRuns(runs, [&] { checksum += ReadAndDecode(log_path); });
    uint64_t seen = 0;
    // Runs the log's own reader with a callback that only adds up. Set against the whole replay,
    // it shows how much of the time goes into reading and how much into the engine's work on the
    // nodes.
    const quorl::bench::Timing reader = quorl::bench::TimeRuns(runs, [&] {
        ReplayDeltaLog(log_path, kBuilt,
                       [&](DeltaOp, int32_t node, int32_t, uint8_t, uint8_t, uint32_t, uint64_t size,
                           std::wstring_view name, uint64_t, uint64_t, int64_t next_usn) {
                           seen += static_cast<uint64_t>(node) + size + name.size() + static_cast<uint64_t>(next_usn);
                       });
    });
    const quorl::bench::Timing replay = quorl::bench::Summary(replay_times);
    quorl::bench::RemoveFolder(folder);
    SetIndexDirectoryOverride(std::wstring());

    std::wprintf(L"delta log: %d records, %lld bytes; replay %ls, %d nodes after it (checksum %llu)\n", records,
                 static_cast<long long>(log_size.QuadPart), all_replayed ? L"accepted" : L"REFUSED", nodes,
                 static_cast<unsigned long long>(checksum));
    std::wprintf(L"replay onto the base:   median %.2f ms, fastest %.2f ms\n", replay.median_ms, replay.min_ms);
    std::wprintf(L"reading the log alone: median %.2f ms, fastest %.2f ms (%llu)\n", reader.median_ms, reader.min_ms,
                 static_cast<unsigned long long>(seen));
    std::wprintf(L"one read and decode:    median %.2f ms, fastest %.2f ms\n", decode.median_ms, decode.min_ms);
    std::wprintf(L"reading the log / read and decode: %.2fx median, %.2fx fastest\n",
                 reader.median_ms / decode.median_ms, reader.min_ms / decode.min_ms);
    std::wprintf(L"whole replay / read and decode: %.2fx median, %.2fx fastest (goal: within 3x)\n",
                 replay.median_ms / decode.median_ms, replay.min_ms / decode.min_ms);
    // A base that cannot be mapped or a replay refused in any run gives 1, as the figures then do
    // not describe a full replay.
    return all_replayed ? 0 : 1;
}
