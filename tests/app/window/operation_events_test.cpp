// The main window's handling of operation events, run on records queued in the operation manager
// as its threads queue them.

#include "app/window/operation_events.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panes/pending_selections.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "ops/ops_manager.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

using ops::AffectedPathRecord;
using ops::OpType;

constexpr wchar_t kFolder[] = L"\\\\?\\C:\\ops\\work";
constexpr wchar_t kOther[] = L"\\\\?\\C:\\ops\\other";

// The operation number goes into seq, which is what a pane's pending selection is matched against.
// The done flag keeps its default; tests that need it set it on the returned record.
AffectedPathRecord Record(uint64_t operation, uint32_t type, std::vector<std::wstring> sources,
                          std::vector<std::wstring> targets = {}) {
    AffectedPathRecord record;
    record.seq = operation;
    record.type = type;
    record.sources = std::move(sources);
    record.targets = std::move(targets);
    return record;
}

// The handler is called directly on an AppState, without a window or a message loop. Every test
// starts with one tab whose single pane shows kFolder and is the active one; panes that must not
// be reloaded merely for being active are added in further tabs.
class OperationEventsTest : public ::testing::Test {
protected:
    // The tab has to exist before index 0 is made active, and SyncActiveTab then points activePane
    // at its pane. Without that last step the reload of the active folder would have no pane to
    // act on.
    void SetUp() override {
        test::UseTestStrings();
        panes_ = test::AddLayoutTab(state_, {kFolder});
        state_.tabs.active_tab = 0;
        SyncActiveTab(state_);
        ASSERT_EQ(state_.activePane, panes_[0]);
    }

    // Queues the records and handles one operation-events message.
    void Deliver(std::vector<AffectedPathRecord> records) {
        // All records are queued before the handler runs once, so a test can check how records of
        // one delivery build on each other.
        for (AffectedPathRecord& record : records) state_.ops.QueueOperationPaths(std::move(record));
        EXPECT_EQ(HandleOperationEvents(state_), 0);
        EXPECT_TRUE(state_.ops.TakeOperationPaths().empty()) << "the handler takes every record";
    }

    AppState state_;
    // These pointers are not owned here; they refer to the panes of the first tab in state_.
    std::vector<app::Pane*> panes_;
};

// A pane's requested_generation is 0 until its folder is first asked for and changes with each
// request, so comparing it before and after a call shows whether the handler reloaded the pane.
TEST_F(OperationEventsTest, TheFinishedFlagReloadsTheActiveFolderOnce) {
    app::Pane& pane = *panes_[0];
    // Without the flag and without records nothing is reloaded.
    EXPECT_EQ(HandleOperationEvents(state_), 0);
    EXPECT_EQ(pane.requested_generation, 0u);

    // Set by hand here, the flag stands for an operation that ended; the handler must read and
    // clear it in one go, or the third call below would reload again.
    state_.ops.finished = true;
    EXPECT_EQ(HandleOperationEvents(state_), 0);
    EXPECT_FALSE(state_.ops.finished.load()) << "the flag is taken";
    const uint64_t reloaded = pane.requested_generation;
    EXPECT_NE(reloaded, 0u) << "the active folder is read again";

    EXPECT_EQ(HandleOperationEvents(state_), 0);
    EXPECT_EQ(pane.requested_generation, reloaded) << "a taken flag reloads nothing more";
}

// A move clears the cut when each of its sources is a cut item, in any order and letter case.
// Moving a.txt alone is therefore enough, while c.txt beside a.txt keeps the cut, and a copy keeps
// it whatever its sources are.
TEST_F(OperationEventsTest, AMoveOfExactlyTheCutItemsClearsTheCutAndOtherMovesKeepIt) {
    const std::vector<std::wstring> cut = {L"C:\\ops\\work\\a.txt", L"C:\\ops\\work\\b.txt"};
    const struct {
        const char* name;
        uint32_t type;
        std::vector<std::wstring> sources;
        bool cleared;
    } rows[] = {
        {"the cut items, other letter case", OpType::Move, {L"c:\\OPS\\work\\B.txt", L"C:\\ops\\work\\a.txt"}, true},
        {"one of the cut items", OpType::Move, {L"C:\\ops\\work\\a.txt"}, true},
        {"a cut item and another", OpType::Move, {L"C:\\ops\\work\\a.txt", L"C:\\ops\\work\\c.txt"}, false},
        {"other items", OpType::Move, {L"C:\\ops\\work\\c.txt"}, false},
        {"a copy of the cut items", OpType::Copy, {L"C:\\ops\\work\\a.txt", L"C:\\ops\\work\\b.txt"}, false},
    };
    for (const auto& row : rows) {
        // The cut is set anew for each row, since a row that clears it would leave it empty and
        // the next row would look cleared without any work of the handler.
        state_.cutPaths = cut;
        std::vector<std::wstring> targets;
        // The file name is taken with its leading backslash: "C:\ops\work\a.txt" gives "\a.txt"
        // and so the target "C:\ops\other\a.txt".
        for (const std::wstring& source : row.sources) targets.push_back(L"C:\\ops\\other" + source.substr(source.rfind(L'\\')));
        Deliver({Record(11, row.type, row.sources, targets)});
        EXPECT_EQ(state_.cutPaths.empty(), row.cleared) << row.name;
    }
}

// Every row starts from 10 items. A restore of two gives 10 - 2 = 8 and a deletion of four gives
// 10 + 4 = 14, while emptying gives 0 however many sources the record has. A permanent delete
// lowers the count only when a Recycle Bin pane is shown, since otherwise the files were not taken
// from the bin.
TEST_F(OperationEventsTest, TheRecycleBinCountFollowsDeletionsRestoresAndEmptying) {
    const struct {
        const char* name;
        uint32_t type;
        size_t sources;
        bool binShown;
        uint64_t items;
    } rows[] = {
        {"a permanent delete without a Recycle Bin pane", OpType::PermanentDelete, 3, false, 10},
        {"a permanent delete from the Recycle Bin pane", OpType::PermanentDelete, 3, true, 7},
        {"a restore", OpType::Restore, 2, false, 8},
        {"a deletion to the Recycle Bin", OpType::Delete, 4, false, 14},
        {"emptying the bin", OpType::EmptyRecycleBin, 1, false, 0},
        {"a done record adds nothing", OpType::Delete, 4, false, 10},
    };
    for (const auto& row : rows) {
        // A state of its own for each row keeps the Recycle Bin pane of one row from changing how
        // the next one counts.
        AppState state;
        test::UseTestStrings();
        test::AddLayoutTab(state, {kFolder});
        if (row.binShown) test::AddLayoutTab(state, {L"quorl:recycle"});
        // The second value is the item count that the row's expectation starts from.
        state.recycleOccupancy = {1000, 10, true};
        std::vector<std::wstring> sources;
        for (size_t i = 0; i < row.sources; ++i) sources.push_back(L"C:\\ops\\work\\f" + std::to_wstring(i));
        AffectedPathRecord record = Record(3, row.type, sources);
        // The flag is read from the row's name, so a new row with "done" anywhere in its name
        // becomes a done record too.
        record.done = std::string(row.name).find("done") != std::string::npos;
        state.ops.QueueOperationPaths(record);
        HandleOperationEvents(state);
        EXPECT_EQ(state.recycleOccupancy.items, row.items) << row.name;
    }
}

// The three deliveries build on each other: the file moves to the other folder, is copied back
// under a new name, and the copy is then deleted for good. Each step relies on the tags the step
// before it left.
TEST_F(OperationEventsTest, AMovedTaggedFileKeepsItsTagsAndACopyGetsThem) {
    app::TagEntry tag;
    tag.id = L"red";
    tag.name = L"Red";
    tag.paths = {L"C:\\ops\\work\\tagged.txt"};
    state_.places.tags.push_back(tag);
    // The tag was pushed straight into the list, so the index that PathTags answers from must be
    // rebuilt before the first lookup.
    state_.places.RebuildTagIndex();

    Deliver({Record(5, OpType::Move, {L"C:\\ops\\work\\tagged.txt"}, {L"C:\\ops\\other\\tagged.txt"})});
    // PathTags returns positions in the tags list and not ids; Red is the first tag and therefore
    // 0.
    EXPECT_EQ(state_.places.PathTags(L"C:\\ops\\other\\tagged.txt"), std::vector<int32_t>{0});
    EXPECT_TRUE(state_.places.PathTags(L"C:\\ops\\work\\tagged.txt").empty());

    Deliver({Record(6, OpType::Copy, {L"C:\\ops\\other\\tagged.txt"}, {L"C:\\ops\\work\\copy.txt"})});
    EXPECT_EQ(state_.places.PathTags(L"C:\\ops\\work\\copy.txt"), std::vector<int32_t>{0});
    EXPECT_EQ(state_.places.PathTags(L"C:\\ops\\other\\tagged.txt"), std::vector<int32_t>{0});

    Deliver({Record(7, OpType::PermanentDelete, {L"C:\\ops\\work\\copy.txt"})});
    EXPECT_TRUE(state_.places.PathTags(L"C:\\ops\\work\\copy.txt").empty());
}

TEST_F(OperationEventsTest, ANewFolderReloadsThePaneWaitingForItAndLearnsWhichRowToSelect) {
    // The active pane is read again after every change of the operations; the waiting pane is not
    // the active one, so only the wait reloads it.
    app::Pane& waiting = *test::AddLayoutTab(state_, {kOther})[0];
    // The reference to the waiting pane is used after this further tab is added, so panes must
    // keep their address when the list of tabs grows.
    app::Pane& idle = *test::AddLayoutTab(state_, {L"\\\\?\\C:\\ops\\third"})[0];
    // The wait names the operation, the folder and the pane's current view_serial. Operation 22
    // below makes a folder in the same place, so only the number tells the two apart.
    waiting.pending_selections.Add(21, kOther, waiting.view_serial);

    // Another operation's folder reloads nothing.
    Deliver({Record(22, OpType::NewFolder, {}, {L"C:\\ops\\other\\New folder (2)"})});
    EXPECT_EQ(waiting.requested_generation, 0u);

    Deliver({Record(21, OpType::NewFolder, {}, {L"C:\\ops\\other\\New folder"})});
    EXPECT_NE(waiting.requested_generation, 0u) << "the pane that asked for the folder reads it again";
    EXPECT_EQ(idle.requested_generation, 0u);
    ASSERT_EQ(waiting.pending_selections.records.size(), 1u) << "the new folder can still be selected for renaming";
    EXPECT_TRUE(waiting.pending_selections.records[0].resolved) << "the pane learned which item to select";
    EXPECT_TRUE(app::SameLocationPath(waiting.pending_selections.records[0].target, L"C:\\ops\\other\\New folder"));

    // The result of the operation keeps the selection that learned its item and ends the wait of
    // one that never did.
    waiting.pending_selections.Add(23, kOther, waiting.view_serial);
    // Operation 21 has already reported its folder, so its selection stays after the result; 23
    // never reported a path, so its result leaves nothing to wait for and the record goes.
    state_.ops.QueueOperationResult(ops::OperationResult{21, {}, OpType::NewFolder, true, {}});
    state_.ops.QueueOperationResult(ops::OperationResult{23, {}, OpType::NewFolder, true, {}});
    HandleOperationEvents(state_);
    ASSERT_EQ(waiting.pending_selections.records.size(), 1u);
    EXPECT_EQ(waiting.pending_selections.records[0].op_id, 21u);
}

// Each row runs the two stages of an operation: the paths it reported, which may reload the pane
// and teach it the items, and then the result, which keeps those items only if the operation
// finished.
TEST_F(OperationEventsTest, APasteThePaneWaitsForIsSelectedOnlyWhenItFinishedThere) {
    const struct {
        const char* name;
        uint32_t type;
        std::vector<std::wstring> targets;  // none: the operation reported no paths
        bool finished;
        bool reloaded;
        std::vector<std::wstring> items;  // what stays to be selected after the result
    } rows[] = {
        {"a copy of two files",
         OpType::Copy,
         {L"C:\\ops\\other\\a.txt", L"C:\\ops\\other\\b.txt"},
         true,
         true,
         {L"C:\\ops\\other\\a.txt", L"C:\\ops\\other\\b.txt"}},
        {"a move of two files",
         OpType::Move,
         {L"\\\\?\\C:\\ops\\other\\a.txt", L"\\\\?\\C:\\ops\\other\\b.txt"},
         true,
         true,
         {L"C:\\ops\\other\\a.txt", L"C:\\ops\\other\\b.txt"}},
        {"a copy that kept both names", OpType::Copy, {L"C:\\ops\\other\\a - Copy.txt"}, true, true,
         {L"C:\\ops\\other\\a - Copy.txt"}},
        {"a copy into another folder", OpType::Copy, {L"C:\\ops\\third\\a.txt"}, true, false, {}},
        {"a copy cancelled after one file", OpType::Copy, {L"C:\\ops\\other\\a.txt"}, false, true, {}},
        {"a copy cancelled before any file", OpType::Copy, {}, false, false, {}},
    };
    uint64_t operation = 40;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Earlier panes stay in state_, some still holding their selections, so each row needs its
        // own number; a repeated one would let a row's records reach the panes of rows before it.
        ++operation;
        // Not the active pane, which every change of the operations reads again.
        app::Pane& waiting = *test::AddLayoutTab(state_, {kOther})[0];
        waiting.pending_selections.Add(operation, kOther, waiting.view_serial);
        std::vector<AffectedPathRecord> records;
        // An operation cancelled before its first file reports no paths at all, so nothing is
        // queued for it and the pane sees only the result.
        if (!row.targets.empty()) records.push_back(Record(operation, row.type, {L"C:\\ops\\work\\a.txt"}, row.targets));
        Deliver(std::move(records));
        // This is checked before the result arrives: a copy cancelled after one file has already
        // reloaded the folder, while one into C:\ops\third never touches this pane.
        EXPECT_EQ(waiting.requested_generation != 0, row.reloaded);
        state_.ops.QueueOperationResult(ops::OperationResult{operation, {}, row.type, row.finished, {}});
        HandleOperationEvents(state_);
        if (row.items.empty()) {
            EXPECT_TRUE(waiting.pending_selections.records.empty()) << "nothing is left to select";
            continue;
        }
        // A wrong count is reported without leaving the test, so the other rows still run, and
        // skipping the row keeps records[0] below from being read when there is none.
        if (waiting.pending_selections.records.size() != 1u) {
            ADD_FAILURE() << "the pane waits for " << waiting.pending_selections.records.size() << " operations";
            continue;
        }
        const app::PendingSelection& record = waiting.pending_selections.records[0];
        std::vector<std::wstring> items{record.target};
        items.insert(items.end(), record.more_targets.begin(), record.more_targets.end());
        EXPECT_EQ(items, row.items);
    }
}

// The wait for 31 is used up by its result although that result says the operation did not finish,
// because files may have changed all the same. The wait for 32 has to stay for its own result.
TEST_F(OperationEventsTest, AResultReloadsTheLocationsWaitingForThatOperationOnly) {
    app::Pane& other = *test::AddLayoutTab(state_, {kOther})[0];
    state_.operationWaits = {{31, kOther}, {32, kFolder}};
    state_.ops.QueueOperationResult(ops::OperationResult{31, {}, OpType::Copy, false, {}});
    HandleOperationEvents(state_);
    EXPECT_NE(other.requested_generation, 0u);
    ASSERT_EQ(state_.operationWaits.size(), 1u);
    EXPECT_EQ(state_.operationWaits[0].operation, 32u);
}

TEST_F(OperationEventsTest, DeletedFilesLeaveTheDuplicateGroupsAndTheTray) {
    // The keep value is an index into files, so it must move when a file before it is removed.
    const auto group = [](std::initializer_list<const wchar_t*> paths, uint64_t keep) {
        app::DuplicateGroup made;
        for (const wchar_t* path : paths) made.files.push_back({path, path, 1, {}});
        made.keep = keep;
        return made;
    };
    // The first group loses a and is dropped, as one file alone has no duplicate. The second loses
    // c at index 0, so the kept f moves from index 2 to 1.
    state_.duplicates.groups = {group({L"C:\\d\\a", L"C:\\d\\b"}, 0),
                                group({L"C:\\d\\c", L"C:\\d\\e", L"C:\\d\\f"}, 2)};
    const uint64_t generation = state_.duplicates.generation;
    state_.duplicates.candidates[10] = {L"C:\\d\\a", L"C:\\d\\x"};
    state_.tray.AddGroup({L"C:\\d\\a", L"C:\\d\\keep"}, false);
    // The first path differs from the stored C:\d\a in both prefix and letter case and must still
    // match it in the groups, the candidates and the tray.
    Deliver({Record(8, OpType::Delete, {L"\\\\?\\C:\\d\\A", L"C:\\d\\c"})});
    ASSERT_EQ(state_.duplicates.groups.size(), 1u);
    const app::DuplicateGroup& left = state_.duplicates.groups[0];
    ASSERT_EQ(left.files.size(), 2u);
    EXPECT_EQ(left.files[0].path, L"C:\\d\\e");
    EXPECT_EQ(left.files[1].path, L"C:\\d\\f");
    EXPECT_EQ(left.keep, 1u) << "the kept copy stays the kept one";
    EXPECT_NE(state_.duplicates.generation, generation) << "the rows built from the groups are stale";
    EXPECT_EQ(state_.duplicates.candidates[10], std::vector<std::wstring>{L"C:\\d\\x"});
    ASSERT_EQ(state_.tray.ItemCount(), 1);
    EXPECT_EQ(state_.tray.groups[0].items[0].path, L"\\\\?\\C:\\d\\keep");
}

// A record makes the parent folder of each source and target stale, but a folder in refreshFolders
// is marked itself. C:\extra therefore goes stale while C:\, its parent, does not.
TEST_F(OperationEventsTest, TheParentsOfEveryPathAndTheFurtherFoldersGoStaleButNoRoot) {
    fs::ListingCache& cache = state_.listingCache;
    const std::vector<std::wstring> cached = {L"\\\\?\\C:\\src", L"\\\\?\\C:\\dst", L"\\\\?\\C:\\extra", L"\\\\?\\C:\\",
                                              L"\\\\?\\C:\\untouched"};
    // Each folder gets a listing of one file first, so that the cache has an entry to mark.
    for (const std::wstring& folder : cached) cache.Put(folder, test::ListingOfPaths({folder + L"\\x"}));
    AffectedPathRecord record = Record(9, OpType::Move, {L"C:\\src\\a", L"C:\\"}, {L"C:\\dst\\a"});
    record.done = true;
    record.refreshFolders = {L"\\\\?\\C:\\extra"};
    Deliver({record});
    EXPECT_TRUE(cache.IsStale(L"\\\\?\\C:\\src"));
    EXPECT_TRUE(cache.IsStale(L"\\\\?\\C:\\dst"));
    EXPECT_TRUE(cache.IsStale(L"\\\\?\\C:\\extra"));
    EXPECT_FALSE(cache.IsStale(L"\\\\?\\C:\\")) << "a drive root as a source has no parent to mark";
    EXPECT_FALSE(cache.IsStale(L"\\\\?\\C:\\untouched"));
}

// "C:\p\q\r\.." is C:\p\q, whose parent is C:\p, while the parent of "C:\p\q\r\a" is C:\p\q\r.
// Both have the same text before the last backslash, so a parent worked out for one must not be
// reused for the other. C:\p\q is the moved item and not a parent, so it stays fresh.
TEST_F(OperationEventsTest, PathsOfOneFolderThatResolveElsewhereMarkTheirOwnParents) {
    fs::ListingCache& cache = state_.listingCache;
    for (const wchar_t* folder : {L"\\\\?\\C:\\p", L"\\\\?\\C:\\p\\q", L"\\\\?\\C:\\p\\q\\r"}) {
        cache.Put(folder, test::ListingOfPaths({std::wstring(folder) + L"\\x"}));
    }
    // "..", ending in the same folder text as the file after it, names the folder above.
    AffectedPathRecord record = Record(10, OpType::Move, {L"C:\\p\\q\\r\\..", L"C:\\p\\q\\r\\a"});
    record.done = true;
    Deliver({record});
    EXPECT_TRUE(cache.IsStale(L"\\\\?\\C:\\p"));
    EXPECT_TRUE(cache.IsStale(L"\\\\?\\C:\\p\\q\\r"));
    EXPECT_FALSE(cache.IsStale(L"\\\\?\\C:\\p\\q"));
}

// A move of a folder rewrites each stored path that is the folder or lies below it. Here work
// becomes moved and then final, so "work\inner" ends as "final\inner".
TEST_F(OperationEventsTest, MovesReachThePanesPlacesAndTrayBelowThemInAnyCaseAndInTurn) {
    app::Pane& pane = *panes_[0];
    pane.path = L"\\\\?\\C:\\ops\\work\\inner";
    // The first entry differs only in letter case and must follow the move; "workshop" merely
    // begins with the same letters and must stay, so a match has to end at a backslash or at the
    // end of the path.
    pane.back_paths = {L"\\\\?\\C:\\OPS\\WORK\\old", L"\\\\?\\C:\\ops\\workshop"};
    app::PlaceSection section;
    section.items.push_back(app::PlaceItem{L"", L"\\\\?\\C:\\ops\\Work"});
    section.items.push_back(app::PlaceItem{L"", L"\\\\?\\C:\\ops\\unrelated"});
    state_.placeSections.push_back(section);
    state_.tray.AddGroup({L"C:\\ops\\work\\t.txt", L"C:\\ops\\elsewhere.txt"}, false);
    // Files that reach nothing, then the folder, then the folder again from where the first move
    // put it: the second move finds what the first one moved.
    std::vector<AffectedPathRecord> records;
    // These moves match no stored path; they put unrelated records ahead of the two that count in
    // the same delivery.
    for (int i = 0; i < 3; ++i) {
        records.push_back(Record(11, OpType::Move, {L"C:\\ops\\loose " + std::to_wstring(i)},
                                 {L"C:\\ops\\kept " + std::to_wstring(i)}));
    }
    records.push_back(Record(12, OpType::Move, {L"C:\\ops\\work"}, {L"C:\\ops\\moved"}));
    // The source is where the record before it put the folder, so the records must be applied in
    // queue order. Applied first, this rename would find nothing and the paths would end at
    // C:\ops\moved.
    records.push_back(Record(13, OpType::Rename, {L"C:\\OPS\\MOVED"}, {L"C:\\ops\\final"}));
    Deliver(std::move(records));
    EXPECT_EQ(pane.path, L"\\\\?\\C:\\ops\\final\\inner");
    ASSERT_EQ(pane.back_paths.size(), 2u);
    EXPECT_EQ(pane.back_paths[0], L"\\\\?\\C:\\ops\\final\\old");
    EXPECT_EQ(pane.back_paths[1], L"\\\\?\\C:\\ops\\workshop") << "a longer name is no folder below";
    EXPECT_EQ(state_.placeSections[0].items[0].path, L"\\\\?\\C:\\ops\\final");
    EXPECT_EQ(state_.placeSections[0].items[1].path, L"\\\\?\\C:\\ops\\unrelated");
    ASSERT_EQ(state_.tray.ItemCount(), 2);
    EXPECT_EQ(state_.tray.groups[0].items[0].path, L"\\\\?\\C:\\ops\\final\\t.txt");
    EXPECT_EQ(state_.tray.groups[0].items[1].path, L"\\\\?\\C:\\ops\\elsewhere.txt");
}

}  // namespace
}  // namespace quorl
