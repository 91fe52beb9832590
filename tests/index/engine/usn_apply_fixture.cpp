/*
 * Builds the state from which tests apply change-journal records, and reads back what the records
 * did. The constructor writes a small snapshot of C:, maps and installs it, gives the fake file
 * system a matching item for each node, and after that opens the logs, subscribes to the change
 * feed and builds the folder totals. Apply and ApplyBytes send one record through the engine under
 * its exclusive lock. Journal, Feed, Replayed and TotalsExact then show the outcome. One table
 * supplies both the snapshot and the file system, so the two agree until a test changes one of
 * them.
 */
#include "tests/index/engine/usn_apply_fixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "index/engine/index_directory.h"
#include "index/engine/usn_record.h"

namespace quorl::index::test_usn {

namespace {

using test_delta::kBuilt;
using test_delta::kKeyC;

constexpr uint8_t kDir = NodeFlags::Directory;
constexpr uint8_t kExcl = NodeFlags::Excluded;
// Seconds from 1 January 1601, where FILETIME starts, to 1 January 1970.
constexpr uint64_t kUnixEpochFileTimeSeconds = 11644473600ull;

struct BaseItem {
    int32_t parent;
    const wchar_t* name;
    uint8_t flags;
    uint64_t reference;
    uint64_t size;
    // Must spell out the same place as the parent chain, since the snapshot is built from `parent`
    // and `name` but the fake file system is keyed by this path.
    const wchar_t* path;
};

// In id order.
const BaseItem kBaseItems[] = {
    {kNoNode, L"C:", kDir | kExcl, Refs::Root, 0, L"C:\\"},
    {Id::Root, L"Users", kDir, Refs::Users, 0, L"C:\\Users"},
    {Id::Users, L"Docs", kDir, Refs::Docs, 0, L"C:\\Users\\Docs"},
    {Id::Docs, L"a.txt", 0, Refs::ATxt, 100, L"C:\\Users\\Docs\\a.txt"},
    {Id::Docs, L"b.txt", 0, Refs::BTxt, 200, L"C:\\Users\\Docs\\b.txt"},
    {Id::Root, L"Projects", kDir, Refs::Projects, 0, L"C:\\Projects"},
    {Id::Projects, L"app", kDir, Refs::App, 0, L"C:\\Projects\\app"},
    {Id::App, L"main.cpp", 0, Refs::MainCpp, 300, L"C:\\Projects\\app\\main.cpp"},
    {Id::Root, L"Temp", kDir | kExcl, Refs::Temp, 0, L"C:\\Temp"},
    {Id::Temp, L"t.log", kExcl, Refs::TLog, 50, L"C:\\Temp\\t.log"},
    {Id::Docs, L"link1.txt", 0, Refs::Links, 10, L"C:\\Users\\Docs\\link1.txt"},
    {Id::App, L"link2.txt", 0, Refs::Links, 10, L"C:\\Projects\\app\\link2.txt"},
    {Id::App, L"Inner", kDir, Refs::Inner, 0, L"C:\\Projects\\app\\Inner"},
    {Id::Temp, L"link3.txt", kExcl, Refs::Links, 10, L"C:\\Temp\\link3.txt"},
};
// Catches a missing row but not two swapped ones. A row's position has to equal its constant in
// Id, and a parent has to stand above its children.
static_assert(std::size(kBaseItems) == Id::Count);

// Shared with the fresh engine in Replayed, so that both judge exclusion by the same settings when
// their nodes are compared.
void ConfigureUsnEngine(Engine& engine) {
    engine.excluded_paths = {L"C:\\Temp"};
    engine.index_dir_reference = Refs::IndexDir;
    engine.index_dir_drive = L'C';
}

void WriteUsnBase(const std::wstring& path) {
    Engine writer;
    NodeTables tables;
    Engine::VolState volume;
    volume.drive_letter = L'C';
    volume.volume_key = kKeyC;
    volume.journal_id = kJournalId;
    volume.next_usn = 4096;
    volume.root_id = Id::Root;
    volume.first_id = Id::Root;
    for (const BaseItem& item : kBaseItems) {
        const int32_t id = writer.AddNode(tables, item.parent, item.name, item.flags, 0, item.size,
                                          item.size != 0 ? FileTimeOf(kBaseModified) : 0, false, nullptr);
        // The three link rows push the same reference with ids 10, 11 and 13, which is what makes
        // them hard links of one file.
        volume.frn_unsorted.push_back({item.reference, id});
    }
    volume.node_count = static_cast<uint64_t>(tables.Count());
    // A failed ASSERT leaves this function only; the constructor goes on.
    ASSERT_TRUE(Engine::WriteSnapshot(path, tables, {volume}, kBuilt));
}

void InstallUsnBase(Engine& engine, const std::wstring& path) {
    std::unique_ptr<MappedIndex> mapped;
    // The base is mapped from the .tmp name and stays there, so Replayed can install the same base
    // a second time.
    ASSERT_TRUE(Engine::MapSnapshot(path + L".tmp", mapped));
    std::lock_guard exclusive(engine.index_lock);
    engine.InstallBase(std::move(mapped));
}

}  // namespace

// FileTimeOf(0) gives 116444736000000000, the FILETIME of 1 January 1970.
uint64_t FileTimeOf(uint64_t seconds) { return (seconds + kUnixEpochFileTimeSeconds) * 10000000ull; }

UsnFixture::UsnFixture() {
    SetIndexDirectoryOverride(dir.Path());
    base_path = dir.Child(L"base.bin");
    WriteUsnBase(base_path);
    ConfigureUsnEngine(engine);
    InstallUsnBase(engine, base_path);
    // The side index's builder would report its lists as an index change at a time of its own,
    // dropping totals built meanwhile; these names need none.
    engine.StopPinyinBuild();
    for (const BaseItem& item : kBaseItems) {
        if ((item.flags & kDir) != 0) {
            SetFolder(item.path, item.reference);
        } else {
            SetFile(item.path, item.reference, item.size);
        }
    }
    engine.OpenDeltaLogs();
    engine.change_feed.SetDirectory(dir.Path());
    engine.change_feed.Subscribe(kSid, true);
    // No journal reader is started here, so the flags of a running, caught-up engine are set by
    // hand. With `running` false, ApplyUsnLocked answers Ignored.
    engine.running = true;
    engine.ready = true;
    Volume().caught_up = true;
    EXPECT_TRUE(engine.ComputeFolderTotals());
}

UsnFixture::~UsnFixture() {
    // This runs before the members are destroyed. They go in reverse order: the engine before the
    // `access` it refers to, and the folder last.
    for (auto& [key, log] : engine.delta_logs) log->Close();
    SetIndexDirectoryOverride(std::wstring());
}

testing::UsnRecordBuilder UsnFixture::Record(uint64_t reference, uint64_t parent_reference, const std::wstring& name,
                                             uint32_t reason) const {
    testing::UsnRecordBuilder record(reference, parent_reference, name);
    record.Reason(reason).TimeStamp(FileTimeOf(access.UnixTimeNow()));
    return record;
}

Engine::UsnApply UsnFixture::Apply(const testing::UsnRecordBuilder& record) { return ApplyBytes(record.Build()); }

Engine::UsnApply UsnFixture::ApplyBytes(const testing::Bytes& record) {
    std::lock_guard exclusive(engine.index_lock);
    return engine.ApplyUsnLocked(Volume(), reinterpret_cast<const USN_RECORD_V2*>(record.data()));
}

void UsnFixture::SetFile(const std::wstring& path, uint64_t reference, uint64_t size, uint32_t modified) {
    test::FakeVolumeAccess::Item item;
    item.attributes = FILE_ATTRIBUTE_NORMAL;
    item.size = size;
    item.write_time = FileTimeOf(modified);
    item.file_reference = reference;
    access.SetItem(path, item);
}

void UsnFixture::SetFolder(const std::wstring& path, uint64_t reference) {
    test::FakeVolumeAccess::Item item;
    item.attributes = FILE_ATTRIBUTE_DIRECTORY;
    item.file_reference = reference;
    access.SetItem(path, item);
}

std::vector<ChangeRecord> UsnFixture::Journal() const {
    std::vector<ChangeRecord> records;
    engine.change_journal.CollectSince(0, 1000000, records);
    return records;
}

std::vector<ChangeRecord> UsnFixture::Feed() {
    std::lock_guard lock(engine.change_feed.mutex);
    const auto found = engine.change_feed.feeds.find(kSid);
    return found != engine.change_feed.feeds.end() ? found->second.entries : std::vector<ChangeRecord>();
}

// The flush comes first because the replay reads the log's file. A failed flush gives an empty
// list, which cannot equal the nodes of the live engine.
std::vector<test_delta::NodeView> UsnFixture::Replayed() {
    DeltaLog* log = engine.DeltaLogFor(L'C');
    EXPECT_NE(log, nullptr);
    if (log == nullptr || !log->Flush()) return {};
    Engine fresh(access);
    ConfigureUsnEngine(fresh);
    InstallUsnBase(fresh, base_path);
    std::lock_guard exclusive(fresh.index_lock);
    EXPECT_TRUE(fresh.ReplayDeltasLocked());
    return test_delta::AllNodes(fresh);
}

::testing::AssertionResult UsnFixture::TotalsExact() {
    std::shared_lock lock(engine.index_lock);
    if (!engine.folder_totals.valid) return ::testing::AssertionFailure() << "the totals were dropped";
    FolderTotals fresh;
    if (!engine.BuildFolderTotals(fresh, engine.NodeCount())) return ::testing::AssertionFailure() << "no build";
    for (const auto& [id, total] : fresh.totals) {
        const auto kept = engine.folder_totals.totals.find(id);
        if (kept == engine.folder_totals.totals.end()) return ::testing::AssertionFailure() << "no total of " << id;
        if (kept->second != total) {
            return ::testing::AssertionFailure() << "node " << id << " keeps " << kept->second << ", built " << total;
        }
    }
    // Each built total was found among the kept ones above, so equal sizes prove that no extra
    // folder is kept.
    if (fresh.totals.size() != engine.folder_totals.totals.size()) {
        return ::testing::AssertionFailure() << engine.folder_totals.totals.size() << " totals kept, "
                                             << fresh.totals.size() << " built";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quorl::index::test_usn
