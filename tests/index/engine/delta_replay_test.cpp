// Replaying the delta logs onto a freshly installed base: what is accepted, what rejects the whole
// replay, and the opening of the engine's logs.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/delta_log.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/index_directory.h"
#include "index/engine/volume_wal_path.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

namespace B = test_delta::Base;
using test_delta::DeltaFolder;
using test_delta::kBuilt;
using test_delta::kKeyC;
using test_delta::kKeyD;
using test_delta::NodeView;
using test_delta::ReplayLocked;
using test_delta::WriteLog;

using Records = std::function<void(DeltaLog&)>;
// Leaves a log with a valid stamp and no records, so a case can confine its fault to the other
// volume's log.
const Records kNone = [](DeltaLog&) {};

constexpr uint8_t kDir = NodeFlags::Directory;

// Writes a log for each volume, installs the base and replays. The base holds ids 0 to 7, C:
// owning 0 to 4 and D: 5 to 7, which makes 8 the first id an add may take. Ids run in one sequence
// over both volumes: C's log may begin with 9 as long as D's log supplies 8, while a 9 with no 8
// in either log is a gap and rejects the replay.
TEST(ReplayDeltas, RejectsLogsThatContradictTheBase) {
    const struct {
        const char* what;
        // Records for C's log and, below, for D's. A record must name nodes of the volume whose
        // log holds it, so the same call can pass in one and fail in the other.
        Records c;
        Records d;
        bool replayed;
    } cases[] = {
        {"nothing", kNone, kNone, true},
        {"the next ids in order over both logs",
         [](DeltaLog& log) { log.AppendAdd(9, B::Work, 0, 0, 0, L"second", 0); },
         [](DeltaLog& log) { log.AppendAdd(8, B::Pics, 0, 0, 0, L"first", 0); }, true},
        {"an add that repeats an id",
         [](DeltaLog& log) {
             // The first add takes 8 and makes 9 the next free id, so the second 8 no longer fits,
             // although its name differs.
             log.AppendAdd(8, B::Work, 0, 0, 0, L"one", 0);
             log.AppendAdd(8, B::Work, 0, 0, 0, L"two", 0);
         },
         kNone, false},
        {"an add that skips an id", [](DeltaLog& log) { log.AppendAdd(9, B::Work, 0, 0, 0, L"gap", 0); }, kNone, false},
        {"an add of a base id", [](DeltaLog& log) { log.AppendAdd(7, B::Work, 0, 0, 0, L"old", 0); }, kNone, false},
        {"an add whose parent is its own id", [](DeltaLog& log) { log.AppendAdd(8, 8, kDir, 0, 0, L"self", 0); },
         kNone, false},
        {"an add whose parent comes after it",
         [](DeltaLog& log) {
             // A parent must have been added before its child. Id 9 is in order and would be a
             // valid folder, but 8 refers to it one record too early.
             log.AppendAdd(8, 9, 0, 0, 0, L"child", 0);
             log.AppendAdd(9, B::Work, kDir, 0, 0, L"parent", 0);
         },
         kNone, false},
        {"an add with no parent", [](DeltaLog& log) { log.AppendAdd(8, -1, kDir, 0, 0, L"E:", 0); }, kNone, false},
        {"an add under the other volume's folder", [](DeltaLog& log) { log.AppendAdd(8, B::Pics, 0, 0, 0, L"x", 0); },
         kNone, false},
        {"parent -1 for a node that is no root",
         [](DeltaLog& log) { log.AppendChange(B::Docs, DeltaChange::ParentAndFlags, -1, kDir, 0, 0, L""); }, kNone,
         false},
        {"parent -1 for the volume's root",
         [](DeltaLog& log) {
             // The parent stays -1 and what changes is the Excluded flag. Flags travel in the same
             // record as the parent, so -1 has to pass for a root.
             log.AppendChange(B::CRoot, DeltaChange::ParentAndFlags, -1, kDir | NodeFlags::Excluded, 0, 0, L"");
         },
         kNone, true},
        {"a parent below -1",
         [](DeltaLog& log) { log.AppendChange(B::Docs, DeltaChange::ParentAndFlags, -2, kDir, 0, 0, L""); }, kNone,
         false},
        {"a move under the other volume",
         [](DeltaLog& log) { log.AppendChange(B::ATxt, DeltaChange::ParentAndFlags, B::Pics, 0, 0, 0, L""); }, kNone,
         false},
        {"a change to the other volume's base node",
         [](DeltaLog& log) { log.AppendChange(B::PJpg, DeltaChange::Details, 0, 0, 5, 5, L""); }, kNone, false},
        {"a change to a node the other volume's log added",
         [](DeltaLog& log) { log.AppendChange(8, DeltaChange::Name, 0, 0, 0, 0, L"renamed"); },
         [](DeltaLog& log) { log.AppendAdd(8, B::Pics, 0, 0, 0, L"d file", 0); }, false},
        {"a remove of the other volume's node", [](DeltaLog& log) { log.AppendRemove(B::Pics); }, kNone, false},
        {"a change past the last id", [](DeltaLog& log) { log.AppendRemove(8); }, kNone, false},
        {"a remove of a negative id", [](DeltaLog& log) { log.AppendRemove(-1); }, kNone, false},
        {"a removed node removed again",
         [](DeltaLog& log) {
             // Removing is idempotent: the second record finds b.txt already deleted and does not
             // count against the log.
             log.AppendRemove(B::BTxt);
             log.AppendRemove(B::BTxt);
         },
         kNone, true},
        {"a folder removed under its live children", [](DeltaLog& log) { log.AppendRemove(B::Docs); }, kNone, false},
        {"a folder removed with its children",
         [](DeltaLog& log) {
             // The child goes first. When docs is removed, a.txt is already deleted, so no live
             // node is left under a deleted parent.
             log.AppendRemove(B::ATxt);
             log.AppendRemove(B::Docs);
         },
         kNone, true},
        {"a move under a file",
         [](DeltaLog& log) { log.AppendChange(B::ATxt, DeltaChange::ParentAndFlags, B::BTxt, 0, 0, 0, L""); }, kNone,
         false},
        {"a move into its own subtree",
         [](DeltaLog& log) { log.AppendChange(B::Work, DeltaChange::ParentAndFlags, B::Docs, kDir, 0, 0, L""); },
         kNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeltaFolder folder;
        // Both logs carry kBuilt, the stamp of the installed base; another stamp would reject the
        // replay by itself and hide what the records do.
        ASSERT_TRUE(WriteLog(folder.LogOf(kKeyC), kBuilt, c.c));
        ASSERT_TRUE(WriteLog(folder.LogOf(kKeyD), kBuilt, c.d));
        Engine engine;
        folder.Install(engine);
        EXPECT_EQ(ReplayLocked(engine), c.replayed);
    }
}

// Works on the raw bytes of C's log. A byte that starts no known record kind rejects the replay,
// whereas a record that breaks off at the end of the file is taken as an interrupted write and
// ignored. The stamp counts as well: a log written for kBuilt + 1 is refused though its one record
// is valid.
TEST(ReplayDeltas, RefusesAnUnknownKindAndAForeignLog) {
    const struct {
        const char* what;
        // Glued on behind what WriteLog wrote. The torn row passes an explicit length of 3 because
        // its last byte is zero; the bare literal would end there and give 2 bytes.
        std::string appended;  // raw bytes after C's records
        uint64_t built;
        bool replayed;
    } cases[] = {
        {"kind 5", "\x05", kBuilt, false},
        {"a torn last record", std::string("\x03\x01\x00", 3), kBuilt, true},
        {"another base's log", "", kBuilt + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeltaFolder folder;
        const std::wstring path = folder.LogOf(kKeyC);
        ASSERT_TRUE(WriteLog(path, c.built, [](DeltaLog& log) { log.AppendRemove(B::BTxt); }));
        std::string bytes;
        ASSERT_TRUE(test::ReadBytes(path, bytes));
        ASSERT_TRUE(test::WriteBytes(path, bytes + c.appended));
        Engine engine;
        folder.Install(engine);
        EXPECT_EQ(ReplayLocked(engine), c.replayed);
        if (c.replayed) {
            EXPECT_TRUE(engine.IsNodeDeleted(B::BTxt));
        }
    }
}

// A crash during a flush: the start replays what was complete, reopening the logs cuts the rest
// away, and what is appended then replays at the next start.
TEST(ReplayDeltas, GoOnAfterATornTail) {
    DeltaFolder folder;
    const std::wstring path = folder.LogOf(kKeyC);
    ASSERT_TRUE(WriteLog(path, kBuilt, [](DeltaLog& log) { log.AppendAdd(8, B::Work, kDir, 0, 0, L"kept", 0); }));
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    const size_t complete = bytes.size();
    DeltaLog torn;
    // Encoded in a log that has no file, just to obtain the record's bytes; without the last three
    // they still look like the start of an add of id 9.
    torn.AppendAdd(9, B::Work, 0, 0, 0, L"cut off", 0);
    ASSERT_TRUE(test::WriteBytes(path, bytes + std::string(torn.PendingBytes().begin(), torn.PendingBytes().end() - 3)));

    Engine second;
    folder.Install(second);
    ASSERT_TRUE(ReplayLocked(second));
    EXPECT_EQ(second.NodeCount(), 9);
    // Has to come after the replay and before any append: a record written behind the torn bytes
    // would be read as part of the broken one.
    second.OpenDeltaLogs();
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    EXPECT_EQ(bytes.size(), complete);
    // Takes id 9 again, as the torn add never counted, and hangs it under folder 8, so the third
    // start needs both the kept and the new record.
    second.delta_logs.at(L'C')->AppendAdd(9, 8, 0, 0, 0, L"after", 0);
    // Destroying a log writes its pending records, so no Flush is needed before the next engine
    // reads the file.
    second.delta_logs.clear();

    Engine third;
    folder.Install(third);
    ASSERT_TRUE(ReplayLocked(third));
    EXPECT_EQ(third.NodeCount(), 10);
    EXPECT_EQ(third.GetNodeName(9), L"after");
    EXPECT_EQ(third.GetNode(9).parent, 8);
}

TEST(ReplayDeltas, RecordsTheHierarchyFault) {
    test::TempDir logs;
    ASSERT_TRUE(diag::StartRuntimeLog(logs.Path(), "replaytest"));
    {
        DeltaFolder folder;
        ASSERT_TRUE(WriteLog(folder.LogOf(kKeyC), kBuilt, [](DeltaLog& log) { log.AppendRemove(B::Docs); }));
        Engine engine;
        folder.Install(engine);
        // Cleared first, so the ERROR_INVALID_DATA read below was set by the replay and is not
        // left over.
        SetLastError(0);
        EXPECT_FALSE(ReplayLocked(engine));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // The event is read back from the log's file, so it has to be flushed there first.
    ASSERT_TRUE(diag::FlushRuntimeLog(10000));
    std::vector<quorl::test::EventLine> found;
    for (quorl::test::EventLine& line : quorl::test::ReadEventLines(
             logs.Path() + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("replaytest", GetCurrentProcessId()))) {
        if (line.event == "index_replay_invalid_hierarchy") found.push_back(std::move(line));
    }
    // The log is one per process; it is stopped before the assertions on the events, which leave
    // the test early when they fail.
    diag::RuntimeLog::Instance().Stop();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].severity, 2u);
    EXPECT_EQ(found[0].Field("reason"), HierarchyReason::ParentDeleted);
    // The node at fault is the live child a.txt, not the removed docs; the count of nodes is the
    // base's 8, as the log adds none.
    EXPECT_EQ(found[0].Field("node"), static_cast<uint64_t>(B::ATxt));
    EXPECT_EQ(found[0].Field("parent"), static_cast<uint64_t>(B::Docs));
    EXPECT_EQ(found[0].Field("nodes"), static_cast<uint64_t>(B::Count));
}

// The changes an engine made, logged as its update paths log them, give a fresh engine the same
// index when replayed onto the same base; the logs continue across the restart.
TEST(ReplayDeltas, GivesAFreshEngineTheSameIndex) {
    DeltaFolder folder;
    Engine first;
    folder.Install(first);
    {
        std::lock_guard exclusive(first.index_lock);
        first.OpenDeltaLogs();
    }
    ASSERT_EQ(first.delta_logs.size(), 2u);
    // Both references end with delta_logs.clear() below; nothing may be logged through them
    // afterwards.
    DeltaLog& c = *first.delta_logs.at(L'C');
    DeltaLog& d = *first.delta_logs.at(L'D');
    c.AppendAdd(8, B::Work, kDir, 0, 0, L"new folder", 0x10);
    c.AppendAdd(9, 8, 0, 86400, 4096, L"inside.txt", 0x11);
    d.AppendAdd(10, B::Pics, 0, 172800, 7, L"q.jpg", 0x20);
    c.AppendChange(B::ATxt, DeltaChange::ParentAndFlags | DeltaChange::Name | DeltaChange::Details, 8, 0, 3600, 55,
                   L"moved.txt");
    // Just the Name bit is set, so the zero parent, flags, time and size are ignored: Work stays
    // under C: and stays a folder. The second rename strands the 5 characters of Work2, which
    // name_waste counts.
    c.AppendChange(B::Work, DeltaChange::Name, 0, 0, 0, 0, L"Work2");
    c.AppendChange(B::Work, DeltaChange::Name, 0, 0, 0, 0, L"Work3");
    c.AppendRemove(B::BTxt);
    d.AppendChange(B::Pics, DeltaChange::ParentAndFlags, B::DRoot, kDir | NodeFlags::Excluded, 0, 0, L"");
    c.AppendJournal(0xABCDEF, 123456);
    d.AppendJournal(0x2222, 777);
    ASSERT_TRUE(c.Flush());
    ASSERT_TRUE(d.Flush());
    first.delta_logs.clear();

    // Indexed by node id. The deleted b.txt keeps its slot, parent and name with the deleted mark
    // set, since ids must not shift: 11 entries with 1 deleted give an indexed_count of 10.
    const std::vector<NodeView> expected = {
        {-1, kDir | NodeFlags::Excluded, L"C:", 0, 0, false},
        {B::CRoot, kDir, L"Work3", 0, 0, false},
        {B::Work, kDir, L"docs", 0, 0, false},
        {8, 0, L"moved.txt", 3600, 55, false},
        {B::Work, 0, L"b.txt", 0, 200, true},
        {-1, kDir | NodeFlags::Excluded, L"D:", 0, 0, false},
        {B::DRoot, kDir | NodeFlags::Excluded, L"pics", 0, 0, false},
        {B::Pics, 0, L"p.jpg", 0, 300, false},
        {B::Work, kDir, L"new folder", 0, 0, false},
        {8, 0, L"inside.txt", 86400, 4096, false},
        {B::Pics, 0, L"q.jpg", 172800, 7, false},
    };
    Engine second;
    folder.Install(second);
    ASSERT_TRUE(ReplayLocked(second));
    EXPECT_EQ(test_delta::AllNodes(second), expected);
    EXPECT_EQ(second.deleted_count, 1u);
    EXPECT_EQ(second.indexed_count.load(), 10u);
    EXPECT_EQ(second.name_waste, 5u);  // "Work2" was renamed again
    EXPECT_FALSE(second.preorder_valid);
    EXPECT_EQ(second.volumes[0].journal_id, 0xABCDEFu);
    EXPECT_EQ(second.volumes[0].next_usn, 123456);
    EXPECT_EQ(second.volumes[1].journal_id, 0x2222u);
    EXPECT_EQ(second.volumes[1].next_usn, 777);
    // The lookups must know the replayed nodes too: by name under an added folder, by the file
    // reference number in an add's last argument, and by a path that mixes a renamed, an added and
    // a moved node. A removed node is no longer found by name.
    EXPECT_EQ(second.FindChild(8, L"inside.txt"), 9);
    EXPECT_EQ(second.FindChild(B::Work, L"b.txt"), kNoNode);
    EXPECT_EQ(second.FindNodeByFrn(second.volumes[0], 0x11), 9);
    EXPECT_EQ(second.FindNodeByFrn(second.volumes[1], 0x20), 10);
    EXPECT_EQ(second.FindPath(L"C:\\Work3\\new folder\\moved.txt"), B::ATxt);

    // The replayed engine goes on appending to the same logs, and a third start sees both runs.
    {
        std::lock_guard exclusive(second.index_lock);
        second.OpenDeltaLogs();
    }
    // Appended behind the first run's records. The later journal position must win, and a.txt,
    // untouched by this run, must still show the first run's move.
    second.delta_logs.at(L'C')->AppendRemove(9);
    second.delta_logs.at(L'C')->AppendJournal(0xABCDEF, 200000);
    second.delta_logs.clear();
    Engine third;
    folder.Install(third);
    ASSERT_TRUE(ReplayLocked(third));
    EXPECT_TRUE(third.IsNodeDeleted(9));
    EXPECT_EQ(third.deleted_count, 2u);
    EXPECT_EQ(third.volumes[0].next_usn, 200000);
    EXPECT_EQ(test_delta::ViewOf(third, B::ATxt), expected[B::ATxt]);
}

TEST(ReplayDeltas, UsesTheSingleLogWithoutVolumes) {
    DeltaFolder folder;
    const std::wstring single = folder.Path() + L"\\quorl-index.dlt";
    ASSERT_TRUE(WriteLog(single, kBuilt, [](DeltaLog& log) {
        log.AppendAdd(8, B::Pics, 0, 0, 9, L"one", 0);
        // Moves docs from C: to D:, which a per-volume log would have to refuse. A single log for
        // the whole index has no owning volume, so the move is valid.
        log.AppendChange(B::Docs, DeltaChange::ParentAndFlags, B::DRoot, kDir, 0, 0, L"");
        log.AppendJournal(5, 6);
    }));
    Engine engine;
    folder.Install(engine, false);
    ASSERT_TRUE(ReplayLocked(engine));
    EXPECT_EQ(engine.NodeCount(), 9);
    EXPECT_EQ(engine.GetNode(B::Docs).parent, B::DRoot);
    EXPECT_EQ(engine.GetNodeName(8), L"one");
}

TEST(OpenDeltaLogs, OpensOneLogPerVolumeAndDropsOlderFiles) {
    DeltaFolder folder;
    const std::wstring per_drive_c = folder.Path() + L"\\quorl-index-C.dlt";
    const std::wstring single = folder.Path() + L"\\quorl-index.dlt";
    // Without volumes: the single log.
    {
        Engine engine;
        folder.Install(engine, false);
        engine.OpenDeltaLogs();
        ASSERT_EQ(engine.delta_logs.size(), 1u);
        EXPECT_EQ(engine.delta_logs.at(0)->Path(), single);
        EXPECT_TRUE(engine.delta_logs.at(0)->IsOpen());
        EXPECT_EQ(engine.delta_logs.at(0)->BaseBuilt(), kBuilt);
    }
    ASSERT_TRUE(test::WriteBytes(per_drive_c, "old"));
    // A log of another stamp is made anew for this one.
    ASSERT_TRUE(WriteLog(folder.LogOf(kKeyD), kBuilt - 5, [](DeltaLog& log) { log.AppendRemove(1); }));
    Engine engine;
    folder.Install(engine);
    engine.OpenDeltaLogs();
    ASSERT_EQ(engine.delta_logs.size(), 2u);
    EXPECT_EQ(engine.delta_logs.at(L'C')->Path(), folder.LogOf(kKeyC));
    EXPECT_EQ(engine.delta_logs.at(L'D')->Path(), folder.LogOf(kKeyD));
    EXPECT_TRUE(engine.delta_logs.at(L'D')->IsOpen());
    EXPECT_FALSE(test::FileExists(per_drive_c));
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(folder.LogOf(kKeyD), bytes));
    // Nothing but the header is left: the remove written under the older stamp is gone, and bytes
    // 8 to 15 hold the stamp of the new base.
    ASSERT_EQ(bytes.size(), 16u);
    uint64_t stamp = 0;
    std::memcpy(&stamp, bytes.data() + 8, 8);
    EXPECT_EQ(stamp, kBuilt);
    engine.delta_logs.clear();

    // A log whose file cannot be made is kept all the same: it collects records, and each flush
    // reports that they are not on disk.
    ASSERT_TRUE(DeleteFileW(folder.LogOf(kKeyD).c_str()));
    // A folder in the log's place makes creating the file fail. The logs were cleared above, so no
    // open handle of theirs stands in the way of the delete.
    ASSERT_TRUE(CreateDirectoryW(folder.LogOf(kKeyD).c_str(), nullptr));
    engine.OpenDeltaLogs();
    ASSERT_EQ(engine.delta_logs.size(), 2u);
    DeltaLog& d = *engine.delta_logs.at(L'D');
    EXPECT_FALSE(d.IsOpen());
    d.AppendRemove(B::PJpg);
    EXPECT_FALSE(d.Flush());
    // The failed flush keeps the record: a remove takes 5 bytes, and all of them are still
    // pending.
    EXPECT_EQ(d.PendingBytes().size(), 5u);
    EXPECT_TRUE(engine.delta_logs.at(L'C')->IsOpen());
    engine.delta_logs.clear();
    RemoveDirectoryW(folder.LogOf(kKeyD).c_str());
}

TEST(VolumeOfNode, FollowsParentsToARootAndStopsAtCycles) {
    DeltaFolder folder;
    Engine engine;
    folder.Install(engine);
    // Maps each root to its position in volumes. The climb from a.txt ends at the entry for C: and
    // leaves one for docs on the way.
    engine.volume_memo = {{B::CRoot, 0}, {B::DRoot, 1}};
    EXPECT_EQ(engine.VolumeOfNode(B::ATxt), 0);
    EXPECT_EQ(engine.volume_memo.count(B::Docs), 1u);
    EXPECT_EQ(engine.VolumeOfNode(B::PJpg), 1);
    EXPECT_EQ(engine.VolumeOfNode(-1), -1);
    EXPECT_EQ(engine.VolumeOfNode(B::Count), -1);
    // Work -> docs -> Work: a cycle of two that no memo entry ends.
    engine.volume_memo = {{B::DRoot, 1}};
    engine.overrides[B::Work] = NodeOverride{.parent = B::Docs, .flags = kDir, .has_parent = true};
    EXPECT_EQ(engine.VolumeOfNode(B::ATxt), -1);
    // The shortest cycle: docs is its own parent.
    engine.overrides[B::Docs] = NodeOverride{.parent = B::Docs, .flags = kDir, .has_parent = true};
    EXPECT_EQ(engine.VolumeOfNode(B::Docs), -1);
    engine.volume_memo.clear();
    engine.overrides.clear();
}

}  // namespace
}  // namespace quorl::index
