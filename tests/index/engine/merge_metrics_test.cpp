// The figures a merge keeps and the memory samples it takes while index diagnostics are on.

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/process_memory.h"
#include "index/engine/snapshot_format.h"
#include "index/host/index_diagnostics.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"

namespace quorl::index {
namespace {

using namespace test_merge;

// The switch is read once per process, so this program turns it on before anything asks.
const bool g_metrics_diagnostics_on = SetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", L"1") != 0;

const MemorySample& Point(const Engine& engine, MemoryPoint point) {
    return engine.stage_metrics.memory.Point(point);
}

// Gives each test an engine with the base published and diagnostics on. If an assertion in SetUp
// fails, the test body does not run.
class MergeMetricsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_metrics_diagnostics_on);
        ASSERT_TRUE(IndexDiagnosticsEnabled());
        ASSERT_TRUE(PublishBase(engine_));
    }

    // The order matters: PublishBase needs the redirected folder, and engine_ is built from
    // access_. Destruction runs in reverse, so the engine goes first and the folder last.
    IndexFolder folder_;
    test::FakeVolumeAccess access_;
    Engine engine_{access_};
};

// Gives every figure a known starting value, merges once and compares. The expected values are
// read beforehand, because the merge replaces the base and empties the overlay.
TEST_F(MergeMetricsTest, AMergeRecordsWhatItStartedFrom) {
    {
        // The block releases index_lock before ApplyChanges takes it.
        std::lock_guard exclusive(engine_.index_lock);
        engine_.OpenDeltaLogs();
    }
    ApplyChanges(engine_);
    // A value set by hand, so that the merge must report this field and not work out its own
    // figure.
    engine_.name_waste = 3;
    DeltaLog* log = engine_.DeltaLogFor(L'C');
    ASSERT_NE(log, nullptr);
    log->AppendRemove(Base::KeepTxt);
    // Only the first of the two removals is flushed, so the size expected below covers the header
    // and one record.
    ASSERT_TRUE(log->Flush());
    log->AppendRemove(Base::Old);  // pending bytes are not part of a log's size
    // The fake clock moves only when told to, so whatever the merge stamps with the current tick
    // equals start.
    const uint64_t start = access_.GetTickCount64();
    engine_.last_merge_tick = start - 700000;
    const uint64_t base_pool = engine_.base.header->name_units;
    const uint64_t pool = engine_.overlay.names.size();
    const uint64_t log_bytes = log->EndPosition();

    engine_.Merge(true, "structural_threshold");
    const MergeTotals& m = engine_.stage_metrics.maintenance.merge;
    EXPECT_EQ(m.attempts, 1u);
    EXPECT_EQ(m.structural_triggers, 1u);
    // The counters are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(m.deleted_triggers + m.delta_triggers + m.quiet_triggers + m.forced_triggers, 0u);
    EXPECT_EQ(m.tick, start);
    EXPECT_EQ(m.since_previous_ms, 700000u);
    // Deleted nodes are included: 8 from the base and 2 added make 10, of which 2 are deleted.
    EXPECT_EQ(m.nodes, uint64_t{Base::Count} + 2);
    EXPECT_EQ(m.deleted, 2u);
    EXPECT_EQ(m.base_pool_chars, base_pool);
    EXPECT_EQ(m.pool_chars, pool);
    EXPECT_EQ(m.pool_waste_chars, 3u);
    EXPECT_EQ(m.struct_changes, 6u);
    EXPECT_EQ(m.delta_bytes, log_bytes);
    // Shows that the flushed record is in the log; with a bare header the comparison above would
    // prove little.
    EXPECT_GT(log_bytes, kDeltaLogHeaderBytes);
    EXPECT_TRUE(m.last_committed);
    EXPECT_GT(m.last_wall_us, 0u);

    for (const MemoryPoint point : {MemoryPoint::MergeBefore, MemoryPoint::MergeFlattened}) {
        const MemorySample& sample = Point(engine_, point);
        SCOPED_TRACE(MemoryPointName(point));
        EXPECT_EQ(sample.calls, 1u);
        EXPECT_EQ(sample.failures, 0u);
        EXPECT_NE(sample.tick, 0u);
        EXPECT_GT(sample.working_set_bytes, 0u);
        // After a single sample the maximum can only be that sample.
        EXPECT_EQ(sample.max_working_set_bytes, sample.working_set_bytes);
        EXPECT_EQ(sample.max_private_commit_bytes, sample.private_commit_bytes);
    }
    // A merge must not touch the points that belong to a change flush.
    EXPECT_EQ(Point(engine_, MemoryPoint::ChangeFlushBefore).calls, 0u);
    // At its end the merge refreshes the retained figures and writes the first snapshot.
    EXPECT_EQ(engine_.stage_metrics.memory.containers_tick, start);
    EXPECT_EQ(engine_.stage_metrics.memory.overlay_nodes, 0u) << "the merged base replaced the overlay";
    EXPECT_EQ(Point(engine_, MemoryPoint::TimingFlush).calls, 1u);
    EXPECT_EQ(engine_.stage_metrics.last_write_tick, start);
}

// Four names have a counter of their own. "forced", "snapshot_upgrade" and a null trigger all
// count as forced, so the 7 attempts split into 4 times 1 and 3.
TEST_F(MergeMetricsTest, TriggersAreCountedByName) {
    const char* const triggers[] = {"deleted_ratio", "structural_threshold", "delta_threshold", "quiet_changes",
                                    "forced",        "snapshot_upgrade",     nullptr};
    for (const char* trigger : triggers) engine_.Merge(true, trigger);
    const MergeTotals& m = engine_.stage_metrics.maintenance.merge;
    EXPECT_EQ(m.attempts, 7u);
    EXPECT_EQ(m.deleted_triggers, 1u);
    EXPECT_EQ(m.structural_triggers, 1u);
    EXPECT_EQ(m.delta_triggers, 1u);
    EXPECT_EQ(m.quiet_triggers, 1u);
    EXPECT_EQ(m.forced_triggers, 3u);
    EXPECT_EQ(m.since_previous_ms, 0u) << "the clock stood still since the last merge";
    EXPECT_EQ(Point(engine_, MemoryPoint::MergeBefore).calls, 7u);
}

// Has the signature of MoveFileExW and fails like it, with the reason left in the last error,
// where the merge picks it up.
BOOL WINAPI RefuseMove(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The first merge commits, so the second one has to turn last_committed back to false and not just
// leave it unset.
TEST_F(MergeMetricsTest, AFailedMergeIsNotCommitted) {
    engine_.Merge(true, "forced");
    ASSERT_TRUE(engine_.stage_metrics.maintenance.merge.last_committed);
    engine_.move_file = &RefuseMove;
    access_.AdvanceTick(1000);
    engine_.Merge(true, "forced");
    EXPECT_EQ(engine_.stage_metrics.maintenance.merge.attempts, 2u);
    EXPECT_FALSE(engine_.stage_metrics.maintenance.merge.last_committed);
    // The failed merge still counts as an attempt and measures its distance from the first one,
    // 1000 ms of fake time earlier.
    EXPECT_EQ(engine_.stage_metrics.maintenance.merge.since_previous_ms, 1000u);
    const StageSlot& stage = engine_.stage_metrics.Stage(StageId::Merge);
    EXPECT_EQ(stage.calls, 2u);
    EXPECT_EQ(stage.errors, 1u);
    // The code set by RefuseMove has to reach the stage record unchanged by any call made after
    // the failed move.
    EXPECT_EQ(stage.last_error, static_cast<int32_t>(ERROR_ACCESS_DENIED));
}

// Without nodes the merge stops after its first memory sample, before it counts an attempt or
// flattens anything.
TEST(MergeMetricsEmpty, AnIndexWithoutNodesCountsNoAttempt) {
    // This test does not use the fixture, so it checks the switch itself; the sample count below
    // depends on it.
    ASSERT_TRUE(IndexDiagnosticsEnabled());
    IndexFolder folder;
    test::FakeVolumeAccess access;
    Engine engine(access);
    engine.Merge(true, "forced");
    EXPECT_EQ(engine.stage_metrics.maintenance.merge.attempts, 0u);
    EXPECT_EQ(Point(engine, MemoryPoint::MergeBefore).calls, 1u);
    EXPECT_EQ(Point(engine, MemoryPoint::MergeFlattened).calls, 0u);
}

TEST(ProcessMemory, EverySampleOfAPointCounts) {
    ASSERT_TRUE(IndexDiagnosticsEnabled());
    const struct {
        MemoryPoint point;
        const char* name;
    } points[] = {
        {MemoryPoint::ChangeFlushBefore, "change_flush_before"},
        {MemoryPoint::ChangeFlushSnapshot, "change_flush_snapshot"},
        {MemoryPoint::ChangeFlushAfter, "change_flush_after"},
        {MemoryPoint::MergeBefore, "merge_before"},
        {MemoryPoint::MergeFlattened, "merge_flattened"},
        {MemoryPoint::TimingFlush, "timing_flush"},
    };
    for (const auto& p : points) {
        EXPECT_STREQ(MemoryPointName(p.point), p.name);
        // Fresh totals for each point, so counts from an earlier round cannot hide a sample stored
        // in the wrong place.
        MemoryTotals samples;
        SampleProcessMemory(samples, p.point);
        SampleProcessMemory(samples, p.point);
        const MemorySample& sample = samples.Point(p.point);
        EXPECT_EQ(sample.calls, 2u) << p.name;
        EXPECT_EQ(sample.failures, 0u) << p.name;
        // Not an equality as after a single sample: the working set may have shrunk between the
        // two, and the maximum then keeps the first.
        EXPECT_GE(sample.max_working_set_bytes, sample.working_set_bytes) << p.name;
        EXPECT_GT(sample.working_set_bytes, 0u) << p.name;
        for (size_t other = 0; other < kMemoryPointCount; ++other) {
            // The other points must stay at 0, which shows that a sample is stored under its own
            // point alone.
            if (other != static_cast<size_t>(p.point)) {
                EXPECT_EQ(samples.points[other].calls, 0u) << p.name;
            }
        }
    }
}

}  // namespace
}  // namespace quorl::index
