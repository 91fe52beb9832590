// Applying change-journal records to a live index: the records that change nothing, renames and
// moves inside, out of and back into the index, hard links, creates, deletes and details changes,
// and what reaches the delta log, the index feed's journal, the change feed and the folder totals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/usn_apply_context.h"
#include "index/engine/volume_wal_path.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/usn_apply_fixture.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

namespace Id = test_usn::Id;
namespace Refs = test_usn::Refs;
using test_delta::AllNodes;
using test_delta::NodeView;
using test_usn::kBaseModified;
using test_usn::kJournalId;
using test_usn::Ref;
using test_usn::UsnFixture;
using testing::UsnRecordBuilder;
using UsnApply = Engine::UsnApply;

constexpr uint32_t kCreate = USN_REASON_FILE_CREATE;
constexpr uint32_t kDelete = USN_REASON_FILE_DELETE;
constexpr uint32_t kRenameNew = USN_REASON_RENAME_NEW_NAME;
constexpr uint32_t kRenameOld = USN_REASON_RENAME_OLD_NAME;
constexpr uint32_t kExtend = USN_REASON_DATA_EXTEND;
constexpr uint32_t kOverwrite = USN_REASON_DATA_OVERWRITE;
constexpr uint32_t kBasicInfo = USN_REASON_BASIC_INFO_CHANGE;
constexpr uint32_t kLinkChange = USN_REASON_HARD_LINK_CHANGE;
constexpr uint32_t kClose = USN_REASON_CLOSE;

// The drive letter is XORed onto the top byte of the reference, the high half of its sequence
// number. For a.txt, reference 0x0001000000000028, this gives 0x4301000000000028.
constexpr uint64_t Identity(uint64_t reference) { return (uint64_t{L'C'} << 56) ^ reference; }

// Everything a record that changes nothing must leave as it was.
struct EngineState {
    std::vector<NodeView> nodes;
    uint64_t change_generation = 0;
    size_t pending_log_bytes = 0;
    size_t journal_records = 0;
    size_t feed_entries = 0;
    // Becomes 0 when the volume stops following its journal. Tests of refused records expect just
    // this field to differ.
    uint64_t journal_id = 0;
    size_t departed = 0;
    bool operator==(const EngineState&) const = default;
};

// The log, the journal, the feed and the departed items are compared by size alone, which is
// enough to show that a record added nothing to them. The nodes are compared in full.
EngineState StateOf(UsnFixture& fx) {
    EngineState state;
    state.nodes = AllNodes(fx.engine);
    state.change_generation = fx.engine.change_generation;
    state.pending_log_bytes = fx.engine.DeltaLogFor(L'C')->PendingBytes().size();
    state.journal_records = fx.Journal().size();
    state.feed_entries = fx.Feed().size();
    state.journal_id = fx.Volume().journal_id;
    state.departed = fx.Volume().departed.size();
    return state;
}

// The lock guards the feeds against a publisher. The lookup throws for an unknown subscriber, so
// it relies on the subscription made by the fixture's constructor.
bool FeedHasGap(UsnFixture& fx) {
    std::lock_guard lock(fx.engine.change_feed.mutex);
    return fx.engine.change_feed.feeds.at(test_usn::kSid).has_gap;
}

// The change as a reader sees it: kind, path and old path.
struct Published {
    ChangeKind kind;
    std::wstring path;
    std::wstring old_path;
    bool operator==(const Published&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Published. Without it a failed comparison would print the struct as raw bytes.
void PrintTo(const Published& change, std::ostream* out) {
    *out << "{kind " << static_cast<int>(change.kind) << ", " << ::testing::PrintToString(change.path) << ", "
         << ::testing::PrintToString(change.old_path) << "}";
}

// Drops identity, time and the folder flag, which the tests check separately where they matter.
std::vector<Published> PublishedOf(const std::vector<ChangeRecord>& records) {
    std::vector<Published> published;
    for (const ChangeRecord& record : records) published.push_back({record.kind, record.path, record.old_path});
    return published;
}

// The journal and the change feed carry the same changes.
void ExpectPublished(UsnFixture& fx, const std::vector<Published>& expected) {
    // Whole lists are compared in order, so `expected` has to name everything published since the
    // fixture was built, and an empty list asserts that readers were told nothing.
    EXPECT_EQ(PublishedOf(fx.Journal()), expected);
    EXPECT_EQ(PublishedOf(fx.Feed()), expected);
}

// Proves that the delta log alone carries what was applied: the same base plus the replayed log
// has to give the same nodes as the live engine.
void ExpectReplayMatches(UsnFixture& fx) { EXPECT_EQ(fx.Replayed(), AllNodes(fx.engine)); }

// --- Records that change nothing -----------------------------------------------------------------

TEST(UsnApply, RecordsThatChangeNothingAreIgnored) {
    struct Case {
        const char* about;
        uint64_t reference;
        uint64_t parent;
        std::wstring name;
        uint32_t reason;
        bool directory;
    };
    const Case cases[] = {
        {"the old name of a rename", Refs::ATxt, Refs::Docs, L"a.txt", kRenameOld, false},
        {"a security change", Refs::ATxt, Refs::Docs, L"a.txt", USN_REASON_SECURITY_CHANGE | kClose, false},
        {"a stream change", Refs::ATxt, Refs::Docs, L"a.txt", USN_REASON_STREAM_CHANGE, false},
        {"the index's snapshot", Ref(70), Refs::Docs, L"quorl-index.bin", kCreate | kExtend, false},
        {"a delta log in capitals", Ref(71), Refs::Docs, L"QUORL-INDEX-C.dlt", kCreate, false},
        {"a change-feed file", Ref(72), Refs::Docs, L"changes-S-1-5-21-1000.bin", kCreate, false},
        {"a change-feed file renamed into place", Refs::ATxt, Refs::Docs, L"changes-S-1-5-21-1000.bin.tmp",
         kRenameNew, false},
        {"an item in the index folder", Ref(73), Refs::IndexDir, L"notes.txt", kCreate, false},
        {"the index folder itself", Refs::IndexDir, Refs::Root, L"Index", kRenameNew, true},
        {"an empty name", Refs::ATxt, Refs::Docs, L"", kExtend, false},
        {"a hard-link change of a folder", Refs::Docs, Refs::Users, L"Docs", kLinkChange, true},
        {"the volume's top folder", Refs::Root, Refs::Root, L"C:", kBasicInfo | kRenameNew, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.about);
        UsnFixture fx;
        // The file system is made to differ from the base, with 999 bytes and a later time. For
        // the rows that name a.txt, which has 100 bytes in the base, a record wrongly taken as a
        // details change would then show up in the node.
        fx.SetFile(L"C:\\Users\\Docs\\" + row.name, row.reference, 999, kBaseModified + 9);
        const EngineState before = StateOf(fx);
        UsnRecordBuilder record = fx.Record(row.reference, row.parent, row.name, row.reason);
        if (row.directory) record.Directory();
        EXPECT_EQ(fx.Apply(record), UsnApply::Ignored);
        EXPECT_EQ(StateOf(fx), before);
        // Damaged records are answered with Ignored too, but they ask for a rebuild. This check
        // tells a record that was skipped on purpose from one that was refused.
        EXPECT_FALSE(fx.engine.rebuild_pending.load());
        EXPECT_FALSE(fx.engine.totals_batch);
        EXPECT_TRUE(fx.TotalsExact());
    }
}

TEST(UsnApply, NothingIsAppliedOnceTheEngineStops) {
    UsnFixture fx;
    // The fixture has set this flag; clearing it is the one difference from an engine that would
    // take the create below.
    fx.engine.running = false;
    const EngineState before = StateOf(fx);
    EXPECT_EQ(fx.Apply(fx.Record(Ref(80), Refs::Docs, L"new.txt", kCreate)), UsnApply::Ignored);
    EXPECT_EQ(StateOf(fx), before);
}

// A record whose lengths or name bounds do not hold is refused before its name is read: the
// volume stops following its journal and readers learn that changes may be missing.
TEST(UsnApply, DamagedRecordsEndTheVolumesTracking) {
    struct Case {
        const char* about;
        std::function<void(UsnRecordBuilder&)> damage;
    };
    // The name of a version 2 record starts at byte 60, right after the fixed fields. Offset 40
    // therefore points into those fields, and offset 61 would split a UTF-16 unit, as would a name
    // of 9 bytes. The true name, renamed.txt, takes 22 bytes, so 0x4000, or 16384, runs far past
    // the end.
    const Case cases[] = {
        {"a name past the record", [](UsnRecordBuilder& r) { r.NameLengthField(0x4000); }},
        {"an odd name offset", [](UsnRecordBuilder& r) { r.NameOffset(61); }},
        {"a name offset inside the header", [](UsnRecordBuilder& r) { r.NameOffset(40); }},
        {"an odd name length", [](UsnRecordBuilder& r) { r.NameLengthField(9); }},
        {"a length below the fixed part", [](UsnRecordBuilder& r) { r.RecordLengthField(40); }},
        {"a length that is no multiple of 8", [](UsnRecordBuilder& r) { r.RecordLengthField(66); }},
        {"version 3", [](UsnRecordBuilder& r) { r.Version(3, 0); }},
        {"version 2.1", [](UsnRecordBuilder& r) { r.Version(2, 1); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.about);
        UsnFixture fx;
        // Applied, the record would rename a.txt.
        UsnRecordBuilder record = fx.Record(Refs::ATxt, Refs::Docs, L"renamed.txt", kRenameNew);
        row.damage(record);
        // Taken before the record is applied; only the journal id may change. The nodes, the log,
        // the journal and the feed's entries have to stay as they are, because the loss is
        // signalled by the gap and the generation instead.
        EngineState expected = StateOf(fx);
        expected.journal_id = 0;
        // Read before the call, since the refusal has to raise it by exactly one.
        const uint64_t generation = fx.engine.feed_generation.load();
        EXPECT_EQ(fx.Apply(record), UsnApply::Ignored);
        EXPECT_EQ(StateOf(fx), expected);
        EXPECT_EQ(fx.engine.GetNodeName(Id::ATxt), L"a.txt");
        EXPECT_TRUE(fx.engine.rebuild_pending.load());
        EXPECT_EQ(fx.engine.feed_generation.load(), generation + 1);
        EXPECT_TRUE(FeedHasGap(fx));
    }
}

// --- Renames and moves ---------------------------------------------------------------------------

TEST(UsnApply, RenamedFolderKeepsItsIdAndPublishesOnePathChange) {
    UsnFixture fx;
    // A rename comes as two records. The one with the old name is skipped, because the engine
    // still knows the old path from its own node when the new name arrives.
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Docs, Refs::Users, L"Docs", kRenameOld).Directory()), UsnApply::Ignored);
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Docs, Refs::Users, L"Papers", kRenameNew).Directory()), UsnApply::TreeChanged);

    EXPECT_EQ(fx.engine.FindChild(Id::Users, L"Papers"), Id::Docs);
    EXPECT_EQ(fx.engine.FindChild(Id::Users, L"Docs"), kNoNode);
    // The files below were named by no record. Their paths follow from the parent chain, so
    // renaming one node moves them all, and one published change covers the whole subtree.
    EXPECT_EQ(fx.engine.FindPath(L"C:\\Users\\Papers\\a.txt"), Id::ATxt);
    EXPECT_EQ(fx.engine.NodePath(Id::BTxt), L"C:\\Users\\Papers\\b.txt");
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Users\\Papers", L"C:\\Users\\Docs"}});
    const ChangeRecord change = fx.Journal().at(0);
    EXPECT_EQ(change.identity, Identity(Refs::Docs));
    EXPECT_TRUE(change.is_directory);
    // The record was stamped with the fake clock as a FILETIME; converted back to Unix seconds it
    // has to give the same moment.
    EXPECT_EQ(change.time, fx.access.UnixTimeNow());
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, RenamedFolderGetsTheExcludedFlagsOfItsNewNameBelowIt) {
    UsnFixture fx;
    // Turned on for this test only, so that the new name by itself makes the folder excluded, with
    // no change of parent.
    fx.engine.exclude_node_modules = true;
    EXPECT_EQ(fx.Apply(fx.Record(Refs::App, Refs::Projects, L"node_modules", kRenameNew).Directory()),
              UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.FindChild(Id::Projects, L"node_modules"), Id::App);
    // These are the folder and all the nodes below it in the base. The Excluded flag is stored in
    // each node, so the rename has to rewrite the whole subtree, and the rename back has to clear
    // it again.
    for (const int32_t id : {Id::App, Id::MainCpp, Id::Link2, Id::Inner}) {
        SCOPED_TRACE(id);
        EXPECT_NE(fx.engine.GetNode(id).flags & NodeFlags::Excluded, 0);
    }
    EXPECT_EQ(fx.Apply(fx.Record(Refs::App, Refs::Projects, L"app", kRenameNew).Directory()), UsnApply::TreeChanged);
    for (const int32_t id : {Id::App, Id::MainCpp, Id::Link2, Id::Inner}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fx.engine.GetNode(id).flags & NodeFlags::Excluded, 0);
    }
    // The way out is told with both paths. The way back has no old path, because readers do not
    // follow items inside excluded folders.
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Projects\\node_modules", L"C:\\Projects\\app"},
                         {ChangeKind::Created, L"C:\\Projects\\app", L""}});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

// Temp is an excluded path, so here the new parent decides the flag and the folder keeps its name.
// The same four nodes must gain the flag on the way in and lose it on the way out.
TEST(UsnApply, FolderMovedIntoAnExcludedFolderExcludesItsSubtreeAndBack) {
    UsnFixture fx;
    EXPECT_EQ(fx.Apply(fx.Record(Refs::App, Refs::Temp, L"app", kRenameNew).Directory()), UsnApply::TreeChanged);
    for (const int32_t id : {Id::App, Id::MainCpp, Id::Link2, Id::Inner}) {
        SCOPED_TRACE(id);
        EXPECT_NE(fx.engine.GetNode(id).flags & NodeFlags::Excluded, 0);
    }
    EXPECT_EQ(fx.engine.NodePath(Id::MainCpp), L"C:\\Temp\\app\\main.cpp");
    // The folder now hangs elsewhere in the tree, so an order of nodes worked out before the move
    // can no longer be relied on.
    EXPECT_FALSE(fx.engine.preorder_valid);

    EXPECT_EQ(fx.Apply(fx.Record(Refs::App, Refs::Projects, L"app", kRenameNew).Directory()), UsnApply::TreeChanged);
    for (const int32_t id : {Id::App, Id::MainCpp, Id::Link2, Id::Inner}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fx.engine.GetNode(id).flags & NodeFlags::Excluded, 0);
    }
    // Readers saw the folder leave; they never saw where it was meanwhile, so it comes back new.
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Temp\\app", L"C:\\Projects\\app"},
                         {ChangeKind::Created, L"C:\\Projects\\app", L""}});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, FileMovedOutOfTheIndexIsRememberedWhereItWentAndForgottenOnItsReturn) {
    UsnFixture fx;
    fx.access.SetFinalPath(L'C', Refs::Outside, L"\\\\?\\C:\\Outside");
    EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Refs::Outside, L"a.txt", kRenameNew)), UsnApply::TreeChanged);
    // The node is kept, so the file has the same id when it returns. With no node for its real
    // folder, it is parked under the top node and excluded, since the path it would have there is
    // false.
    EXPECT_EQ(fx.engine.GetNode(Id::ATxt).parent, Id::Root);
    EXPECT_NE(fx.engine.GetNode(Id::ATxt).flags & NodeFlags::Excluded, 0);
    ASSERT_EQ(fx.Volume().departed.count(Refs::ATxt), 1u);
    EXPECT_EQ(fx.Volume().departed.at(Refs::ATxt), L"C:\\Outside\\a.txt");
    EXPECT_TRUE(fx.TotalsExact());

    EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Refs::Docs, L"a.txt", kRenameNew)), UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.GetNode(Id::ATxt).parent, Id::Docs);
    EXPECT_EQ(fx.engine.GetNode(Id::ATxt).flags & NodeFlags::Excluded, 0);
    EXPECT_TRUE(fx.Volume().departed.empty());
    // Both moves are told as path changes. The remembered path supplies the old path of the second
    // one, unlike a return from an excluded folder, which is told as a create.
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Outside\\a.txt", L"C:\\Users\\Docs\\a.txt"},
                         {ChangeKind::PathChanged, L"C:\\Users\\Docs\\a.txt", L"C:\\Outside\\a.txt"}});
    EXPECT_FALSE(fx.engine.rebuild_pending.load());
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

// The folder's own node is parked under the top node, while its files keep the folder as their
// parent. They have to become excluded with it, or they would be listed under a path that does not
// exist.
TEST(UsnApply, FolderMovedOutOfTheIndexTakesItsSubtreeOutOfView) {
    UsnFixture fx;
    fx.access.SetFinalPath(L'C', Refs::Outside, L"\\\\?\\C:\\Outside");
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Docs, Refs::Outside, L"Docs", kRenameNew).Directory()), UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.GetNode(Id::Docs).parent, Id::Root);
    for (const int32_t id : {Id::Docs, Id::ATxt, Id::BTxt, Id::Link1}) {
        SCOPED_TRACE(id);
        EXPECT_NE(fx.engine.GetNode(id).flags & NodeFlags::Excluded, 0);
    }
    EXPECT_EQ(fx.Volume().departed.at(Refs::Docs), L"C:\\Outside\\Docs");
    // A single change for the folder stands for all that it contains; the files in it get no
    // change of their own.
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Outside\\Docs", L"C:\\Users\\Docs"}});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, MoveToAFolderThatCannotBeNamedMarksAGap) {
    UsnFixture fx;
    // No final path was set for the destination, so the engine cannot tell where the file went.
    // The tree still takes the move, but there is no new path to publish.
    EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Refs::Outside, L"a.txt", kRenameNew)), UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.GetNode(Id::ATxt).parent, Id::Root);
    EXPECT_NE(fx.engine.GetNode(Id::ATxt).flags & NodeFlags::Excluded, 0);
    ExpectPublished(fx, {});
    EXPECT_TRUE(FeedHasGap(fx));
    EXPECT_TRUE(fx.engine.rebuild_pending.load());
    // The record itself was sound, so the volume goes on following its journal, unlike after a
    // damaged record. Only readers have missed something.
    EXPECT_EQ(fx.Volume().journal_id, kJournalId);
}

// A file made in a folder the index does not hold hangs under the volume's top node, whose path is
// not the file's: it is kept for later records but never reported there.
TEST(UsnApply, FileCreatedInAFolderOutsideTheIndexIsKeptOutOfView) {
    UsnFixture fx;
    // The item is placed at the path the node has under the top node, not at the file's real
    // place, which the index cannot name.
    fx.SetFile(L"C:\\stray.txt", Ref(81), 5);
    EXPECT_EQ(fx.Apply(fx.Record(Ref(81), Refs::Outside, L"stray.txt", kCreate)), UsnApply::TreeChanged);
    const int32_t id = fx.engine.FindNodeByFrn(fx.Volume(), Ref(81));
    // The base uses ids 0 to 13, so the first node added gets id 14, the value of Id::Count.
    ASSERT_EQ(id, Id::Count);
    EXPECT_EQ(fx.engine.GetNode(id).parent, Id::Root);
    EXPECT_NE(fx.engine.GetNode(id).flags & NodeFlags::Excluded, 0);
    ExpectPublished(fx, {});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, ChangesBelowAnExcludedFolderArePublishedNowhere) {
    UsnFixture fx;
    fx.SetFile(L"C:\\Temp\\u.log", Ref(82), 7);
    EXPECT_EQ(fx.Apply(fx.Record(Ref(82), Refs::Temp, L"u.log", kCreate)), UsnApply::TreeChanged);
    // The file grows from 50 to 60 bytes. The new size has to be stored even though no reader
    // hears of it, because an excluded node is kept up to date like any other.
    fx.SetFile(L"C:\\Temp\\t.log", Refs::TLog, 60);
    EXPECT_EQ(fx.Apply(fx.Record(Refs::TLog, Refs::Temp, L"t.log", kExtend)), UsnApply::DetailsChanged);
    EXPECT_EQ(fx.Apply(fx.Record(Ref(82), Refs::Temp, L"v.log", kRenameNew)), UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.GetNodeDetails(Id::TLog).size, 60u);
    // This is the node created as u.log above, now under its second name.
    EXPECT_EQ(fx.engine.NodePath(Id::Count), L"C:\\Temp\\v.log");
    ExpectPublished(fx, {});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

// A volume remembers at most 1024 departed items: the next one drops one, and its later changes
// can no longer be named, so readers are told that changes may be missing.
TEST(UsnApply, TheDepartedItemPastTheLimitDropsOneAndMarksAGap) {
    UsnFixture fx;
    // Fills the list directly, without a move for each entry. The record numbers start at 100000,
    // far from those of the base, so none of them collides with a.txt.
    for (uint64_t i = 0; i < kMaxDepartedEntries; ++i) {
        fx.Volume().departed.emplace(Ref(100000 + i), L"C:\\Gone\\" + std::to_wstring(i));
    }
    fx.access.SetFinalPath(L'C', Refs::Outside, L"\\\\?\\C:\\Outside");
    EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Refs::Outside, L"a.txt", kRenameNew)), UsnApply::TreeChanged);
    // The size stays at the limit: one entry left and a.txt came in. Which entry is dropped is
    // left open here.
    EXPECT_EQ(fx.Volume().departed.size(), kMaxDepartedEntries);
    EXPECT_EQ(fx.Volume().departed.at(Refs::ATxt), L"C:\\Outside\\a.txt");
    EXPECT_TRUE(fx.engine.rebuild_pending.load());
    EXPECT_TRUE(FeedHasGap(fx));
    // The move of a.txt is still published in full, since both its paths are known. The gap
    // concerns the item that was forgotten.
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Outside\\a.txt", L"C:\\Users\\Docs\\a.txt"}});

    // An item already remembered only moves on: nothing is dropped.
    fx.engine.rebuild_pending = false;
    // A second folder outside the index, with a different reference, so that the entry of a.txt
    // has to be rewritten in place.
    fx.access.SetFinalPath(L'C', Ref(61), L"\\\\?\\C:\\Elsewhere");
    EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Ref(61), L"a.txt", kRenameNew)), UsnApply::TreeChanged);
    EXPECT_EQ(fx.Volume().departed.size(), kMaxDepartedEntries);
    EXPECT_EQ(fx.Volume().departed.at(Refs::ATxt), L"C:\\Elsewhere\\a.txt");
    EXPECT_FALSE(fx.engine.rebuild_pending.load());
}

// A destination that does not fit the tree ends the volume's tracking and changes nothing, not
// even the details the same record carries.
TEST(UsnApply, DestinationsThatContradictTheTreeChangeNothing) {
    struct Case {
        const char* about;
        uint64_t reference;
        uint64_t parent;
        const wchar_t* name;
        uint32_t reason;
        bool directory;
    };
    // Inner lies in App, and App lies in Projects. Putting Projects under Inner would close the
    // ring Projects, Inner, App, Projects, and a walk up to the top node would never end. The file
    // rows fail for another reason: their new parent is no folder.
    const Case cases[] = {
        {"a folder moved into its own child", Refs::Projects, Refs::Inner, L"Projects", kRenameNew, true},
        {"a folder moved into its grandchild with new details", Refs::Projects, Refs::Inner, L"Projects",
         kRenameNew | kBasicInfo, true},
        {"a folder moved into itself", Refs::App, Refs::App, L"app", kRenameNew, true},
        {"a file moved below a file", Refs::ATxt, Refs::MainCpp, L"a.txt", kRenameNew | kExtend, false},
        {"a file created below a file", Ref(83), Refs::BTxt, L"new.txt", kCreate, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.about);
        UsnFixture fx;
        fx.SetFolder(L"C:\\Projects", Refs::Projects);
        // The file system answers 170 bytes where the base has 100, and a time 30 seconds later.
        // If details were stored before the destination was checked, the row with kExtend would
        // leave them in the node.
        fx.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, 170, kBaseModified + 30);
        // SetFolder takes no time, so the item is filled in by hand. It gives the folder row with
        // kBasicInfo a new time that must not be stored.
        test::FakeVolumeAccess::Item changed_folder;
        changed_folder.attributes = FILE_ATTRIBUTE_DIRECTORY;
        changed_folder.write_time = test_usn::FileTimeOf(kBaseModified + 30);
        changed_folder.file_reference = Refs::Projects;
        fx.access.SetItem(L"C:\\Projects", changed_folder);
        EngineState expected = StateOf(fx);
        expected.journal_id = 0;
        UsnRecordBuilder record = fx.Record(row.reference, row.parent, row.name, row.reason);
        if (row.directory) record.Directory();
        EXPECT_EQ(fx.Apply(record), UsnApply::Ignored);
        EXPECT_EQ(StateOf(fx), expected);
        EXPECT_TRUE(fx.engine.rebuild_pending.load());
        EXPECT_TRUE(FeedHasGap(fx));
        // A refusal must not leave a batch of totals open, and the totals must still be valid.
        EXPECT_FALSE(fx.engine.totals_batch);
        EXPECT_TRUE(fx.TotalsExact());
    }
}

// A deleted folder's node still exists under its reference, so finding the parent is not enough;
// it also has to be alive.
TEST(UsnApply, FolderMovedBelowADeletedFolderEndsTheVolumesTracking) {
    UsnFixture fx;
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Inner, Refs::App, L"Inner", kDelete).Directory()), UsnApply::TreeChanged);
    // Taken after the delete, so the comparison covers the second record alone.
    EngineState expected = StateOf(fx);
    expected.journal_id = 0;
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Docs, Refs::Inner, L"Docs", kRenameNew).Directory()), UsnApply::Ignored);
    EXPECT_EQ(StateOf(fx), expected);
}

// --- Hard links ----------------------------------------------------------------------------------

TEST(UsnApply, RemovedHardLinkTakesExactlyTheNodeThatLeadsNowhere) {
    UsnFixture fx;
    // A hard-link record does not say whether the link was added or removed. The engine has to ask
    // the file system, so the missing item is what makes this a removal.
    fx.access.RemoveItem(L"C:\\Projects\\app\\link2.txt");
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Links, Refs::App, L"link2.txt", kLinkChange)), UsnApply::TreeChanged);
    EXPECT_TRUE(fx.engine.IsNodeDeleted(Id::Link2));
    // The other two nodes share the reference but still lead to the file, so they must survive.
    EXPECT_FALSE(fx.engine.IsNodeDeleted(Id::Link1));
    EXPECT_FALSE(fx.engine.IsNodeDeleted(Id::Link3));
    EXPECT_EQ(fx.engine.FindChild(Id::App, L"link2.txt"), kNoNode);
    ExpectPublished(fx, {{ChangeKind::Deleted, L"C:\\Projects\\app\\link2.txt", L""}});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

// The first record finds the link in place and the details unchanged, so it does nothing. The
// second also reports new data, and since the three nodes stand for one file, all of them have to
// take the new size.
TEST(UsnApply, HardLinkChangeOfALinkThatStillLeadsToTheFileChangesOnlyItsDetails) {
    UsnFixture fx;
    const EngineState before = StateOf(fx);
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Links, Refs::App, L"link2.txt", kLinkChange)), UsnApply::Ignored);
    EXPECT_EQ(StateOf(fx), before);

    for (const wchar_t* path :
         {L"C:\\Users\\Docs\\link1.txt", L"C:\\Projects\\app\\link2.txt", L"C:\\Temp\\link3.txt"}) {
        fx.SetFile(path, Refs::Links, 25);
    }
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Links, Refs::App, L"link2.txt", kLinkChange | kExtend)),
              UsnApply::DetailsChanged);
    for (const int32_t id : {Id::Link1, Id::Link2, Id::Link3}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fx.engine.GetNodeDetails(id).size, 25u);
    }
    // All three nodes were updated, but one change is published, at the path the record names.
    ExpectPublished(fx, {{ChangeKind::Modified, L"C:\\Projects\\app\\link2.txt", L""}});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, ANewHardLinkAddsANode) {
    UsnFixture fx;
    // The same reference appears at a path the index does not know, so this time the hard-link
    // change means an added link.
    fx.SetFile(L"C:\\Users\\link4.txt", Refs::Links, 10);
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Links, Refs::Users, L"link4.txt", kLinkChange)), UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.FindChild(Id::Users, L"link4.txt"), Id::Count);
    std::vector<int32_t> links;
    fx.engine.FindNodesByFrn(fx.Volume(), Refs::Links, links);
    // The lookup lists the added node before those of the base, whose ids follow in rising order.
    EXPECT_EQ(links, (std::vector<int32_t>{Id::Count, Id::Link1, Id::Link2, Id::Link3}));
    EXPECT_EQ(fx.engine.GetNodeDetails(Id::Count).size, 10u);
    ExpectPublished(fx, {{ChangeKind::Created, L"C:\\Users\\link4.txt", L""}});
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, DeletingAFileRemovesEveryLinkAndPublishesTheVisibleOnes) {
    UsnFixture fx;
    // The record names just link1.txt, but a delete means that the file itself is gone, so every
    // node with its reference has to go.
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Links, Refs::Docs, L"link1.txt", kDelete | kClose)), UsnApply::TreeChanged);
    for (const int32_t id : {Id::Link1, Id::Link2, Id::Link3}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(fx.engine.IsNodeDeleted(id));
    }
    EXPECT_EQ(fx.engine.deleted_count, 3u);
    std::vector<int32_t> links;
    fx.engine.FindNodesByFrn(fx.Volume(), Refs::Links, links);
    EXPECT_TRUE(links.empty());
    // A set that keeps duplicates, because the order in which links are removed is not part of the
    // contract while a link published twice would be an error. The link below Temp is removed as
    // well but must not appear, so three nodes go and two changes are told.
    std::multiset<std::wstring> deleted;
    for (const ChangeRecord& record : fx.Journal()) {
        EXPECT_EQ(record.kind, ChangeKind::Deleted);
        EXPECT_EQ(record.identity, Identity(Refs::Links));
        deleted.insert(record.path);
    }
    EXPECT_EQ(deleted, (std::multiset<std::wstring>{L"C:\\Projects\\app\\link2.txt", L"C:\\Users\\Docs\\link1.txt"}));
    EXPECT_EQ(fx.Feed().size(), 2u);
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, RenamedHardLinkIsTheOneWhosePlaceNoLongerLeadsToTheFile) {
    UsnFixture fx;
    // The record carries the new name but not which of the three nodes had the old one. The engine
    // has to find the node whose path no longer leads to the file, here link1.txt; link2.txt and
    // link3.txt still do.
    fx.access.RemoveItem(L"C:\\Users\\Docs\\link1.txt");
    fx.SetFile(L"C:\\Users\\Docs\\renamed.txt", Refs::Links, 10);
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Links, Refs::Docs, L"renamed.txt", kRenameNew)), UsnApply::TreeChanged);
    EXPECT_EQ(fx.engine.GetNodeName(Id::Link1), L"renamed.txt");
    EXPECT_EQ(fx.engine.GetNodeName(Id::Link2), L"link2.txt");
    EXPECT_EQ(fx.engine.FindChild(Id::Docs, L"renamed.txt"), Id::Link1);
    ExpectPublished(fx, {{ChangeKind::PathChanged, L"C:\\Users\\Docs\\renamed.txt", L"C:\\Users\\Docs\\link1.txt"}});
    ExpectReplayMatches(fx);
}

// --- Creates, deletes and details ----------------------------------------------------------------

TEST(UsnApply, CreatedFileGetsANodeWithItsDetailsInTheLog) {
    UsnFixture fx;
    fx.SetFile(L"C:\\Users\\Docs\\new.txt", Ref(84), 123, kBaseModified + 5);
    EXPECT_EQ(fx.Apply(fx.Record(Ref(84), Refs::Docs, L"new.txt", kCreate | kClose)), UsnApply::TreeChanged);
    const int32_t id = Id::Count;
    EXPECT_EQ(fx.engine.FindChild(Id::Docs, L"new.txt"), id);
    EXPECT_EQ(fx.engine.FindNodeByFrn(fx.Volume(), Ref(84)), id);
    EXPECT_EQ(fx.engine.GetNodeDetails(id).size, 123u);
    EXPECT_EQ(fx.engine.GetNodeDetails(id).modified, kBaseModified + 5);
    ExpectPublished(fx, {{ChangeKind::Created, L"C:\\Users\\Docs\\new.txt", L""}});
    EXPECT_EQ(fx.Journal().at(0).identity, Identity(Ref(84)));
    EXPECT_FALSE(fx.Journal().at(0).is_directory);

    // The log holds the add with its place, name and reference; the details come with it.
    ASSERT_TRUE(fx.engine.DeltaLogFor(L'C')->Flush());
    // The checks inside the callback run only if an add is found. Without this flag a log with no
    // add would pass unnoticed.
    bool added = false;
    // Opened with the key and build value that the fixture wrote into the base, the same pair that
    // belongs to this volume's log.
    EXPECT_TRUE(ReplayDeltaLog(VolumeWalPath(test_delta::kKeyC), test_delta::kBuilt,
                               [&](DeltaOp op, int32_t node, int32_t parent, uint8_t flags, uint8_t, uint32_t modified,
                                   uint64_t size, std::wstring_view name, uint64_t reference, uint64_t, int64_t) {
                                   if (op != DeltaOp::Add) return;
                                   added = true;
                                   EXPECT_EQ(node, id);
                                   EXPECT_EQ(parent, Id::Docs);
                                   // No flag at all: the item is neither a folder nor excluded.
                                   EXPECT_EQ(flags, 0);
                                   EXPECT_EQ(modified, kBaseModified + 5);
                                   EXPECT_EQ(size, 123u);
                                   EXPECT_EQ(name, L"new.txt");
                                   EXPECT_EQ(reference, Ref(84));
                               }));
    EXPECT_TRUE(added);
    ExpectReplayMatches(fx);
    EXPECT_TRUE(fx.TotalsExact());
}

TEST(UsnApply, DeletedFileIsRemovedOnce) {
    UsnFixture fx;
    EXPECT_EQ(fx.Apply(fx.Record(Refs::BTxt, Refs::Docs, L"b.txt", kDelete | kClose)), UsnApply::TreeChanged);
    EXPECT_TRUE(fx.engine.IsNodeDeleted(Id::BTxt));
    EXPECT_EQ(fx.engine.FindChild(Id::Docs, L"b.txt"), kNoNode);
    EXPECT_EQ(fx.engine.deleted_count, 1u);
    // Checked before the repeated record, so a fault in the totals can be traced to the first one.
    EXPECT_TRUE(fx.TotalsExact());

    // The same record read again by a pass that did not commit changes nothing.
    const EngineState before = StateOf(fx);
    EXPECT_EQ(fx.Apply(fx.Record(Refs::BTxt, Refs::Docs, L"b.txt", kDelete | kClose)), UsnApply::Ignored);
    EXPECT_EQ(StateOf(fx), before);
    // One change after two records: the repeat must not tell readers of a second delete.
    ExpectPublished(fx, {{ChangeKind::Deleted, L"C:\\Users\\Docs\\b.txt", L""}});
    ExpectReplayMatches(fx);
}

TEST(UsnApply, DetailsChangesAreStoredWhenTheyChangeOrTheDataWasRewritten) {
    struct Case {
        const char* about;
        uint32_t reason;
        uint64_t size;     // what the file system answers; 0 with `gone`
        uint32_t seconds;  // its last-write time
        bool gone;
        UsnApply result;
    };
    // In the base a.txt has 100 bytes and the time kBaseModified. Two rows answer exactly that:
    // the overwrite still counts as a change, because the data may differ with the same size and
    // time, while the basic information does not. When the file cannot be read, the node keeps its
    // old details.
    const Case cases[] = {
        {"an extended file", kExtend | kClose, 150, kBaseModified + 1, false, UsnApply::DetailsChanged},
        {"an overwrite of the same size and time", kOverwrite, 100, kBaseModified, false, UsnApply::DetailsChanged},
        {"a truncation", USN_REASON_DATA_TRUNCATION, 40, kBaseModified + 2, false, UsnApply::DetailsChanged},
        {"new basic information", kBasicInfo, 100, kBaseModified + 60, false, UsnApply::DetailsChanged},
        {"basic information that changes nothing", kBasicInfo, 100, kBaseModified, false, UsnApply::Ignored},
        {"a file that can no longer be read", kExtend, 0, 0, true, UsnApply::Ignored},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.about);
        UsnFixture fx;
        if (row.gone) {
            fx.access.RemoveItem(L"C:\\Users\\Docs\\a.txt");
        } else {
            fx.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, row.size, row.seconds);
        }
        const EngineState before = StateOf(fx);
        EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Refs::Docs, L"a.txt", row.reason)), row.result);
        // For these rows the node must keep the values of the base, not those of the row, so the
        // checks below do not apply.
        if (row.result == UsnApply::Ignored) {
            EXPECT_EQ(StateOf(fx), before);
            continue;
        }
        EXPECT_EQ(fx.engine.GetNodeDetails(Id::ATxt).size, row.size);
        EXPECT_EQ(fx.engine.GetNodeDetails(Id::ATxt).modified, row.seconds);
        // A details change must leave the node where it is in the tree.
        EXPECT_EQ(fx.engine.GetNode(Id::ATxt).parent, Id::Docs);
        ExpectPublished(fx, {{ChangeKind::Modified, L"C:\\Users\\Docs\\a.txt", L""}});
        ExpectReplayMatches(fx);
        EXPECT_TRUE(fx.TotalsExact());
    }
}

TEST(UsnApply, RecordTimesBefore1970AreTimeZero) {
    UsnFixture fx;
    fx.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, 150);
    // The number is the FILETIME of 1 January 1970, so the record is stamped 100 nanoseconds
    // earlier. A plain unsigned subtraction would wrap to an enormous time; the published time has
    // to be 0 instead.
    EXPECT_EQ(fx.Apply(fx.Record(Refs::ATxt, Refs::Docs, L"a.txt", kExtend).TimeStamp(116444736000000000ull - 1)),
              UsnApply::DetailsChanged);
    ASSERT_EQ(fx.Journal().size(), 1u);
    EXPECT_EQ(fx.Journal().at(0).time, 0u);
}

// --- Folder totals ---------------------------------------------------------------------------------

TEST(UsnApply, FolderTotalsStayExactThroughEveryKindOfChange) {
    UsnFixture fx;
    fx.access.SetFinalPath(L'C', Refs::Outside, L"\\\\?\\C:\\Outside");
    const auto folder = [&](uint64_t reference, uint64_t parent, const wchar_t* name, uint32_t reason) {
        return fx.Record(reference, parent, name, reason).Directory();
    };
    struct Step {
        const char* about;
        std::function<void()> prepare;
        UsnRecordBuilder record;
        UsnApply result;
        std::optional<uint64_t> users_total = std::nullopt;  // what a request for C:\Users answers after it
    };
    // The steps share one fixture and build on each other, so their order matters. All records are
    // made here before the first one is applied, but each `prepare` runs just before its own
    // record.
    std::vector<Step> steps;
    steps.push_back({"a new folder", [&] { fx.SetFolder(L"C:\\Users\\New", Ref(90)); },
                     folder(Ref(90), Refs::Users, L"New", kCreate), UsnApply::TreeChanged});
    // Users holds 100 + 200 + 10 bytes in the base, for a.txt, b.txt and link1.txt. The new file
    // adds 500, which makes 810.
    steps.push_back({"a file in it", [&] { fx.SetFile(L"C:\\Users\\New\\n.bin", Ref(91), 500); },
                     fx.Record(Ref(91), Ref(90), L"n.bin", kCreate | kExtend), UsnApply::TreeChanged, 810});
    steps.push_back({"a file grown", [&] { fx.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, 1000); },
                     fx.Record(Refs::ATxt, Refs::Docs, L"a.txt", kExtend), UsnApply::DetailsChanged});
    steps.push_back({"a folder moved", [] {}, folder(Refs::App, Refs::Users, L"app", kRenameNew),
                     UsnApply::TreeChanged});
    steps.push_back({"a file deleted", [] {}, fx.Record(Refs::BTxt, Refs::Docs, L"b.txt", kDelete),
                     UsnApply::TreeChanged});
    // The path follows the folder move two steps earlier: the node of link2.txt now lies under
    // C:\Users\app, and nothing must answer there.
    steps.push_back({"a hard link removed", [&] { fx.access.RemoveItem(L"C:\\Users\\app\\link2.txt"); },
                     fx.Record(Refs::Links, Refs::App, L"link2.txt", kLinkChange), UsnApply::TreeChanged});
    // Two links are left, and both places have to answer with the new size. Users then holds n.bin
    // with 500, a.txt with 1000, main.cpp with 300 and link1.txt with 70, which makes 1870.
    steps.push_back({"the links grown", [&] {
                         fx.SetFile(L"C:\\Users\\Docs\\link1.txt", Refs::Links, 70);
                         fx.SetFile(L"C:\\Temp\\link3.txt", Refs::Links, 70);
                     },
                     fx.Record(Refs::Links, Refs::Docs, L"link1.txt", kExtend), UsnApply::DetailsChanged, 1870});
    steps.push_back({"a file moved out of the index", [] {},
                     fx.Record(Refs::MainCpp, Refs::Outside, L"main.cpp", kRenameNew), UsnApply::TreeChanged});
    steps.push_back({"the new folder renamed", [] {}, folder(Ref(90), Refs::Users, L"Newer", kRenameNew),
                     UsnApply::TreeChanged});
    steps.push_back({"a file moved into an excluded folder", [] {},
                     fx.Record(Ref(91), Refs::Temp, L"n.bin", kRenameNew), UsnApply::TreeChanged});
    // Takes a.txt and link1.txt with it, the last files that still counted for Users.
    steps.push_back({"a folder with files moved out", [] {}, folder(Refs::Docs, Refs::Outside, L"Docs", kRenameNew),
                     UsnApply::TreeChanged});
    // The link's node is found by its reference even though its folder has left the index. Nothing
    // is left to count, so Users has to answer 0 and still be known.
    steps.push_back({"the last link deleted", [] {}, fx.Record(Refs::Links, Refs::Docs, L"link1.txt", kDelete),
                     UsnApply::TreeChanged, 0});
    for (Step& step : steps) {
        SCOPED_TRACE(step.about);
        step.prepare();
        EXPECT_EQ(fx.Apply(step.record), step.result);
        EXPECT_FALSE(fx.engine.totals_batch);
        EXPECT_TRUE(fx.TotalsExact());
        // TotalsExact compares the engine's kept totals with its own fresh build, so a mistake in
        // both would pass. These sums were worked out by hand.
        if (step.users_total.has_value()) {
            const FolderTotal users = fx.engine.GetFolderTotals({L"C:\\Users"}).at(0);
            EXPECT_TRUE(users.known);
            EXPECT_EQ(users.total, *step.users_total);
        }
    }
    // The one folder outside the index has a final path, so each move could be named and no step
    // may ask for a rebuild.
    EXPECT_FALSE(fx.engine.rebuild_pending.load());
    ExpectReplayMatches(fx);
}

// A folder deleted while nodes still hang below it adds them to no total; when it comes back they
// count again, which the kept totals cannot follow: they are dropped and built anew.
TEST(UsnApply, DeletedFolderThatComesBackDropsTheTotals) {
    UsnFixture fx;
    // No records come for the files in the folder, so their nodes stay and hang below a deleted
    // one.
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Docs, Refs::Users, L"Docs", kDelete).Directory()), UsnApply::TreeChanged);
    EXPECT_TRUE(fx.TotalsExact());
    // A rename record that names a deleted node's reference brings that node back under its old
    // id.
    EXPECT_EQ(fx.Apply(fx.Record(Refs::Docs, Refs::Users, L"Docs", kRenameNew).Directory()), UsnApply::TreeChanged);
    EXPECT_FALSE(fx.engine.IsNodeDeleted(Id::Docs));
    EXPECT_FALSE(fx.engine.folder_totals.valid);
    // The request has to build the totals anew, since the kept ones are invalid. With the folder
    // back, the sum is again 100 + 200 + 10 = 310.
    const FolderTotal users = fx.engine.GetFolderTotals({L"C:\\Users"}).at(0);
    EXPECT_TRUE(users.known);
    EXPECT_EQ(users.total, 310u);
}

// --- Damaged and odd records -----------------------------------------------------------------------

// Seeded damage to good records: each is read or refused, never followed outside its bytes, and
// what is applied keeps the tree free of cycles and the kept totals exact. The index starts over
// every so often, so that the records keep finding the nodes they name.
TEST(UsnApply, SeededMutationsOfRecordsAreAppliedOrRefused) {
    constexpr int kRounds = 3000;
    constexpr int kRoundsPerIndex = 150;
    std::optional<UsnFixture> fx;
    std::vector<testing::Bytes> good;
    // The seed is fixed, and the standard defines this generator's output exactly. Numbers are
    // drawn with % instead of a library distribution, whose results may differ between
    // implementations, so a failing round can be repeated.
    std::mt19937_64 random(20261201);
    uint64_t refused = 0;
    uint64_t applied = 0;
    uint64_t checked_totals = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        if (round % kRoundsPerIndex == 0) {
            // The old fixture has to go first: its destructor changes the index directory override
            // that the new constructor sets.
            fx.reset();
            fx.emplace();
            fx->access.SetFinalPath(L'C', Refs::Outside, L"\\\\?\\C:\\Outside");
            fx->SetFile(L"C:\\Users\\Docs\\new.txt", Ref(84), 123);
            // The last two records depend on each other. Moving App under Inner is a ring at
            // first, since Inner lies in App, and becomes a valid move once Inner has gone to
            // Users. Which one comes first is left to chance, so both outcomes can occur.
            good = {
                fx->Record(Ref(84), Refs::Docs, L"new.txt", kCreate).Build(),
                fx->Record(Refs::Docs, Refs::Users, L"Papers", kRenameNew).Directory().Build(),
                fx->Record(Refs::ATxt, Refs::Outside, L"a.txt", kRenameNew).Build(),
                fx->Record(Refs::BTxt, Refs::Docs, L"b.txt", kDelete).Build(),
                fx->Record(Refs::MainCpp, Refs::App, L"main.cpp", kExtend).Build(),
                fx->Record(Refs::Links, Refs::App, L"link2.txt", kLinkChange).Build(),
                fx->Record(Refs::App, Refs::Inner, L"app", kRenameNew).Directory().Build(),
                fx->Record(Refs::Inner, Refs::Users, L"Inner", kRenameNew).Directory().Build(),
            };
        }
        const testing::Bytes& seed = good[random() % good.size()];
        std::string bytes(seed.begin(), seed.end());
        const int edits = 1 + static_cast<int>(random() % 3);
        // The check for emptiness also protects the % below, which must not divide by zero.
        for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
            if (random() % 8 == 0) {
                fuzz::Reshape(bytes, random);
            } else {
                fuzz::MutateAt(bytes, random() % bytes.size(), random);
            }
        }
        // The read pass hands a record only when its length field fits what it read.
        uint32_t length = 0;
        if (bytes.size() < 8) continue;
        std::memcpy(&length, bytes.data(), sizeof(length));
        if (length == 0 || length > bytes.size()) continue;
        // An odd start shows that no field is read through an aligned pointer.
        const size_t shift = random() % 2;
        // The words give storage aligned to 8 bytes, so a shift of 1 is a truly odd address. Two
        // spare words cover the division's remainder and the shift: 88 bytes get 13 words, or 104
        // bytes, where at most 89 are needed.
        std::vector<uint64_t> storage(bytes.size() / 8 + 2, 0);
        auto* start = reinterpret_cast<unsigned char*>(storage.data()) + shift;
        // Copies what the length field claims and no more; the rest of the storage stays zero.
        std::memcpy(start, bytes.data(), length);
        UsnApply result;
        {
            // Calls the engine directly, because ApplyBytes would pass the start of its own buffer
            // and lose the shift.
            std::lock_guard exclusive(fx->engine.index_lock);
            result = fx->engine.ApplyUsnLocked(fx->Volume(), reinterpret_cast<const USN_RECORD_V2*>(start));
        }
        ASSERT_LE(static_cast<int>(result), 2);
        // Whatever the record was, a batch of totals must not stay open after the call.
        ASSERT_FALSE(fx->engine.totals_batch);
        if (result != UsnApply::Ignored) ++applied;
        if (fx->Volume().journal_id == 0) {
            ++refused;
            // Turns tracking on again by hand. Left at 0, the id would count every later round of
            // this index as refused.
            fx->Volume().journal_id = kJournalId;
        }
        const Engine& engine = fx->engine;
        HierarchyFault fault;
        // Parents in range and no cycles; whether a parent is a folder is the records' word.
        ASSERT_TRUE(ValidateHierarchyWith(
            engine.NodeCount(),
            [&](int32_t id) {
                // A copy, so the flag added for the check does not reach the index.
                NodeRecord record = engine.GetNode(id);
                record.flags |= NodeFlags::Directory;
                return record;
            },
            [](int32_t) { return false; }, &fault))
            << "reason " << int{fault.reason} << " at node " << fault.node;
        if (fx->engine.folder_totals.valid) {
            // Compares with a full build after each record, so the round that first spoils a total
            // is the one reported.
            ASSERT_TRUE(fx->TotalsExact());
            ++checked_totals;
        } else {
            // Totals that were dropped are built again, so that the next records are checked too.
            fx->engine.rebuild_pending = false;
            // Moves the fake clock on by the retry interval, so that the wait between two builds
            // does not hold this one back.
            fx->access.AdvanceTick(kFolderTotalsRetryMs);
            fx->engine.ComputeFolderTotals();
        }
    }
    // These counts keep the test from passing without testing anything, for instance if the damage
    // made every record unusable. At least 751 of the 3000 rounds must have had their totals
    // compared.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(applied, 0u);
    EXPECT_GT(checked_totals, static_cast<uint64_t>(kRounds) / 4);
}

}  // namespace
}  // namespace quorl::index
