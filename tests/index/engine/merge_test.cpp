// Merges of a published base and its changes: when they run, what a success leaves, the waits
// after failures and the events that tell about them.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "index/engine/volume_wal_path.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

using namespace test_merge;

// Takes the place of the engine's move_file. It fails but leaves the last error at 0, so the
// caller gets a failure with no code to report.
BOOL WINAPI FailWithoutCode(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(0);
    return FALSE;
}

// Starts each test with a base already published under the stamp kBaseBuilt and with event capture
// running. The engine is declared last because it is built on access_: members are destroyed in
// reverse order, so it goes first, while the fake volume, the folder and the capture still exist.
class MergeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(events_.Started());
        ASSERT_TRUE(PublishBase(engine_));
    }

    size_t MergeEnds() const { return events_.Named("index_merge_end").size(); }
    // Gives an empty event when no merge has ended yet, since back() on an empty vector is
    // undefined.
    quorl::test::EventLine LastMergeEnd() const {
        const std::vector<quorl::test::EventLine> ends = events_.Named("index_merge_end");
        return ends.empty() ? quorl::test::EventLine{} : ends.back();
    }
    // A merge happened when the base carries a new stamp; the clock moves on so each one differs.
    bool MergeChangedBase(bool force, const char* trigger) {
        const uint64_t before = engine_.base_built;
        access_.SetUnixTime(access_.UnixTimeNow() + 1);
        engine_.Merge(force, trigger);
        return engine_.base_built != before;
    }

    EventCapture events_;
    IndexFolder folder_;
    test::FakeVolumeAccess access_;
    Engine engine_{access_};
};

// Follows one successful merge through everything it touches: the live nodes stay the same, the
// pending changes are emptied, the file and the log on disk belong to the new base, and one event
// describes the run.
TEST_F(MergeTest, ASuccessInstallsTheMergedBaseAndStartsTheLogsAnew) {
    {
        // The delta logs are opened with index_lock held exclusively; the inner scope gives the
        // lock back before the changes and the merge.
        std::lock_guard exclusive(engine_.index_lock);
        engine_.OpenDeltaLogs();
    }
    ApplyChanges(engine_);
    DeltaLog* log = engine_.DeltaLogFor(L'C');
    ASSERT_NE(log, nullptr);
    // Puts a record on disk in the old log, so that the later check for a log of header size only
    // shows that the log was really started anew.
    log->AppendRemove(Base::KeepTxt);
    ASSERT_TRUE(log->Flush());
    // Taken after the changes and before the merge: the merge may rearrange how nodes are stored,
    // but this view of them has to come out equal.
    const std::vector<LiveNode> before = LiveNodes(engine_);

    engine_.Merge(true, "forced");

    EXPECT_EQ(LiveNodes(engine_), before);
    // The merged base holds live nodes only, so its node count equals the size of the live list,
    // with no slots left for deleted ones.
    EXPECT_EQ(engine_.NodeCount(), static_cast<int32_t>(before.size()));
    EXPECT_TRUE(engine_.overlay.nodes.empty());
    EXPECT_TRUE(engine_.overrides.empty());
    EXPECT_TRUE(engine_.deleted_ids.empty());
    EXPECT_TRUE(engine_.preorder_valid);
    EXPECT_EQ(engine_.base_built, access_.UnixTimeNow());
    EXPECT_EQ(engine_.structural_changes, 0u);
    // The tick of the merge starts the ten-minute interval that an unforced merge has to wait for.
    EXPECT_EQ(engine_.last_merge_tick, access_.GetTickCount64());
    EXPECT_EQ(engine_.merge_failures, 0u);
    EXPECT_EQ(engine_.merge_retry_at, 0u);
    EXPECT_FALSE(engine_.merge_running.load());
    // The published file is the installed base; nothing else of the publish is left.
    EXPECT_EQ(folder_.Names(), (std::vector<std::wstring>{L"Volumes", L"quorl-index.bin"}));
    std::unique_ptr<MappedIndex> mapped;
    // Maps the file again from its path, so the count below comes from what was written and not
    // from the engine's memory.
    ASSERT_TRUE(Engine::MapSnapshot(SnapshotPath(), mapped));
    EXPECT_EQ(mapped->node_count, engine_.NodeCount());
    // The log continues the new base and holds nothing of the old one.
    log = engine_.DeltaLogFor(L'C');
    ASSERT_NE(log, nullptr);
    // The stamp ties a log to its base: a log with another stamp holds records for node ids of
    // another base.
    EXPECT_EQ(log->BaseBuilt(), access_.UnixTimeNow());
    EXPECT_EQ(log->EndPosition(), kDeltaLogHeaderBytes);
    EXPECT_EQ(log->Path(), VolumeWalPath(kKeyC));

    const quorl::test::EventLine end = LastMergeEnd();
    // Compares names and order, so a field added, removed or moved in the event has to be changed
    // here too.
    EXPECT_EQ(end.Keys(), (std::vector<std::string>{"operation", "trigger", "outcome", "error", "pending", "elapsed_ms",
                                                    "failures", "retry_ms"}));
    EXPECT_NE(end.Field("operation").value_or(0), 0u);
    // 1 is the code of "forced"; the outcome 0 below is a success.
    EXPECT_EQ(end.Field("trigger"), 1u);
    EXPECT_EQ(end.Field("outcome"), 0u);
    EXPECT_EQ(end.Field("error"), 0u);
    // The six structural changes made by ApplyChanges, counted before the merge sets the counter
    // to 0. The record appended to the log by hand does not add to them.
    EXPECT_EQ(end.Field("pending"), 6u);
    // The fake tick count does not move during the merge, so the elapsed time is exactly 0.
    EXPECT_EQ(end.Field("elapsed_ms"), 0u);
    EXPECT_EQ(end.Field("failures"), 0u);
    EXPECT_EQ(end.Field("retry_ms"), 0u);
    EXPECT_EQ(end.severity, 0u);
}

// Two gates stand before a merge. The interval of 600 s since the last merge holds back unforced
// calls only, and a retry wait holds back forced ones as well. Both open on the exact tick: a
// retry_at equal to now no longer waits. A last_merge_tick of 0 means never merged and a retry_at
// of 0 means no wait.
TEST_F(MergeTest, WhenAMergeStarts) {
    // The rows subtract up to 600000 from this unsigned tick, so the fake clock has to start above
    // that; a smaller value would wrap around.
    const uint64_t now = access_.GetTickCount64();
    const struct {
        const char* what;
        bool force;
        uint64_t last_merge_tick;
        uint64_t retry_at;
        bool merges;
    } cases[] = {
        {"unforced, 599 s after the last merge", false, now - 599000, 0, false},
        {"unforced, 600 s after the last merge", false, now - 600000, 0, true},
        {"unforced, never merged", false, 0, 0, true},
        {"forced, a second after the last merge", true, now - 1000, 0, true},
        {"forced, while a retry wait lasts", true, now - 1000, now + 1, false},
        {"forced, as the retry wait ends", true, now - 1000, now, true},
        {"unforced, 600 s after but waiting to retry", false, now - 600000, now + 1, false},
    };
    for (const auto& c : cases) {
        // Both fields are set for every row because a merge that succeeded in an earlier row has
        // rewritten them.
        engine_.last_merge_tick = c.last_merge_tick;
        engine_.merge_retry_at = c.retry_at;
        const size_t ends = MergeEnds();
        // The trigger is "forced" even in the unforced rows: the flag decides whether the interval
        // counts, not the trigger's name.
        EXPECT_EQ(MergeChangedBase(c.force, "forced"), c.merges) << c.what;
        // A call that is held back writes no end event, so the count tells a refused merge from
        // one that ran and failed.
        EXPECT_EQ(MergeEnds(), ends + (c.merges ? 1 : 0)) << c.what;
        EXPECT_FALSE(engine_.merge_running.load()) << c.what;
    }
}

TEST_F(MergeTest, ACallWhileAMergeRunsReturnsAtOnce) {
    // Stands in for a merge running on another thread. The flag belongs to whoever set it, so the
    // refused call must leave it set; clearing it would let a third call run beside the first.
    engine_.merge_running = true;
    EXPECT_FALSE(MergeChangedBase(true, "forced"));
    EXPECT_TRUE(engine_.merge_running.load()) << "the running merge clears it, not the call that gave way";
    engine_.merge_running = false;
    EXPECT_TRUE(MergeChangedBase(true, "forced"));
}

// Drives nine failures in a row, each at the first tick at which a retry is allowed, then removes
// the obstacle and checks that one success clears the count and the wait while the pending changes
// have survived.
TEST_F(MergeTest, FailuresWaitLongerEachTime) {
    ApplyChanges(engine_);
    const std::vector<LiveNode> before = LiveNodes(engine_);
    // A folder in the way of the written file makes every write fail.
    const std::wstring temporary = SnapshotPath() + L".tmp";
    // Windows refuses to open a folder as a file for writing and reports ERROR_ACCESS_DENIED,
    // which is the code expected in the events below.
    ASSERT_TRUE(CreateDirectoryW(temporary.c_str(), nullptr));
    // The seventh wait is 5000 * 64 = 320000 ms; the eighth is cut to ten minutes and the ninth
    // shows that it stays there.
    const uint64_t waits[] = {5000, 10000, 20000, 40000, 80000, 160000, 320000, 600000, 600000};
    uint64_t previous_operation = 0;
    for (uint32_t i = 0; i < std::size(waits); ++i) {
        SCOPED_TRACE(i + 1);
        engine_.Merge(true, "forced");
        EXPECT_EQ(engine_.merge_failures, i + 1);
        // The wait is chosen by the failures before this one, so the first failure, with i = 0,
        // waits 5000 ms.
        EXPECT_EQ(engine_.merge_retry_at, access_.GetTickCount64() + waits[i]);
        // Repeats of one failure are kept, counted, in the critical file.
        const std::vector<quorl::test::EventLine> ends = events_.LatestFailures("index_merge_end");
        ASSERT_EQ(ends.size(), 1u);
        const quorl::test::EventLine& end = ends[0];
        EXPECT_EQ(end.occurrences, i + 1);
        EXPECT_EQ(end.Field("outcome"), 1u);
        EXPECT_EQ(end.Field("error"), uint64_t{ERROR_ACCESS_DENIED});
        // The event counts the failure it reports: the first one says 1 failure together with a
        // wait of 5000 ms.
        EXPECT_EQ(end.Field("failures"), i + 1);
        EXPECT_EQ(end.Field("retry_ms"), waits[i]);
        EXPECT_EQ(end.severity, 2u);
        // The failed write reports itself under the merge's operation.
        const std::vector<quorl::test::EventLine> opens = events_.LatestFailures("filename_write_open_failed");
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].occurrences, i + 1);
        EXPECT_EQ(opens[0].Field("operation"), end.Field("operation"));
        // Each attempt gets an operation number of its own. previous_operation starts at 0, so the
        // first pass also shows that the number is present and not 0.
        EXPECT_NE(end.Field("operation").value_or(0), previous_operation);
        previous_operation = end.Field("operation").value_or(0);

        // Within the wait nothing is tried, forced or not.
        access_.AdvanceTick(waits[i] - 1);
        // One millisecond early: after a failure at tick T with a wait of 5000, this call comes at
        // T + 4999 and must change neither the count nor the events.
        engine_.Merge(true, "forced");
        EXPECT_EQ(engine_.merge_failures, i + 1);
        EXPECT_EQ(events_.LatestFailures("index_merge_end")[0].occurrences, i + 1);
        // Reaches retry_at exactly, so the next pass, or the merge after the loop, is allowed to
        // run.
        access_.AdvanceTick(1);
    }
    EXPECT_EQ(LiveNodes(engine_), before) << "a failed merge leaves the index as it was";
    EXPECT_EQ(engine_.base_built, kBaseBuilt);
    // The counter keeps its value through the failures; were it cleared, the pending changes would
    // no longer ask for a merge.
    EXPECT_EQ(engine_.structural_changes, 6u);

    // Only the obstacle is removed. The last wait has already run out, so the next call goes
    // straight to a full merge.
    ASSERT_TRUE(RemoveDirectoryW(temporary.c_str()));
    engine_.Merge(true, "forced");
    EXPECT_EQ(engine_.merge_failures, 0u);
    EXPECT_EQ(engine_.merge_retry_at, 0u);
    const quorl::test::EventLine end = LastMergeEnd();
    EXPECT_EQ(end.Field("outcome"), 0u);
    EXPECT_EQ(end.Field("failures"), 0u);
    EXPECT_EQ(end.Field("retry_ms"), 0u);
    EXPECT_EQ(LiveNodes(engine_), before);
}

TEST_F(MergeTest, AFailureWithoutACodeIsAWriteFault) {
    ApplyChanges(engine_);
    const std::vector<LiveNode> before = LiveNodes(engine_);
    // Writing the temporary file still succeeds; the failure comes from the first move of the
    // publish, after the new base is complete on disk.
    engine_.move_file = &FailWithoutCode;
    {
        // The merge sets an operation of its own while it runs, which must neither reuse the
        // caller's number nor stay in place afterwards.
        const diag::CurrentOperationScope outer(777);
        engine_.Merge(true, "forced");
        EXPECT_EQ(diag::CurrentOperation(), 777u) << "the caller's operation comes back";
    }
    const quorl::test::EventLine end = LastMergeEnd();
    EXPECT_EQ(end.Field("outcome"), 1u);
    // A code of 0 would read as no error, so the merge reports ERROR_WRITE_FAULT in its place.
    EXPECT_EQ(end.Field("error"), uint64_t{ERROR_WRITE_FAULT});
    const uint64_t operation = end.Field("operation").value_or(0);
    EXPECT_NE(operation, 777u);
    EXPECT_NE(operation, 0u);
    const std::vector<quorl::test::EventLine> retire = events_.Named("filename_publish_retire_failed");
    ASSERT_EQ(retire.size(), 1u);
    // The event of the failed move keeps the raw code 0; the replacement appears in the merge's
    // end event. The shared operation number connects the two.
    EXPECT_EQ(retire[0].Field("error"), 0u);
    EXPECT_EQ(retire[0].Field("operation"), operation);
    // The old base stays in force with its stamp; the written file waits for the next attempt.
    EXPECT_EQ(engine_.base_built, kBaseBuilt);
    EXPECT_EQ(LiveNodes(engine_), before);
    EXPECT_TRUE(quorl::test::FileExists(SnapshotPath() + L".tmp"));
    EXPECT_TRUE(quorl::test::FileExists(SnapshotPath()));
}

// "snapshot_upgrade" has no code and is logged as 0, but the merge runs all the same: an unknown
// trigger does not stop a forced merge.
TEST_F(MergeTest, TheTriggerIsLoggedAsItsCode) {
    const struct {
        const char* trigger;
        uint64_t code;
    } cases[] = {
        {"forced", 1},          {"deleted_ratio", 2}, {"structural_threshold", 3},
        {"delta_threshold", 4}, {"quiet_changes", 5}, {"snapshot_upgrade", 0},
    };
    for (const auto& c : cases) {
        engine_.last_merge_tick = 0;
        ASSERT_TRUE(MergeChangedBase(true, c.trigger)) << c.trigger;
        EXPECT_EQ(LastMergeEnd().Field("trigger"), c.code) << c.trigger;
        // The stage metrics keep the trigger's text, so triggers that share the code 0 in the log
        // can still be told apart here.
        EXPECT_STREQ(engine_.stage_metrics.Stage(StageId::Merge).reason, c.trigger);
    }
}

// A deleted folder whose children are still live: the children have no path any more and are not
// written, so the merge succeeds and so does the next one.
TEST_F(MergeTest, LiveChildrenOfADeletedFolderAreDropped) {
    {
        // The child is added while its folder is still live; deleting the folder afterwards does
        // not delete the child, which leaves a live node below a deleted one.
        std::lock_guard exclusive(engine_.index_lock);
        AddLiveNode(engine_, Base::Old, L"kid.txt", false);
        DeleteNode(engine_, Base::Old);
    }
    engine_.Merge(true, "forced");
    EXPECT_EQ(LastMergeEnd().Field("outcome"), 0u);
    std::vector<std::wstring> paths;
    for (const LiveNode& node : LiveNodes(engine_)) paths.push_back(node.path);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\", L"C:\\docs", L"C:\\docs\\a.txt", L"C:\\docs\\b.txt",
                                                L"C:\\pics", L"C:\\pics\\p.jpg"}));
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(SnapshotPath(), mapped));
    // The file holds the same six nodes as the list above, so the dropped children were not
    // written either.
    EXPECT_EQ(mapped->node_count, 6);
    EXPECT_TRUE(MergeChangedBase(true, "forced"));
    EXPECT_EQ(LastMergeEnd().Field("outcome"), 0u);
}

TEST_F(MergeTest, TheTriggerIsReadFromTheIndexAndItsLogs) {
    const uint64_t now = access_.GetTickCount64();
    // A unique_lock instead of a lock_guard, because the lock has to be released for ApplyChanges,
    // which runs without it, and taken again for the last check.
    std::unique_lock exclusive(engine_.index_lock);
    engine_.OpenDeltaLogs();
    DeltaLog* log = engine_.DeltaLogFor(L'C');
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(engine_.DeltaLogBytes(), kDeltaLogHeaderBytes);
    // A newly published base with an empty log has nothing pending, so no trigger holds.
    EXPECT_EQ(engine_.MergeTriggerNow(now), nullptr);
    log->AppendRemove(Base::KeepTxt);
    EXPECT_EQ(engine_.DeltaLogBytes(), kDeltaLogHeaderBytes + 1) << "unwritten records count one byte";
    ASSERT_TRUE(log->Flush());
    // After the flush the real size replaces the one-byte placeholder: one remove record takes
    // five bytes.
    EXPECT_EQ(engine_.DeltaLogBytes(), kDeltaLogHeaderBytes + 5);

    engine_.structural_changes = 1;
    // Both ticks lie exactly ten minutes back, the first moment at which a single pending change
    // counts as quiet.
    engine_.last_change_tick = now - 600000;
    engine_.last_merge_tick = now - 600000;
    EXPECT_STREQ(engine_.MergeTriggerNow(now), "quiet_changes");
    exclusive.unlock();
    ApplyChanges(engine_);
    exclusive.lock();
    // A tenth of 10 nodes is 1, and 2 deleted nodes are more than that.
    EXPECT_STREQ(engine_.MergeTriggerNow(now), "deleted_ratio") << "2 of 10 nodes deleted";
}

// A merge within the second of the base it replaces, or after the clock went back, still gives the
// merged base a stamp of its own: the old base's log is started anew instead of being continued,
// so the next start does not replay its records onto the merged base's ids.
TEST(MergeStamp, TheMergedBaseNeverTakesTheStampOfTheOneItReplaces) {
    const struct {
        const char* what;
        uint64_t clock;  // Unix seconds when the merge runs
    } cases[] = {
        {"the same second as the base", kBaseBuilt},
        {"a clock gone back an hour", kBaseBuilt - 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IndexFolder folder;
        test::FakeVolumeAccess access;
        // The fake clock is set before anything is published, but PublishBase stamps its base
        // kBaseBuilt in both rows.
        access.SetUnixTime(c.clock);
        std::vector<LiveNode> merged;
        {
            // The inner scope ends this engine, and with it its hold on the log and the mapped
            // base, before a second engine loads the same folder.
            Engine engine(access);
            ASSERT_TRUE(PublishBase(engine));
            {
                std::lock_guard exclusive(engine.index_lock);
                engine.OpenDeltaLogs();
            }
            ApplyChanges(engine);
            // The deletes of ApplyChanges as a journal pass logs them.
            DeltaLog* log = engine.DeltaLogFor(L'C');
            ASSERT_NE(log, nullptr);
            log->AppendRemove(Base::KeepTxt);
            log->AppendRemove(Base::Old);
            // The two removes must be on disk: records only in memory could not be replayed by a
            // later start, and the check would prove nothing.
            ASSERT_TRUE(log->Flush());

            engine.Merge(true, "forced");
            // The stamp is one above the old base's when the clock is not past it: a clock at
            // kBaseBuilt and one an hour behind both give kBaseBuilt + 1.
            EXPECT_EQ(engine.base_built, kBaseBuilt + 1);
            log = engine.DeltaLogFor(L'C');
            ASSERT_NE(log, nullptr);
            EXPECT_EQ(log->BaseBuilt(), kBaseBuilt + 1);
            EXPECT_EQ(log->EndPosition(), kDeltaLogHeaderBytes) << "nothing of the old base is continued";
            merged = LiveNodes(engine);
        }
        Engine loaded(access);
        ASSERT_TRUE(loaded.LoadCache());
        EXPECT_EQ(loaded.base_built, kBaseBuilt + 1);
        // Old removes replayed on the merged base would hit whatever nodes now have those ids, and
        // the two lists would differ.
        EXPECT_EQ(LiveNodes(loaded), merged);
        EXPECT_EQ(loaded.NodeCount(), static_cast<int32_t>(merged.size()));
    }
}

// An index without nodes is neither a success nor a failure: the call leaves no event, no file, no
// merge tick and no retry wait, and gives the running flag back.
TEST(MergeEmpty, AnIndexWithoutNodesWritesNothing) {
    EventCapture events;
    ASSERT_TRUE(events.Started());
    IndexFolder folder;
    test::FakeVolumeAccess access;
    Engine engine(access);
    engine.Merge(true, "forced");
    EXPECT_TRUE(events.Named("index_merge_end").empty());
    EXPECT_EQ(engine.merge_failures, 0u);
    EXPECT_EQ(engine.merge_retry_at, 0u);
    EXPECT_EQ(engine.last_merge_tick, 0u);
    EXPECT_FALSE(engine.merge_running.load());
    EXPECT_TRUE(folder.Names().empty());
    const StageSlot& stage = engine.stage_metrics.Stage(StageId::Merge);
    EXPECT_EQ(stage.calls, 1u);
    // The stage still counts the call, but its reason is "empty" and not the trigger that was
    // passed in.
    EXPECT_STREQ(stage.reason, "empty");
    EXPECT_EQ(stage.changes, 0u);
    EXPECT_EQ(stage.errors, 0u);
}

// Machine scope: the merged base goes into the aggregate shard's free slot, and every volume's
// slice into its own shard, which is attached once published.
TEST(MergeMachineScope, PublishesTheAggregateAndTheVolumeShards) {
    IndexFolder folder(true);
    test::FakeVolumeAccess access;
    Engine engine(access);
    ASSERT_TRUE(PublishBase(engine));
    const ShardPaths aggregate = AggregateShardPaths();
    ShardManifest manifest;
    ASSERT_TRUE(ReadShardManifest(aggregate.manifest, manifest, nullptr));
    // The first publish goes into slot 0, which makes slot 1 the free one for the merge below.
    EXPECT_EQ(manifest.active_slot, 0);
    // Publishing the base alone attaches no volume shards; the merge does that.
    EXPECT_FALSE(engine.shards_attached);

    ApplyChanges(engine);
    const std::vector<LiveNode> before = LiveNodes(engine);
    engine.Merge(true, "forced");
    EXPECT_EQ(engine.base_built, access.UnixTimeNow());
    EXPECT_EQ(LiveNodes(engine), before);
    ASSERT_TRUE(ReadShardManifest(aggregate.manifest, manifest, nullptr));
    // Publishing into the free slot and then naming it in the manifest leaves the previous base's
    // file untouched until the switch.
    EXPECT_EQ(manifest.active_slot, 1);
    EXPECT_EQ(manifest.generation, 2u);
    EXPECT_EQ(manifest.active_built, access.UnixTimeNow());
    EXPECT_EQ(CurrentSnapshotPath(), aggregate.base_b);

    const ShardPaths volume = MakeShardPaths(VolumeShardRoot(), kKeyC);
    ShardManifest volume_manifest;
    ASSERT_TRUE(ReadShardManifest(volume.manifest, volume_manifest, nullptr));
    // The volume's shard carries the same stamp as the aggregate, which shows that both come from
    // the same merge.
    EXPECT_EQ(volume_manifest.active_built, access.UnixTimeNow());
    EXPECT_EQ(volume_manifest.source_id, kKeyC);
    EXPECT_TRUE(engine.shards_attached);
    ASSERT_EQ(engine.volume_shards.size(), 1u);
    // The range runs from first up to but not including end. With C: as the only volume it has to
    // cover every node.
    EXPECT_EQ(engine.volume_shards[0].end - engine.volume_shards[0].first, engine.NodeCount());

    // The next merge takes the other slot again.
    access.SetUnixTime(access.UnixTimeNow() + 1);
    engine.Merge(true, "forced");
    ASSERT_TRUE(ReadShardManifest(aggregate.manifest, manifest, nullptr));
    // The slots alternate 0, 1, 0, and the shards must be attached again to the newly published
    // files.
    EXPECT_EQ(manifest.active_slot, 0);
    EXPECT_EQ(manifest.active_built, access.UnixTimeNow());
    EXPECT_TRUE(engine.shards_attached);
    EXPECT_EQ(LiveNodes(engine), before);
}

}  // namespace
}  // namespace quorl::index
