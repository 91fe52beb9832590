// The notifications of one directory watch applied to a folder index: what each action does to the
// nodes, what is published to the index feed and the change feed, what the delta log holds (read
// back by replaying it onto the same base in a fresh engine), and what a damaged buffer or a lost
// old name costs. The file system is the fake's table; nothing touches a disk but the index folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/delta_log.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/notify_buffer_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test::FakeVolumeAccess;
using testing::NotifyBufferBuilder;
using testing::NotifyBytes;

// The stamp written into the base snapshot; a delta log is tied by it to the base it was made for.
constexpr uint64_t kChangeBuilt = 1700000500;
constexpr const wchar_t* kSid = L"S-1-5-21-7";
const std::wstring kRoot = L"C:\\w";

// The base: the watched folder C:\w with a small tree. The overlay's first id is Count.
namespace Node {
// Ids follow the order of the add calls in WriteChangeBase, so a change there must be repeated
// here. Ids 0 to 6 belong to the base; Count, 7, is the first one a notification can create, and
// that is how the tests tell an added node from a kept one.
inline constexpr int32_t Drive = 0, Root = 1, Docs = 2, ATxt = 3, Sub = 4, BTxt = 5, CTxt = 6, Count = 7;
}  // namespace Node

constexpr uint32_t kATxtTime = 1600000000;
// Named separately so that a test can present c.txt with exactly the time the base holds and get
// an unchanged file.
constexpr uint32_t kCTxtTime = 1600000100;

// Windows file times count 100-nanosecond steps from 1601; 11644473600 is the number of seconds
// from there to 1970. Second 1 becomes 11644473601 * 10000000 = 116444736010000000. The input is
// widened first, since the sum does not fit 32 bits.
uint64_t FileTimeOf(uint32_t unix_seconds) { return (uint64_t{unix_seconds} + 11644473600ull) * 10000000ull; }

FakeVolumeAccess::Item FileItem(uint64_t size, uint32_t unix_seconds) {
    FakeVolumeAccess::Item item;
    item.attributes = FILE_ATTRIBUTE_ARCHIVE;
    item.size = size;
    item.write_time = FileTimeOf(unix_seconds);
    return item;
}

FakeVolumeAccess::Item FolderItem() {
    FakeVolumeAccess::Item item;
    item.attributes = FILE_ATTRIBUTE_DIRECTORY;
    item.write_time = FileTimeOf(1600000200);
    return item;
}

// Derives both flags from the attributes, so a listing entry cannot contradict itself. An entry
// with both bits set is a folder and a reparse point at once, which lets a case check that the
// walk lists it without descending.
fs::DirEntry Entry(std::wstring name, DWORD attributes, uint64_t size = 0) {
    fs::DirEntry entry;
    entry.name = std::move(name);
    entry.attributes = attributes;
    entry.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.size = size;
    return entry;
}

// Builds the base from empty tables: C: holds w, w holds docs and c.txt, docs holds a.txt and sub,
// and sub holds b.txt. A parent has to be added before its children, as they name it by id. The
// engine here lends its AddNode and is dropped once the snapshot is written.
void WriteChangeBase(const std::wstring& path) {
    Engine scratch;
    NodeTables tables;
    const auto add = [&](int32_t parent, const wchar_t* name, uint8_t flags, uint64_t size, uint32_t modified) {
        // A time of 0 is passed on as 0; converting it would turn a missing time into the start of
        // 1970.
        scratch.AddNode(tables, parent, name, flags, 0, size, modified != 0 ? FileTimeOf(modified) : 0, false,
                        nullptr);
    };
    add(kNoNode, L"C:", NodeFlags::Directory | NodeFlags::Excluded, 0, 0);
    add(Node::Drive, L"w", NodeFlags::Directory, 0, 0);
    add(Node::Root, L"docs", NodeFlags::Directory, 0, 0);
    add(Node::Docs, L"a.txt", 0, 100, kATxtTime);
    add(Node::Docs, L"sub", NodeFlags::Directory, 0, 0);
    add(Node::Sub, L"b.txt", 0, 10, kATxtTime);
    add(Node::Root, L"c.txt", 0, 50, kCTxtTime);
    ASSERT_TRUE(Engine::WriteSnapshot(path, tables, {}, kChangeBuilt));
}

// One published change as the tests expect it.
struct Published {
    ChangeKind kind = ChangeKind::Modified;
    std::wstring path;
    std::wstring old_path;
    bool is_directory = false;
};

// A node the notifications leave in place: its path below the root, whether it is a folder, its
// size, and its id (kAddedNode for one the notifications made).
constexpr int32_t kAddedNode = -1;
struct Present {
    std::wstring path;
    bool directory = false;
    uint64_t size = 0;
    int32_t id = kAddedNode;
};

// One row of the tables: the state of the fake file system, the buffer to apply and what must
// follow from it. Rows are filled by position, so a new field belongs at the end with a default,
// as excluded and unchanged have; elsewhere it would shift the values of the existing rows.
struct ChangeCase {
    const char* name;
    // What the fake answers when the engine asks about a single path. A row leaves this empty when
    // the index must manage with what it already knows, as for a removal or a plain rename.
    std::vector<std::pair<std::wstring, FakeVolumeAccess::Item>> items;  // below the root
    // What the fake returns for a folder that is walked; a folder coming in from outside gets its
    // contents from here.
    std::vector<std::pair<std::wstring, std::vector<fs::DirEntry>>> listings;
    NotifyBytes buffer;
    // The value ApplyDirectoryChange returns. It counts records, not effects: a rename is 2
    // records but 1 published change, and a record for an excluded path counts although the index
    // stays as it was.
    uint64_t taken = 0;
    // Whether the subscriber's feed is marked as having a gap and a rebuild becomes pending;
    // RunCase expects the two to go together.
    bool gap = false;
    std::vector<Published> published;
    std::vector<Present> present;
    std::vector<std::wstring> absent;
    std::vector<int32_t> deleted;
    std::vector<std::wstring> excluded = {};  // the engine's excluded paths, below the root
    bool unchanged = false;                   // no node is added, changed or removed
};

// Holds the engine under test over a base that is written once per test. Control runs through
// Fresh, then Apply with a buffer, then the checks on the nodes, on what was published and last on
// the replayed log. Published changes and sequence numbers are compared from the engine's start,
// so cases that share a test need Fresh between them.
class DirectoryChanges : public ::testing::Test {
protected:
    DirectoryChanges() : base_path_(dir_.Child(L"base.bin")) {
        // Comes before Fresh, which opens the delta log in the index directory.
        SetIndexDirectoryOverride(dir_.Path());
        WriteChangeBase(base_path_);
        Fresh();
    }
    ~DirectoryChanges() override {
        // Closes the engine's log and mapping while the override and the temporary folder are
        // still in place.
        engine.reset();
        SetIndexDirectoryOverride(std::wstring());
    }

    // A new folder index over the base with its log open (emptied for the new engine) and one
    // live subscriber on its change feed, running as the worker does.
    void Fresh() {
        // The old engine goes first: closing its log writes the pending records, which the delete
        // on the next line then removes with the file.
        engine.reset();
        // The result is ignored, as on the first call there is no log to delete.
        DeleteFileW(DeltaLogPath(0).c_str());
        engine = std::make_unique<Engine>(access);
        Install(*engine);
        // The pinyin builder's lists count as a change of the index when they are published;
        // these tests count the changes the notifications make.
        engine->StopPinyinBuild();
        // After Install, since the log is opened for the installed base and takes its stamp.
        engine->OpenDeltaLogs();
        engine->change_feed.SetDirectory(dir_.Path());
        // Gives the feed an entry for this subscriber; HasGap and ExpectPublished look it up with
        // at(), which throws when it is missing.
        engine->change_feed.Subscribe(kSid, true);
        engine->running.store(true);
    }

    void Install(Engine& target) const {
        std::unique_ptr<MappedIndex> mapped;
        // The snapshot was written with base_path_ as its name and is mapped here from the .tmp
        // name beside it; the fixture never renames it, so the replaying engine maps the same file
        // as the one under test.
        ASSERT_TRUE(Engine::MapSnapshot(base_path_ + L".tmp", mapped));
        std::lock_guard exclusive(target.index_lock);
        target.InstallBase(std::move(mapped));
    }

    // Takes the index lock itself, so a caller must not hold it. The root is fixed to kRoot; a
    // test with another root has to call the engine directly.
    uint64_t Apply(const NotifyBytes& bytes) {
        std::lock_guard exclusive(engine->index_lock);
        return engine->ApplyDirectoryChange(kRoot, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    // Resolves the whole path, so a hit shows that the node and the folders above it are linked
    // correctly; a negative result means not found.
    int32_t Find(const std::wstring& relative) const { return engine->FindPath(kRoot + L"\\" + relative); }

    bool HasGap() const { return engine->change_feed.feeds.at(kSid).has_gap; }

    // What the index feed's journal and the change feed hold, which must agree.
    void ExpectPublished(const std::vector<Published>& expected, const char* name) const {
        std::vector<ChangeRecord> journal;
        // Collected from sequence 0 with room for 1000 records, so this is the engine's whole
        // history, and the expectation must list all of it.
        engine->change_journal.CollectSince(0, 1000, journal);
        const std::vector<ChangeRecord>& feed = engine->change_feed.feeds.at(kSid).entries;
        ASSERT_EQ(journal.size(), expected.size()) << name;
        ASSERT_EQ(feed.size(), expected.size()) << name;
        for (size_t i = 0; i < expected.size(); ++i) {
            const ChangeRecord* const pair[] = {&journal[i], &feed[i]};
            for (const ChangeRecord* record : pair) {
                EXPECT_EQ(record->kind, expected[i].kind) << name << " record " << i;
                EXPECT_EQ(record->path, expected[i].path) << name << " record " << i;
                EXPECT_EQ(record->old_path, expected[i].old_path) << name << " record " << i;
                EXPECT_EQ(record->is_directory, expected[i].is_directory) << name << " record " << i;
                EXPECT_EQ(record->identity, 0u) << name;
            }
            // Sequence numbers start at 1 and have no holes: the record at index 0 carries 1, and
            // latest_sequence equals the count.
            EXPECT_EQ(journal[i].seq, i + 1) << name;
        }
        EXPECT_EQ(engine->latest_sequence, expected.size()) << name;
    }

    // Closes the log, which writes what is pending, and replays it onto the same base in a fresh
    // engine: the replayed index must be the one the notifications made.
    void ExpectReplayMatches(const char* name) {
        // After this the engine has no log, so the check belongs at the end of a test or before a
        // Fresh.
        engine->delta_logs.clear();
        Engine fresh(access);
        Install(fresh);
        bool replayed = false;
        {
            std::lock_guard exclusive(fresh.index_lock);
            replayed = fresh.ReplayDeltasLocked();
        }
        ASSERT_TRUE(replayed) << name;
        // Equal counts come first, because the loop uses the ids of one engine to read the other.
        ASSERT_EQ(fresh.NodeCount(), engine->NodeCount()) << name;
        for (int32_t id = 0; id < engine->NodeCount(); ++id) {
            const test_delta::NodeView live = test_delta::ViewOf(*engine, id);
            const test_delta::NodeView replay = test_delta::ViewOf(fresh, id);
            EXPECT_EQ(replay.parent, live.parent) << name << " node " << id;
            EXPECT_EQ(replay.flags, live.flags) << name << " node " << id;
            EXPECT_EQ(replay.name, live.name) << name << " node " << id;
            EXPECT_EQ(replay.modified, live.modified) << name << " node " << id;
            EXPECT_EQ(replay.size, live.size) << name << " node " << id;
            EXPECT_EQ(replay.deleted, live.deleted) << name << " node " << id;
        }
    }

    // Applies the case's buffer to a fresh index over the fake's items and listings and checks
    // what it made, published and logged.
    void RunCase(const ChangeCase& c) {
        const std::wstring root = kRoot + L"\\";
        Fresh();
        // Set after Fresh, which would have thrown them away with the old engine, and in the row's
        // order, which one case depends on.
        for (const std::wstring& path : c.excluded) engine->excluded_paths.push_back(root + path);
        for (const auto& [path, item] : c.items) access.SetItem(root + path, item);
        for (const auto& [path, entries] : c.listings) access.SetListing(root + path, entries);

        // Both are read before the buffer is applied, for rows that must leave the index untouched
        // even though their records are counted and published.
        const int32_t nodes = engine->NodeCount();
        const uint64_t generation = engine->change_generation;
        EXPECT_EQ(Apply(c.buffer), c.taken) << c.name;
        EXPECT_EQ(HasGap(), c.gap) << c.name;
        EXPECT_EQ(engine->rebuild_pending.load(), c.gap) << c.name;
        // With a log open a change can be saved, so no rebuild is requested; a gap makes one
        // pending, which is a separate flag.
        EXPECT_FALSE(engine->rebuild_requested.load()) << c.name;
        ExpectPublished(c.published, c.name);
        if (c.unchanged) {
            EXPECT_EQ(engine->NodeCount(), nodes) << c.name;
            EXPECT_EQ(engine->change_generation, generation) << c.name;
            EXPECT_EQ(engine->deleted_count, 0u) << c.name;
        }
        for (const Present& present : c.present) {
            const int32_t id = Find(present.path);
            ASSERT_GE(id, 0) << c.name << ": " << quorl::test::Narrow(present.path);
            // An id at or above Count was made by the notifications. For a kept node the exact id
            // is compared, which shows that a rename moved the node and did not delete it and add
            // another.
            if (present.id == kAddedNode) {
                EXPECT_GE(id, Node::Count) << c.name;
            } else {
                EXPECT_EQ(id, present.id) << c.name;
            }
            EXPECT_EQ((engine->GetNode(id).flags & NodeFlags::Directory) != 0, present.directory) << c.name;
            EXPECT_EQ(engine->GetNodeDetails(id).size, present.size) << c.name;
        }
        for (const std::wstring& path : c.absent) {
            EXPECT_LT(Find(path), 0) << c.name << ": " << quorl::test::Narrow(path);
        }
        for (const int32_t id : c.deleted) EXPECT_TRUE(engine->IsNodeDeleted(id)) << c.name << " node " << id;
        ExpectReplayMatches(c.name);
        // The fake outlives the engines, so an item left behind would still answer in the next
        // row, where the same name may have to be unknown.
        for (const auto& [path, item] : c.items) access.RemoveItem(root + path);
    }

    // Declared first and so destroyed last, because the engine is built on it.
    FakeVolumeAccess access;
    quorl::test::TempDir dir_;
    std::wstring base_path_;
    std::unique_ptr<Engine> engine;
};

// The action numbers are those of Windows directory notifications: 1 added, 2 removed, 3 modified,
// 4 old name, 5 new name; 9 is none of them. A 4 publishes nothing and waits for the 5, which
// turns the pair into one PathChanged. The unknown action is published as Modified without
// touching the node: c.txt keeps size 50 although the fake says 99.
TEST_F(DirectoryChanges, EachActionChangesPublishesAndLogs) {
    const std::wstring root = kRoot + L"\\";
    // What is published follows the notification, what is indexed follows the tree. A change below
    // c.txt, a file, cannot be placed: it is published, no node is made, and the gap is set. A
    // missing folder on the way is simply created, so x\y.txt adds both x and y.txt. A removal or
    // modification of an unknown path is published and changes no node.
    const ChangeCase cases[] = {
        {"added file",
         {{L"new.txt", FileItem(7, 1700000000)}},
         {},
         NotifyBufferBuilder().Add(1, L"new.txt").Build(),
         1,
         false,
         {{ChangeKind::Created, root + L"new.txt", L"", false}},
         {{L"new.txt", false, 7}},
         {},
         {}},
        {"added folder",
         {{L"made", FolderItem()}},
         {},
         NotifyBufferBuilder().Add(1, L"made").Build(),
         1,
         false,
         {{ChangeKind::Created, root + L"made", L"", true}},
         {{L"made", true, 0}},
         {},
         {}},
        {"added below a folder the index does not know yet",
         {{L"x", FolderItem()}, {L"x\\y.txt", FileItem(3, 1700000001)}},
         {},
         NotifyBufferBuilder().Add(1, L"x\\y.txt").Build(),
         1,
         false,
         {{ChangeKind::Created, root + L"x\\y.txt", L"", false}},
         {{L"x", true, 0}, {L"x\\y.txt", false, 3}},
         {},
         {}},
        {"added where the index holds a file on the way",
         {{L"c.txt\\inner.txt", FileItem(1, 1700000001)}},
         {},
         NotifyBufferBuilder().Add(1, L"c.txt\\inner.txt").Build(),
         1,
         true,
         {{ChangeKind::Created, root + L"c.txt\\inner.txt", L"", false}},
         {{L"c.txt", false, 50, Node::CTxt}},
         {L"c.txt\\inner.txt"},
         {}},
        {"removed file",
         {},
         {},
         NotifyBufferBuilder().Add(2, L"c.txt").Build(),
         1,
         false,
         {{ChangeKind::Deleted, root + L"c.txt", L"", false}},
         {},
         {L"c.txt"},
         {Node::CTxt}},
        {"removed folder takes its subtree",
         {},
         {},
         NotifyBufferBuilder().Add(2, L"docs").Build(),
         1,
         false,
         {{ChangeKind::Deleted, root + L"docs", L"", true}},
         {{L"c.txt", false, 50, Node::CTxt}},
         {L"docs"},
         {Node::Docs, Node::ATxt, Node::Sub, Node::BTxt}},
        {"removed what the index does not hold",
         {},
         {},
         NotifyBufferBuilder().Add(2, L"ghost.txt").Build(),
         1,
         false,
         {{ChangeKind::Deleted, root + L"ghost.txt", L"", false}},
         {{L"c.txt", false, 50, Node::CTxt}},
         {},
         {}},
        {"modified file",
         {{L"c.txt", FileItem(60, 1700000002)}},
         {},
         NotifyBufferBuilder().Add(3, L"c.txt").Build(),
         1,
         false,
         {{ChangeKind::Modified, root + L"c.txt", L"", false}},
         {{L"c.txt", false, 60, Node::CTxt}},
         {},
         {}},
        {"modified file the index does not hold",
         {{L"ghost.txt", FileItem(60, 1700000002)}},
         {},
         NotifyBufferBuilder().Add(3, L"ghost.txt").Build(),
         1,
         false,
         {{ChangeKind::Modified, root + L"ghost.txt", L"", false}},
         {},
         {L"ghost.txt"},
         {}},
        {"renamed file keeps its id",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"c.txt").Add(5, L"d.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"d.txt", root + L"c.txt", false}},
         {{L"d.txt", false, 50, Node::CTxt}},
         {L"c.txt"},
         {}},
        {"renamed folder keeps its id and children",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"docs").Add(5, L"papers").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"papers", root + L"docs", true}},
         {{L"papers", true, 0, Node::Docs},
          {L"papers\\a.txt", false, 100, Node::ATxt},
          {L"papers\\sub\\b.txt", false, 10, Node::BTxt}},
         {L"docs", L"docs\\a.txt"},
         {}},
        {"file moved into another folder",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"c.txt").Add(5, L"docs\\sub\\c.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"docs\\sub\\c.txt", root + L"c.txt", false}},
         {{L"docs\\sub\\c.txt", false, 50, Node::CTxt}},
         {L"c.txt"},
         {}},
        {"file moved into a folder the index does not know yet",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"c.txt").Add(5, L"fresh\\c.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"fresh\\c.txt", root + L"c.txt", false}},
         {{L"fresh", true, 0}, {L"fresh\\c.txt", false, 50, Node::CTxt}},
         {L"c.txt"},
         {}},
        {"moved below what the index holds as a file",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"docs\\a.txt").Add(5, L"c.txt\\a.txt").Build(),
         2,
         true,
         {{ChangeKind::PathChanged, root + L"c.txt\\a.txt", root + L"docs\\a.txt", false}},
         {{L"docs\\a.txt", false, 100, Node::ATxt}, {L"c.txt", false, 50, Node::CTxt}},
         {L"c.txt\\a.txt"},
         {}},
        {"file moved in from outside",
         {{L"in.txt", FileItem(9, 1700000003)}},
         {},
         NotifyBufferBuilder().Add(5, L"in.txt").Build(),
         1,
         true,
         {{ChangeKind::PathChanged, root + L"in.txt", L"", false}},
         {{L"in.txt", false, 9}},
         {},
         {}},
        {"folder moved in from outside brings its contents",
         {{L"incoming", FolderItem()}},
         {{L"incoming",
           {Entry(L"f1.txt", FILE_ATTRIBUTE_ARCHIVE, 11), Entry(L"inner", FILE_ATTRIBUTE_DIRECTORY),
            Entry(L"link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            Entry(L"quorl-index.bin", FILE_ATTRIBUTE_ARCHIVE, 5)}},
          {L"incoming\\inner", {Entry(L"g.txt", FILE_ATTRIBUTE_ARCHIVE, 12)}},
          {L"incoming\\link", {Entry(L"beyond.txt", FILE_ATTRIBUTE_ARCHIVE, 13)}}},
         NotifyBufferBuilder().Add(5, L"incoming").Build(),
         1,
         true,
         {{ChangeKind::PathChanged, root + L"incoming", L"", true}},
         {{L"incoming", true, 0},
          {L"incoming\\f1.txt", false, 11},
          {L"incoming\\inner", true, 0},
          {L"incoming\\inner\\g.txt", false, 12},
          {L"incoming\\link", true, 0}},
         {L"incoming\\quorl-index.bin", L"incoming\\link\\beyond.txt"},
         {}},
        {"what is made in a folder moved in from outside lies in a folder",
         {{L"arrived", FolderItem()}, {L"arrived\\new.txt", FileItem(2, 1700000003)}},
         {{L"arrived", {}}},
         NotifyBufferBuilder().Add(5, L"arrived").Add(1, L"arrived\\new.txt").Build(),
         2,
         true,
         {{ChangeKind::PathChanged, root + L"arrived", L"", true},
          {ChangeKind::Created, root + L"arrived\\new.txt", L"", false}},
         {{L"arrived", true, 0}, {L"arrived\\new.txt", false, 2}},
         {},
         {}},
        {"another action is counted and published",
         {{L"c.txt", FileItem(99, 1700000004)}},
         {},
         NotifyBufferBuilder().Add(9, L"c.txt").Build(),
         1,
         false,
         {{ChangeKind::Modified, root + L"c.txt", L"", false}},
         {{L"c.txt", false, 50, Node::CTxt}},
         {},
         {}},
    };
    // A 5 without a 4 means the item came from outside the root. Its old path is unknown, so the
    // gap is set, and a folder is walked through its listings: incoming brings f1.txt, inner and
    // g.txt. The link is indexed as a folder but not entered, and quorl-index.bin is left out as
    // one of the engine's own names.
    for (const ChangeCase& c : cases) RunCase(c);
}

// A change reaches the index only where a walk of the watched root would have indexed it: never
// under an excluded path, never in or as an entry with a skipped name or one of the engine's own.
// Moving an item there takes it out of the index; moving it back brings it in as the walk would.
// Every record is still counted and published.
TEST_F(DirectoryChanges, WhatTheWalkLeavesOutStaysOutOfTheIndex) {
    const std::wstring root = kRoot + L"\\";
    // The renames differ in where the old and the new name lie. From inside to a left-out place,
    // the node is deleted with its subtree: docs takes ids 2 to 5 with it. From a left-out place
    // to inside, the item is added and a folder is walked, without a gap, since the old name is
    // known. Between two left-out places nothing changes but the feeds.
    const ChangeCase cases[] = {
        {"created under an excluded folder",
         {{L"private", FolderItem()}, {L"private\\secret.txt", FileItem(5, 1700000010)}},
         {},
         NotifyBufferBuilder().Add(1, L"private").Add(1, L"private\\secret.txt").Build(),
         2,
         false,
         {{ChangeKind::Created, root + L"private", L"", true},
          {ChangeKind::Created, root + L"private\\secret.txt", L"", false}},
         {},
         {L"private", L"private\\secret.txt"},
         {},
         {L"private"},
         true},
        {"created in a folder with a skipped name",
         {{L"docs\\$RECYCLE.BIN", FolderItem()}, {L"docs\\$RECYCLE.BIN\\x.txt", FileItem(1, 1700000011)}},
         {},
         NotifyBufferBuilder().Add(1, L"docs\\$RECYCLE.BIN\\x.txt").Build(),
         1,
         false,
         {{ChangeKind::Created, root + L"docs\\$RECYCLE.BIN\\x.txt", L"", false}},
         {},
         {L"docs\\$RECYCLE.BIN", L"docs\\$RECYCLE.BIN\\x.txt"},
         {},
         {},
         true},
        {"created with a skipped name",
         {{L"docs\\WinSxS", FileItem(2, 1700000012)}},
         {},
         NotifyBufferBuilder().Add(1, L"docs\\WinSxS").Build(),
         1,
         false,
         {{ChangeKind::Created, root + L"docs\\WinSxS", L"", false}},
         {},
         {L"docs\\WinSxS"},
         {},
         {},
         true},
        {"created in a folder named like the index's own files",
         {{L"quorl-index-old", FolderItem()}, {L"quorl-index-old\\x.txt", FileItem(1, 1700000013)}},
         {},
         NotifyBufferBuilder().Add(1, L"quorl-index-old\\x.txt").Build(),
         1,
         false,
         {{ChangeKind::Created, root + L"quorl-index-old\\x.txt", L"", false}},
         {},
         {L"quorl-index-old", L"quorl-index-old\\x.txt"},
         {},
         {},
         true},
        {"an ordinary create and a name that only begins like an excluded folder are added",
         {{L"docs\\fine.txt", FileItem(3, 1700000014)}, {L"privateer.txt", FileItem(8, 1700000015)}},
         {},
         NotifyBufferBuilder().Add(1, L"docs\\fine.txt").Add(1, L"privateer.txt").Build(),
         2,
         false,
         {{ChangeKind::Created, root + L"docs\\fine.txt", L"", false},
          {ChangeKind::Created, root + L"privateer.txt", L"", false}},
         {{L"docs\\fine.txt", false, 3}, {L"privateer.txt", false, 8}},
         {},
         {},
         {L"private"}},
        {"modified and removed under an excluded folder",
         {{L"private\\secret.txt", FileItem(5, 1700000016)}},
         {},
         NotifyBufferBuilder().Add(3, L"private\\secret.txt").Add(2, L"private\\secret.txt").Build(),
         2,
         false,
         {{ChangeKind::Modified, root + L"private\\secret.txt", L"", false},
          {ChangeKind::Deleted, root + L"private\\secret.txt", L"", false}},
         {},
         {L"private\\secret.txt"},
         {},
         {L"private"},
         true},
        {"folder renamed into an excluded folder leaves with its subtree",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"docs").Add(5, L"private\\docs").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"private\\docs", root + L"docs", true}},
         {{L"c.txt", false, 50, Node::CTxt}},
         {L"docs", L"private", L"private\\docs", L"private\\docs\\a.txt"},
         {Node::Docs, Node::ATxt, Node::Sub, Node::BTxt},
         {L"private"}},
        {"file renamed onto an excluded path leaves",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"c.txt").Add(5, L"docs\\old.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"docs\\old.txt", root + L"c.txt", false}},
         {{L"docs\\a.txt", false, 100, Node::ATxt}},
         {L"c.txt", L"docs\\old.txt"},
         {Node::CTxt},
         {L"docs\\old.txt"}},
        {"file renamed into a folder with a skipped name leaves",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"docs\\a.txt").Add(5, L"$Recycle.Bin\\a.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"$Recycle.Bin\\a.txt", root + L"docs\\a.txt", false}},
         {},
         {L"docs\\a.txt", L"$Recycle.Bin", L"$Recycle.Bin\\a.txt"},
         {Node::ATxt},
         {}},
        {"folder renamed out of an excluded folder comes in with its walk",
         {{L"docs\\kept", FolderItem()}},
         {{L"docs\\kept",
           {Entry(L"k.txt", FILE_ATTRIBUTE_ARCHIVE, 4), Entry(L"$RECYCLE.BIN", FILE_ATTRIBUTE_DIRECTORY)}},
          {L"docs\\kept\\$RECYCLE.BIN", {Entry(L"r.txt", FILE_ATTRIBUTE_ARCHIVE, 1)}}},
         NotifyBufferBuilder().Add(4, L"private\\kept").Add(5, L"docs\\kept").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"docs\\kept", root + L"private\\kept", true}},
         {{L"docs\\kept", true, 0}, {L"docs\\kept\\k.txt", false, 4}},
         {L"docs\\kept\\$RECYCLE.BIN", L"private", L"private\\kept"},
         {},
         {L"private"}},
        {"file renamed out of an excluded folder is added",
         {{L"p.txt", FileItem(5, 1700000017)}},
         {},
         NotifyBufferBuilder().Add(4, L"private\\p.txt").Add(5, L"p.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"p.txt", root + L"private\\p.txt", false}},
         {{L"p.txt", false, 5}},
         {L"private\\p.txt"},
         {},
         {L"private"}},
        {"renamed from one place left out to another",
         {{L"docs\\$RECYCLE.BIN\\p.txt", FileItem(5, 1700000018)}},
         {},
         NotifyBufferBuilder().Add(4, L"private\\p.txt").Add(5, L"docs\\$RECYCLE.BIN\\p.txt").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"docs\\$RECYCLE.BIN\\p.txt", root + L"private\\p.txt", false}},
         {},
         {L"private\\p.txt", L"docs\\$RECYCLE.BIN", L"docs\\$RECYCLE.BIN\\p.txt"},
         {},
         {L"private"},
         true},
        {"folder renamed so that an excluded path lies inside it",
         {},
         {},
         NotifyBufferBuilder().Add(4, L"docs").Add(5, L"papers").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"papers", root + L"docs", true}},
         {{L"papers", true, 0, Node::Docs}, {L"papers\\a.txt", false, 100, Node::ATxt}},
         {L"docs", L"papers\\sub", L"papers\\sub\\b.txt"},
         {Node::Sub, Node::BTxt},
         {L"papers\\sub"}},
        {"folder renamed away from excluded paths inside it brings them in",
         {{L"papers\\hidden", FolderItem()}, {L"papers\\hidden\\deep", FolderItem()}},
         {{L"papers\\hidden",
           {Entry(L"h.txt", FILE_ATTRIBUTE_ARCHIVE, 6), Entry(L"deep", FILE_ATTRIBUTE_DIRECTORY)}},
          {L"papers\\hidden\\deep", {Entry(L"d.txt", FILE_ATTRIBUTE_ARCHIVE, 7)}}},
         NotifyBufferBuilder().Add(4, L"docs").Add(5, L"papers").Build(),
         2,
         false,
         {{ChangeKind::PathChanged, root + L"papers", root + L"docs", true}},
         {{L"papers", true, 0, Node::Docs},
          {L"papers\\sub\\b.txt", false, 10, Node::BTxt},
          {L"papers\\hidden", true, 0},
          {L"papers\\hidden\\h.txt", false, 6},
          {L"papers\\hidden\\deep", true, 0},
          {L"papers\\hidden\\deep\\d.txt", false, 7}},
         {L"docs"},
         {},
         // The deeper one first: the folder above it must still come in with its whole walk.
         {L"docs\\hidden\\deep", L"docs\\hidden"}},
    };
    // Excluded paths match whole names, so private does not cover privateer.txt. They stay where
    // they are when a folder is renamed: docs to papers removes sub if papers\sub is excluded,
    // while docs and a.txt keep their ids. With docs\hidden excluded, the same rename brings
    // hidden in at its new place by a walk.
    for (const ChangeCase& c : cases) RunCase(c);
}

TEST_F(DirectoryChanges, ARenameSplitOverTwoReadsIsPairedUp) {
    EXPECT_EQ(Apply(NotifyBufferBuilder().Add(4, L"docs\\a.txt").Build()), 1u);
    // The first read ends between the two names, so the old path is kept on the engine until the
    // next call.
    EXPECT_EQ(engine->pending_old_paths.at(kRoot), kRoot + L"\\docs\\a.txt");
    EXPECT_EQ(Find(L"docs\\a.txt"), Node::ATxt) << "nothing moves before the new name";
    ExpectPublished({}, "after the old name");

    EXPECT_EQ(Apply(NotifyBufferBuilder().Add(5, L"a-renamed.txt").Build()), 1u);
    EXPECT_EQ(Find(L"a-renamed.txt"), Node::ATxt);
    EXPECT_LT(Find(L"docs\\a.txt"), 0);
    // The entry stays in the map but is emptied, so a later new name cannot be paired with this
    // old one.
    EXPECT_TRUE(engine->pending_old_paths.at(kRoot).empty());
    EXPECT_FALSE(HasGap());
    EXPECT_FALSE(engine->preorder_valid) << "the node changed its parent";
    ExpectPublished({{ChangeKind::PathChanged, kRoot + L"\\a-renamed.txt", kRoot + L"\\docs\\a.txt", false}},
                    "after the new name");
    ExpectReplayMatches("split rename");
}

// Notifications that would move a folder below itself contradict the tree: the folder stays, the
// feeds get a gap, and the log still replays onto the base.
TEST_F(DirectoryChanges, AFolderMovedBelowItselfStaysWhereItWas) {
    const struct {
        const char* name;
        const wchar_t* new_name;
    } cases[] = {
        {"into its own child", L"docs\\sub\\docs"},
        {"into a new folder below it", L"docs\\made\\docs"},
        {"onto itself as the parent", L"docs\\docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Both records count as taken although the move is refused, and the pending old name is
        // used up, so it cannot join a later rename.
        EXPECT_EQ(Apply(NotifyBufferBuilder().Add(4, L"docs").Add(5, c.new_name).Build()), 2u);
        EXPECT_EQ(Find(L"docs"), Node::Docs);
        // Under a parent from its own subtree, docs would be cut off from the root with all it
        // holds; finding b.txt by its path shows that the branch is still attached.
        EXPECT_EQ(engine->GetNode(Node::Docs).parent, Node::Root);
        EXPECT_EQ(Find(L"docs\\sub\\b.txt"), Node::BTxt);
        EXPECT_TRUE(HasGap());
        EXPECT_TRUE(engine->rebuild_pending.load());
        EXPECT_TRUE(engine->pending_old_paths.at(kRoot).empty());
        ExpectReplayMatches(c.name);
    }
}

TEST_F(DirectoryChanges, TheOldNameIsKeptPerWatchedRoot) {
    const NotifyBytes old_name = NotifyBufferBuilder().Add(4, L"c.txt").Build();
    const NotifyBytes new_name = NotifyBufferBuilder().Add(5, L"d.txt").Build();
    {
        // Calls the engine directly, because Apply is bound to kRoot. A new name arrives for
        // C:\other while the old one waits under kRoot; pairing them would move c.txt out of its
        // folder on the word of an unrelated watch.
        std::lock_guard exclusive(engine->index_lock);
        engine->ApplyDirectoryChange(kRoot, old_name.data(), static_cast<uint32_t>(old_name.size()));
        engine->ApplyDirectoryChange(L"C:\\other", new_name.data(), static_cast<uint32_t>(new_name.size()));
    }
    EXPECT_TRUE(HasGap()) << "the other root never saw an old name";
    EXPECT_EQ(Find(L"c.txt"), Node::CTxt);
    // C:\other is not in the base, so the missing folder had to be added along with the file.
    EXPECT_GE(engine->FindPath(L"C:\\other\\d.txt"), Node::Count);
    EXPECT_EQ(engine->pending_old_paths.at(kRoot), kRoot + L"\\c.txt");
}

TEST_F(DirectoryChanges, OwnFilesAndTheIndexFolderAreSkippedAndNotCounted) {
    // Written in lower case, unlike kRoot, so the comparison has to ignore case.
    engine->index_dir_path = L"c:\\w\\idx";
    access.SetItem(kRoot + L"\\idxother.txt", FileItem(4, 1700000005));
    // Eight records, of which one counts. Own file names are skipped in a subfolder, in capitals
    // and behind a forward slash; idx is skipped itself and with what is in it. idxother.txt
    // begins with the same letters but lies beside the folder, so it is taken.
    const NotifyBytes bytes = NotifyBufferBuilder()
                                  .Add(1, L"quorl-index.bin")
                                  .Add(3, L"docs\\QUORL-INDEX-C.dlt")
                                  .Add(1, L"changes-S-1-5-21-7.bin")
                                  .Add(2, L"sub/changes-x.bin.tmp")
                                  .Add(1, L"idx")
                                  .Add(1, L"IDX\\data.bin")
                                  .Add(4, L"idx\\a")
                                  .Add(1, L"idxother.txt")
                                  .Build();
    const uint64_t generation = engine->change_generation;
    EXPECT_EQ(Apply(bytes), 1u);
    EXPECT_EQ(engine->structural_changes, 1u);
    EXPECT_EQ(engine->change_generation, generation + 1);
    EXPECT_TRUE(engine->pending_old_paths.at(kRoot).empty()) << "an old name in the index folder is not kept";
    ExpectPublished({{ChangeKind::Created, kRoot + L"\\idxother.txt", L"", false}}, "own files");
    EXPECT_LT(Find(L"quorl-index.bin"), 0);
    EXPECT_LT(Find(L"idx"), 0);
    EXPECT_LT(Find(L"changes-S-1-5-21-7.bin"), 0);
}

TEST_F(DirectoryChanges, AModifiedFileWithTheSameDetailsIsWrittenAndCountedButChangesNothing) {
    // The same size and time as in the base, so the notification brings nothing new.
    access.SetItem(kRoot + L"\\c.txt", FileItem(50, kCTxtTime));
    const uint64_t generation = engine->change_generation;
    const uint64_t totals = engine->totals_change_count.load();
    EXPECT_EQ(Apply(NotifyBufferBuilder().Add(3, L"c.txt").Build()), 1u);
    EXPECT_EQ(engine->change_generation, generation);
    EXPECT_EQ(engine->totals_change_count.load(), totals);
    EXPECT_EQ(engine->structural_changes, 0u) << "a modification is not structural";
    ASSERT_EQ(engine->overrides.count(Node::CTxt), 1u);
    EXPECT_TRUE(engine->overrides.at(Node::CTxt).has_details) << "the details are written again";
    ExpectPublished({{ChangeKind::Modified, kRoot + L"\\c.txt", L"", false}}, "same details");

    // Refers into the open log, so it must be read before ExpectReplayMatches destroys that log.
    // The buffer led to one record, and a record begins with its kind, so byte 0 tells what was
    // logged.
    const std::vector<uint8_t>& pending = engine->DeltaLogFor(0)->PendingBytes();
    ASSERT_FALSE(pending.empty()) << "the rewrite is logged";
    EXPECT_EQ(pending[0], static_cast<uint8_t>(DeltaOp::Change));
    ExpectReplayMatches("same details");
}

TEST_F(DirectoryChanges, ARemovedFolderTakesWhatWasAddedAndMovedIntoIt) {
    access.SetItem(kRoot + L"\\docs\\sub\\n.txt", FileItem(1, 1700000006));
    // An added and a moved node are put below docs first, so the removal has to follow the current
    // tree and not that of the base, in which c.txt lies outside docs.
    ASSERT_EQ(Apply(NotifyBufferBuilder()
                        .Add(1, L"docs\\sub\\n.txt")
                        .Add(4, L"c.txt")
                        .Add(5, L"docs\\c.txt")
                        .Build()),
              3u);
    const int32_t added = Find(L"docs\\sub\\n.txt");
    ASSERT_GE(added, Node::Count);
    ASSERT_EQ(Find(L"docs\\c.txt"), Node::CTxt);

    ASSERT_EQ(Apply(NotifyBufferBuilder().Add(2, L"docs").Build()), 1u);
    for (const int32_t id : {static_cast<int32_t>(Node::Docs), static_cast<int32_t>(Node::ATxt),
                             static_cast<int32_t>(Node::Sub), static_cast<int32_t>(Node::BTxt),
                             static_cast<int32_t>(Node::CTxt), added}) {
        EXPECT_TRUE(engine->IsNodeDeleted(id)) << "node " << id;
    }
    // docs, a.txt, sub and b.txt from the base, plus the moved c.txt and the added n.txt.
    EXPECT_EQ(engine->deleted_count, 6u);
    // A stale entry here would let a lookup by name return a deleted node.
    for (const auto& [key, id] : engine->child_index) {
        EXPECT_FALSE(engine->IsNodeDeleted(id)) << "node " << id << " is still in the child index";
    }
    EXPECT_FALSE(HasGap());
    ExpectReplayMatches("removed folder");
}

TEST_F(DirectoryChanges, AMalformedRecordMarksAGapAndKeepsTheRecordsBeforeIt) {
    access.SetItem(kRoot + L"\\first.txt", FileItem(1, 1700000007));
    access.SetItem(kRoot + L"\\second.txt", FileItem(2, 1700000008));
    const NotifyBytes good = NotifyBufferBuilder().Add(1, L"first.txt").Add(1, L"second.txt").Build();
    // The field setters overwrite the record added last. The name second.txt takes 20 bytes, so 19
    // is odd and 0x100 runs past the record. A bad next offset leaves its own record usable, so 1
    // is taken; a bad name length in the first record leaves 0. A buffer too short for another
    // header just ends the reading, without a gap.
    const struct {
        const char* name;
        NotifyBytes bytes;
        uint64_t taken;
        bool gap;
    } cases[] = {
        {"an odd name length",
         NotifyBufferBuilder().Add(1, L"first.txt").Add(1, L"second.txt").NameLengthField(19).Build(), 1, true},
        {"a name longer than the record",
         NotifyBufferBuilder().Add(1, L"first.txt").Add(1, L"second.txt").NameLengthField(0x100).Build(), 1,
         true},
        {"a next offset below 16",
         NotifyBufferBuilder().Add(1, L"first.txt").NextOffsetField(8).Add(1, L"second.txt").Build(), 1, true},
        {"a next offset past the end",
         NotifyBufferBuilder().Add(1, L"first.txt").NextOffsetField(0x1000).Add(1, L"second.txt").Build(), 1,
         true},
        {"a first record with an odd name length",
         NotifyBufferBuilder().Add(1, L"first.txt").NameLengthField(3).Add(1, L"second.txt").Build(), 0, true},
        {"fewer than 16 bytes", NotifyBytes(good.begin(), good.begin() + 15), 0, false},
        {"a buffer cut inside the next record's header",
         NotifyBytes(good.begin(), good.begin() + 28 + 12), 1, false},
        {"the whole buffer", good, 2, false},
    };
    for (const auto& c : cases) {
        Fresh();
        EXPECT_EQ(Apply(c.bytes), c.taken) << c.name;
        EXPECT_EQ(HasGap(), c.gap) << c.name;
        EXPECT_EQ(engine->rebuild_pending.load(), c.gap) << c.name;
        // The return value counts the records applied before the damage, so it also says which of
        // the two files must be found.
        EXPECT_EQ(Find(L"first.txt") >= 0, c.taken >= 1) << c.name;
        EXPECT_EQ(Find(L"second.txt") >= 0, c.taken >= 2) << c.name;
    }
}

TEST_F(DirectoryChanges, WithoutADeltaLogEveryChangeAsksForARebuild) {
    // Without a log the changes live in memory alone and would be missing at the next start, hence
    // the request for a rebuild.
    engine->delta_logs.clear();
    access.SetItem(kRoot + L"\\new.txt", FileItem(1, 1700000009));
    EXPECT_EQ(Apply(NotifyBufferBuilder().Add(4, L"c.txt").Build()), 1u);
    EXPECT_FALSE(engine->rebuild_requested.load()) << "an old name changes nothing yet";
    EXPECT_EQ(Apply(NotifyBufferBuilder().Add(1, L"new.txt").Build()), 1u);
    EXPECT_GE(Find(L"new.txt"), Node::Count) << "the change is still applied";
    EXPECT_TRUE(engine->rebuild_requested.load());
    // The text says that index updates are not saved yet and a rescan is needed, and asks to check
    // the index folder's permissions and the disk space.
    EXPECT_EQ(engine->GetStatusText(), L"索引更新尚未保存，需要重新扫描；请检查索引目录权限及磁盘空间");
}

}  // namespace
}  // namespace quorl::index
