// What catching a volume up from its change journal costs beside rebuilding it.
//
// Volume X: holds the synthetic table of the volume scan benchmark (1,000,000 records by default:
// folders of 999 files each), written once to a file beside this program and served through the
// test fake's device. A machine-scope engine indexes and publishes it with a full rebuild. Then
// 100,000 journal records are queued in the fake's journal as read buffers, a mix of what a busy
// volume records, always in folders that exist by then: files created (create, data extended,
// closed), data rewritten (overwritten, closed), files renamed and moved (old name, new name,
// closed), files deleted (one record) and folders created (create, closed). The file system's
// probes answer from the fake's table, which holds every touched item as it is at the end.
//
// The journal passes apply them as the worker would, until the volume is caught up, in two ways:
//   - read directly, as the warm start reads a journal after the service was down: each pass
//     takes up to 16 MiB of records;
//   - taken from the volume's watcher, which queued them beforehand, as the worker's loop takes
//     them: about 1 MiB per pass.
// Each catch-up is set against RebuildVolume of the same volume in the same run, which also brings
// the index back to the table for the next catch-up. Goal: a catch-up within a fifth of the
// rebuild. The longest exclusive hold of index_lock by one pass, which queries wait out, comes from
// the engine's own figures. After every catch-up the live node count, the journal position and the
// path and size of every item the records touched are checked against what the records say; after
// every rebuild, that the index is the table's again. The table and the index folder are deleted
// at the end.
//
// Run by hand under Wine; it never fails on speed, only on a wrong result.
//
//   catch_up_bench [--records N] [--changes M] [--runs R]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "bench/bench_clock.h"
#include "bench/remove_folder.h"
#include "bench/synthetic_mft.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/journal_watcher.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/journal_replies.h"
#include "tests/index/engine/usn_record_builder.h"

namespace {

using namespace quorl::index;
using quorl::bench::TableSlot;
using quorl::index::test::FakeVolumeAccess;
using quorl::index::testing::Bytes;
using quorl::index::testing::UsnRecordBuilder;

constexpr wchar_t kLetter = L'X';
constexpr wchar_t kVolumeKey[] = L"\\\\?\\Volume{bench000-0000-0000-0000-0000000000c0}\\";
constexpr uint64_t kJournalId = 0x01DA000000000001ull;
constexpr int64_t kStartUsn = 0x10000000;
constexpr uint64_t kChangeTime = 0x01DB400000000000ull;  // FILETIME of the first record
constexpr uint64_t kSeed = 0x5EEDC47C40B0ull;
constexpr size_t kDirectPassBytes = 0x1000000;  // the most records a direct pass takes
constexpr int kMostPasses = 100000;

// splitmix64: the same journal on every run and machine.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t Below(uint64_t bound) { return Next() % bound; }

private:
    uint64_t state_;
};

// What the records say of one item they touched, at their end.
struct Touched {
    uint64_t parent = 0;  // the folder's file reference
    std::wstring name;
    bool folder = false;
    bool alive = true;
    uint64_t size = 0;
    std::wstring first_path;  // where it was before the records; empty when they created it
};

enum class Change { CreateFile, Rewrite, Rename, Move, Delete, CreateFolder };
constexpr size_t kChangeKinds = 6;
constexpr const wchar_t* kChangeNames[kChangeKinds] = {L"files created", L"rewritten", L"renamed",
                                                       L"moved",         L"deleted",   L"folders created"};

// The journal queued for the passes, its read buffers and what applying them must give.
class JournalScript {
public:
    JournalScript(uint64_t table_records, uint64_t changes) : table_records_(table_records), random_(kSeed) {
        for (uint64_t slot = 1; slot < table_records; slot += quorl::bench::kTableFilesPerFolder + 1) {
            folders_.push_back(TableSlot(slot));
        }
        next_slot_ = table_records + 64;
        while (records_ < changes) Step(changes - records_);
        CloseBuffer();
    }

    const std::vector<Bytes>& Buffers() const { return buffers_; }
    // Where the journal goes on after buffer i; the first starts at kStartUsn.
    int64_t NextUsnOf(size_t i) const { return buffer_next_usn_[i]; }
    int64_t NextUsn() const { return usn_; }
    uint64_t Records() const { return records_; }
    int64_t LiveDelta() const { return live_delta_; }
    const std::unordered_map<uint64_t, Touched>& Items() const { return touched_; }
    uint64_t Count(Change change) const { return counts_[static_cast<size_t>(change)]; }

    std::wstring FolderPath(uint64_t reference) const {
        if (const auto found = new_folder_paths_.find(reference); found != new_folder_paths_.end()) {
            return found->second;
        }
        return std::wstring(1, kLetter) + L":\\" + quorl::bench::TableFolderName(reference & 0xFFFFFFFFFFFFull);
    }
    std::wstring PathOf(const Touched& item) const { return FolderPath(item.parent) + L"\\" + item.name; }

private:
    void Step(uint64_t room) {
        const uint64_t roll = random_.Below(100);
        Change change = roll < 30   ? Change::CreateFile
                        : roll < 58 ? Change::Rewrite
                        : roll < 70 ? Change::Rename
                        : roll < 78 ? Change::Move
                        : roll < 96 ? Change::Delete
                                    : Change::CreateFolder;
        const uint64_t needs = change == Change::Delete                                      ? 1
                               : change == Change::Rewrite || change == Change::CreateFolder ? 2
                                                                                             : 3;
        // The last records fill the count exactly.
        if (needs > room) change = room >= 2 ? Change::Rewrite : Change::Delete;
        ++counts_[static_cast<size_t>(change)];
        switch (change) {
            case Change::CreateFile: return AddFile();
            case Change::Rewrite: return Rewrite();
            case Change::Rename: return Rename(false);
            case Change::Move: return Rename(true);
            case Change::Delete: return Delete();
            case Change::CreateFolder: return AddFolder();
        }
    }

    void AddFile() {
        static constexpr const wchar_t* kExtensions[] = {L".docx", L".jpg", L".log", L".cpp", L".pdf", L".tmp"};
        const uint64_t reference = TableSlot(next_slot_++);
        Touched& item = touched_[reference];
        item.parent = folders_[random_.Below(folders_.size())];
        item.name = NumberedName(L"new_", ++created_) + kExtensions[random_.Below(std::size(kExtensions))];
        item.size = 1 + random_.Below(1 << 24);
        Emit(reference, item, USN_REASON_FILE_CREATE);
        Emit(reference, item, USN_REASON_FILE_CREATE | USN_REASON_DATA_EXTEND);
        Emit(reference, item, USN_REASON_FILE_CREATE | USN_REASON_DATA_EXTEND | USN_REASON_CLOSE);
        created_files_.push_back(reference);
        ++live_delta_;
    }

    void Rewrite() {
        const auto [reference, index] = PickFile();
        Touched& item = touched_.at(reference);
        item.size = 1 + random_.Below(1 << 24);
        Emit(reference, item, USN_REASON_DATA_OVERWRITE);
        Emit(reference, item, USN_REASON_DATA_OVERWRITE | USN_REASON_DATA_EXTEND | USN_REASON_CLOSE);
    }

    void Rename(bool move) {
        const auto [reference, index] = PickFile();
        Touched& item = touched_.at(reference);
        Emit(reference, item, USN_REASON_RENAME_OLD_NAME);
        if (move) {
            uint64_t parent = item.parent;
            while (parent == item.parent) parent = folders_[random_.Below(folders_.size())];
            item.parent = parent;
        } else {
            const size_t dot = item.name.rfind(L'.');
            item.name = NumberedName(L"renamed_", ++renamed_) + item.name.substr(dot);
        }
        Emit(reference, item, USN_REASON_RENAME_NEW_NAME);
        Emit(reference, item, USN_REASON_RENAME_NEW_NAME | USN_REASON_CLOSE);
    }

    void Delete() {
        const auto [reference, index] = PickFile();
        Touched& item = touched_.at(reference);
        Emit(reference, item, USN_REASON_FILE_DELETE | USN_REASON_CLOSE);
        item.alive = false;
        if (index < created_files_.size()) {
            created_files_[index] = created_files_.back();
            created_files_.pop_back();
        }
        --live_delta_;
    }

    void AddFolder() {
        const uint64_t reference = TableSlot(next_slot_++);
        Touched& item = touched_[reference];
        item.parent = folders_[random_.Below(folders_.size())];
        item.name = NumberedName(L"new_folder_", ++new_folders_);
        item.folder = true;
        Emit(reference, item, USN_REASON_FILE_CREATE);
        Emit(reference, item, USN_REASON_FILE_CREATE | USN_REASON_CLOSE);
        new_folder_paths_[reference] = PathOf(item);
        folders_.push_back(reference);
        ++live_delta_;
    }

    // A live file, three times in ten one the records created (the index in created_files_), else
    // one of the table (an index past the end).
    std::pair<uint64_t, size_t> PickFile() {
        if (!created_files_.empty() && random_.Below(10) < 3) {
            const size_t index = random_.Below(created_files_.size());
            return {created_files_[index], index};
        }
        for (;;) {
            const uint64_t slot = 1 + random_.Below(table_records_ - 1);
            if (quorl::bench::TableFolderOf(slot) == slot) continue;
            const uint64_t reference = TableSlot(slot);
            const auto found = touched_.find(reference);
            if (found != touched_.end()) {
                if (found->second.alive) return {reference, created_files_.size()};
                continue;
            }
            Touched& item = touched_[reference];
            item.parent = TableSlot(quorl::bench::TableFolderOf(slot));
            item.name = quorl::bench::TableFileName(slot);
            item.size = 40;  // the table's resident data
            item.first_path = PathOf(item);
            return {reference, created_files_.size()};
        }
    }

    static std::wstring NumberedName(const wchar_t* stem, uint64_t number) {
        wchar_t digits[24];
        std::swprintf(digits, std::size(digits), L"%07llu", static_cast<unsigned long long>(number));
        return stem + std::wstring(digits);
    }

    void Emit(uint64_t reference, const Touched& item, uint32_t reason) {
        UsnRecordBuilder builder(reference, item.parent, item.name);
        builder.Reason(reason).Usn(usn_).TimeStamp(kChangeTime + records_ * 10000);
        builder.Attributes(item.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
        Bytes record = builder.Build();
        if (pending_bytes_ + record.size() > quorl::index::testing::kUsnReadRecordBytes) CloseBuffer();
        usn_ += static_cast<int64_t>(record.size());
        pending_bytes_ += record.size();
        pending_.push_back(std::move(record));
        ++records_;
    }

    void CloseBuffer() {
        if (pending_.empty()) return;
        buffers_.push_back(quorl::index::testing::UsnReadBuffer(usn_, pending_));
        buffer_next_usn_.push_back(usn_);
        pending_.clear();
        pending_bytes_ = 0;
    }

    uint64_t table_records_;
    Random random_;
    std::vector<uint64_t> folders_;
    std::unordered_map<uint64_t, std::wstring> new_folder_paths_;
    std::vector<uint64_t> created_files_;  // alive
    std::unordered_map<uint64_t, Touched> touched_;
    uint64_t next_slot_ = 0;
    uint64_t created_ = 0;
    uint64_t renamed_ = 0;
    uint64_t new_folders_ = 0;
    int64_t live_delta_ = 0;
    uint64_t counts_[kChangeKinds] = {};
    int64_t usn_ = kStartUsn;
    uint64_t records_ = 0;
    std::vector<Bytes> pending_;
    size_t pending_bytes_ = 0;
    std::vector<Bytes> buffers_;
    std::vector<int64_t> buffer_next_usn_;
};

Engine::VolState* VolumeX(Engine& engine) {
    const std::wstring key = NormalizeComparePath(kVolumeKey);
    for (Engine::VolState& volume : engine.volumes) {
        if (NormalizeComparePath(volume.volume_key) == key) return &volume;
    }
    return nullptr;
}

// The pinyin lists of a new base are made on a thread of their own that holds index_lock shared
// meanwhile; a catch-up is timed once they are done, so that its passes do not wait for them.
// False, said on the error stream, when they are not done within about two minutes: a catch-up
// timed beside the builder would measure its lock as well.
bool WaitForPinyinLists(const Engine& engine) {
    for (int i = 0; i < 120000 && !engine.pinyin_available.load(); ++i) Sleep(1);
    if (engine.pinyin_available.load()) return true;
    std::fwprintf(stderr, L"the pinyin lists of the base were not made\n");
    return false;
}

// Queues the buffers a direct pass from `usn` reads: those it takes within its 16 MiB, and the
// one that does not fit, which it reads and leaves for the next pass. The fake answers reads in
// the order queued, whatever they ask for, so each pass gets the journal from its own position.
void QueueDirectPass(FakeVolumeAccess& access, const JournalScript& script, int64_t usn) {
    size_t first = 0;
    while (first < script.Buffers().size() && (first == 0 ? kStartUsn : script.NextUsnOf(first - 1)) != usn) ++first;
    size_t taken = 0;
    for (size_t i = first; i < script.Buffers().size(); ++i) {
        const Bytes& buffer = script.Buffers()[i];
        access.QueueJournalRead(kLetter, quorl::index::test::ReplyOf(buffer));
        taken += buffer.size() - sizeof(int64_t);
        if (taken > kDirectPassBytes) break;
    }
}

// One catch-up: how long its passes took together, how many there were and the longest hold of
// index_lock of one pass.
struct CatchUp {
    bool ok = false;
    double ms = 0;
    int passes = 0;
    uint64_t longest_hold_us = 0;
};

CatchUp RunPasses(Engine& engine, FakeVolumeAccess& access, const JournalScript& script, bool direct) {
    CatchUp run;
    for (run.passes = 0; run.passes < kMostPasses;) {
        Engine::VolState* volume = VolumeX(engine);
        if (volume == nullptr) return run;
        if (direct) QueueDirectPass(access, script, volume->next_usn);
        const double start = quorl::bench::NowMs();
        const bool current = engine.ReadUsnJournal(*volume);
        run.ms += quorl::bench::NowMs() - start;
        ++run.passes;
        run.longest_hold_us = std::max(run.longest_hold_us, engine.journal_lock_holds.last_pass_us.load());
        if (!current) {
            std::fwprintf(stderr, L"pass %d failed (%lu)\n", run.passes, GetLastError());
            return run;
        }
        if (volume->caught_up) break;
    }
    run.ok = run.passes < kMostPasses;
    return run;
}

CatchUp CatchUpThroughWatcher(Engine& engine, FakeVolumeAccess& access, const JournalScript& script) {
    for (const Bytes& buffer : script.Buffers()) access.QueueJournalRead(kLetter, quorl::index::test::ReplyOf(buffer));
    const Engine::VolState* volume = VolumeX(engine);
    if (volume == nullptr) return {};
    engine.journal_watchers[volume->volume_key] = std::make_unique<JournalWatcher>(
        access, kLetter, volume->journal_id, volume->next_usn, engine.wake_event.Get());
    JournalWatcher& watcher = *engine.journal_watchers[volume->volume_key];
    // The watcher has queued every read once it waits for the next.
    if (WaitForSingleObject(access.JournalWaiting(kLetter), 120000) != WAIT_OBJECT_0 || watcher.Error() != 0) {
        std::fwprintf(stderr, L"the watcher did not queue the journal (%lu)\n", watcher.Error());
        engine.journal_watchers.clear();
        return {};
    }
    const CatchUp run = RunPasses(engine, access, script, false);
    engine.journal_watchers.clear();
    return run;
}

// Whether the index holds what the records say, reporting the first differences.
bool CheckCaughtUp(Engine& engine, const JournalScript& script, uint64_t table_live) {
    std::shared_lock lock(engine.index_lock);
    uint64_t wrong = 0;
    const auto report = [&wrong](const std::wstring& what) {
        if (++wrong <= 5) std::fwprintf(stderr, L"after the catch-up: %ls\n", what.c_str());
    };
    const Engine::VolState* volume = VolumeX(engine);
    if (volume == nullptr || volume->next_usn != script.NextUsn() || !volume->caught_up ||
        volume->journal_id != kJournalId) {
        report(L"the volume is not at the journal's end");
    }
    const uint64_t expected_live = static_cast<uint64_t>(static_cast<int64_t>(table_live) + script.LiveDelta());
    if (engine.indexed_count.load() != expected_live) {
        report(L"indexed " + std::to_wstring(engine.indexed_count.load()) + L" instead of " +
               std::to_wstring(expected_live));
    }
    for (const auto& [reference, item] : script.Items()) {
        const std::wstring path = script.PathOf(item);
        const int32_t id = engine.FindPath(path);
        const bool found = id >= 0 && !engine.IsNodeDeleted(id);
        if (found != item.alive) report(path + (item.alive ? L" is missing" : L" is still there"));
        if (found && item.alive && !item.folder && engine.GetNodeDetails(id).size != item.size) {
            report(path + L" has size " + std::to_wstring(engine.GetNodeDetails(id).size) + L" instead of " +
                   std::to_wstring(item.size));
        }
        if (!item.first_path.empty() && item.first_path != path) {
            const int32_t old = engine.FindPath(item.first_path);
            if (old >= 0 && !engine.IsNodeDeleted(old)) report(item.first_path + L" is still there");
        }
    }
    return wrong == 0;
}

// Whether the index is the table's again after a rebuild.
bool CheckRebuilt(Engine& engine, const JournalScript& script, int32_t table_nodes, uint64_t table_live) {
    std::shared_lock lock(engine.index_lock);
    const Engine::VolState* volume = VolumeX(engine);
    bool right = volume != nullptr && volume->next_usn == kStartUsn && volume->journal_id == kJournalId &&
                 engine.NodeCount() == table_nodes && engine.indexed_count.load() == table_live;
    for (const auto& [reference, item] : script.Items()) {
        const std::wstring& path = item.first_path.empty() ? script.PathOf(item) : item.first_path;
        const int32_t id = engine.FindPath(path);
        if ((id >= 0 && !engine.IsNodeDeleted(id)) != !item.first_path.empty()) right = false;
    }
    if (!right) std::fwprintf(stderr, L"the rebuilt index is not the table's\n");
    return right;
}

// Sets the file system's answers for every item the records leave in place.
void SetProbeAnswers(FakeVolumeAccess& access, const JournalScript& script) {
    for (const auto& [reference, item] : script.Items()) {
        if (!item.alive) continue;
        FakeVolumeAccess::Item answer;
        answer.attributes = item.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        answer.size = item.folder ? 0 : item.size;
        answer.write_time = kChangeTime;
        answer.file_reference = reference;
        access.SetItem(script.PathOf(item), answer);
    }
}

double Ratio(double part, double whole) { return whole > 0 ? part / whole : 0; }

void PrintCatchUp(const wchar_t* title, const std::vector<CatchUp>& runs, const quorl::bench::Timing& rebuild) {
    std::vector<double> times;
    uint64_t hold = 0;
    for (const CatchUp& run : runs) {
        times.push_back(run.ms);
        hold = std::max(hold, run.longest_hold_us);
    }
    const quorl::bench::Timing timing = quorl::bench::Summary(times);
    const double median_ratio = Ratio(timing.median_ms, rebuild.median_ms);
    const double fastest_ratio = Ratio(timing.min_ms, rebuild.min_ms);
    std::wprintf(L"%ls: median %.1f ms, fastest %.1f ms, %d passes, longest exclusive hold of a pass %.1f ms\n",
                 title, timing.median_ms, timing.min_ms, runs.front().passes, static_cast<double>(hold) / 1000.0);
    std::wprintf(L"  against the rebuild: %.3f median, %.3f fastest (goal: a fifth of the rebuild or less): %ls\n",
                 median_ratio, fastest_ratio, median_ratio <= 0.2 ? L"met" : L"MISSED");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    uint64_t records = 1000000;
    uint64_t changes = 100000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--records") == 0) records = std::max(8000, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--changes") == 0) changes = std::max(10, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--runs") == 0) runs = std::max(1, _wtoi(argv[i + 1]));
    }
    const uint64_t per_cluster = quorl::bench::kTableClusterBytes / quorl::bench::kTableRecordBytes;
    records -= records % per_cluster;  // the table ends on a cluster
    const std::wstring folder = quorl::bench::ProgramFolder();
    const std::wstring table = folder + L"catch_up_bench.mft";
    const std::wstring index_folder = folder + L"catch_up_bench_index";
    if (!quorl::bench::WriteTable(table, records)) {
        std::fwprintf(stderr, L"could not write the table (%lu)\n", GetLastError());
        DeleteFileW(table.c_str());
        return 1;
    }
    const JournalScript script(records, changes);
    std::wprintf(L"journal of %llu records in %zu reads:", static_cast<unsigned long long>(script.Records()),
                 script.Buffers().size());
    for (size_t kind = 0; kind < kChangeKinds; ++kind) {
        std::wprintf(L" %llu %ls%ls", static_cast<unsigned long long>(script.Count(static_cast<Change>(kind))),
                     kChangeNames[kind], kind + 1 < kChangeKinds ? L"," : L"\n");
    }

    quorl::bench::RemoveFolder(index_folder);
    CreateDirectoryW(index_folder.c_str(), nullptr);
    SetIndexDirectoryOverride(index_folder);
    SetMachineScope(true);
    bool ok = true;
    {
        const quorl::bench::File file = quorl::bench::OpenTable(table);
        FakeVolumeAccess access;
        FakeVolumeAccess::Volume volume = quorl::bench::TableVolume(file.Get(), records);
        volume.journal_id = kJournalId;
        volume.next_usn = kStartUsn;
        access.SetVolume(kLetter, volume);
        FakeVolumeAccess::Drive drive;
        drive.root = std::wstring(1, kLetter) + L":\\";
        drive.volume_name = kVolumeKey;
        drive.label = L"Bench";
        access.SetDrives({drive});
        SetProbeAnswers(access, script);

        Engine engine(access);
        engine.running = true;
        engine.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        const double index_start = quorl::bench::NowMs();
        engine.FullRebuild("cold_start");
        const double index_ms = quorl::bench::NowMs() - index_start;
        const int32_t table_nodes = engine.NodeCount();
        const uint64_t table_live = engine.indexed_count.load();
        std::vector<VolumeInfo> listed = access.ListVolumes(IndexConfig{});
        const auto info = std::find_if(listed.begin(), listed.end(), [](const VolumeInfo& row) {
            return NormalizeComparePath(row.key) == NormalizeComparePath(kVolumeKey);
        });
        ok = VolumeX(engine) != nullptr && info != listed.end() && table_nodes == static_cast<int32_t>(records) + 1;
        if (!ok) std::fwprintf(stderr, L"the table was not indexed (%d nodes)\n", table_nodes);
        std::wprintf(L"volume of %llu records, %d nodes, indexed and published in %.0f ms\n",
                     static_cast<unsigned long long>(records), table_nodes, index_ms);

        std::vector<CatchUp> direct_runs, watcher_runs;
        std::vector<double> rebuild_times;
        const auto rebuild = [&] {
            const double start = quorl::bench::NowMs();
            const bool rebuilt = engine.RebuildVolume(*info);
            rebuild_times.push_back(quorl::bench::NowMs() - start);
            if (!rebuilt) std::fwprintf(stderr, L"RebuildVolume failed (%lu)\n", GetLastError());
            return rebuilt && CheckRebuilt(engine, script, table_nodes, table_live);
        };
        for (int run = 0; run < runs && ok; ++run) {
            if (!(ok = WaitForPinyinLists(engine))) break;
            const CatchUp direct = RunPasses(engine, access, script, true);
            ok = direct.ok && CheckCaughtUp(engine, script, table_live) && rebuild();
            if (!ok) break;
            direct_runs.push_back(direct);
            if (!(ok = WaitForPinyinLists(engine))) break;
            const CatchUp watched = CatchUpThroughWatcher(engine, access, script);
            ok = watched.ok && CheckCaughtUp(engine, script, table_live) && rebuild();
            if (!ok) break;
            watcher_runs.push_back(watched);
            std::wprintf(L"run %d: direct %.0f ms in %d passes (hold %.1f ms), rebuild %.0f ms; watcher %.0f ms in "
                         L"%d passes (hold %.1f ms), rebuild %.0f ms\n",
                         run + 1, direct.ms, direct.passes, static_cast<double>(direct.longest_hold_us) / 1000.0,
                         rebuild_times[rebuild_times.size() - 2], watched.ms, watched.passes,
                         static_cast<double>(watched.longest_hold_us) / 1000.0, rebuild_times.back());
        }
        if (ok) {
            const quorl::bench::Timing rebuilt = quorl::bench::Summary(rebuild_times);
            std::wprintf(L"RebuildVolume of X: (%zu times): median %.1f ms, fastest %.1f ms\n", rebuild_times.size(),
                         rebuilt.median_ms, rebuilt.min_ms);
            PrintCatchUp(L"catch-up, direct reads (warm start)", direct_runs, rebuilt);
            PrintCatchUp(L"catch-up, watcher drains (worker loop)", watcher_runs, rebuilt);
            std::wprintf(L"longest exclusive hold of any pass, by the engine: %.1f ms\n",
                         static_cast<double>(engine.journal_lock_holds.longest_us.load()) / 1000.0);
        }
        engine.journal_watchers.clear();
        engine.running = false;
        engine.StopPinyinBuild();
    }
    SetMachineScope(false);
    SetIndexDirectoryOverride(std::wstring());
    quorl::bench::RemoveFolder(index_folder);
    DeleteFileW(table.c_str());
    return ok ? 0 : 1;
}
