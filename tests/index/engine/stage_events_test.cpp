// The stage totals with the runtime event log running and index diagnostics off: snapshots become
// "index_stage_totals" events of the recorded stages, once a minute unless forced, and nothing is
// written to the timing log or sampled. With neither on, nothing happens at all.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/stage_totals_writer.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_timing.h"
#include "index/host/stage_totals.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/timing_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

class StageEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(IndexDiagnosticsEnabled()) << "the program runs without QUORL_INDEX_DIAGNOSTICS";
    }

    test_merge::IndexFolder folder_;
    test::FakeVolumeAccess clocks_;
    StageTotals totals_;
};

TEST_F(StageEventsTest, TheRuntimeLogAloneGetsOneEventPerRecordedStage) {
    test_merge::EventCapture events;
    ASSERT_TRUE(events.Started());
    totals_.Stage(StageId::Journal) = {3, 40, 30, 7, 2, -1, L'C', "apply"};
    totals_.Stage(StageId::Merge) = {1, 900, 800, 6, 1, 29, 0, "forced"};
    // A stage that was ended with a start taken while timing was off still counts its call.
    EndStageTiming(totals_, StageId::Wait, StageClock{}, 1, 0, "event", 0);

    WriteStageTotals(totals_, false, clocks_);
    EXPECT_EQ(totals_.last_write_tick, clocks_.GetTickCount64());
    const std::vector<quorl::test::EventLine> lines = events.Named("index_stage_totals");
    ASSERT_EQ(lines.size(), 3u) << "the stages with calls, and no other";
    const std::vector<std::string> keys = {"stage", "calls", "wall_us", "cpu_us", "changes", "errors", "last_error"};
    const struct {
        uint64_t stage;
        std::vector<uint64_t> values;
    } expected[] = {
        {0, {0, 1, 0, 0, 1, 0, 0}},
        {2, {2, 3, 40, 30, 7, 2, 4294967295u}},
        {5, {5, 1, 900, 800, 6, 1, 29}},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].stage);
        EXPECT_EQ(lines[i].severity, 0u);
        EXPECT_EQ(lines[i].Keys(), keys);
        std::vector<uint64_t> values;
        for (const auto& [key, value] : lines[i].data) values.push_back(value);
        EXPECT_EQ(values, expected[i].values);
    }
    EXPECT_FALSE(quorl::test::FileExists(test::TimingLogPath(folder_.Path()))) << "no timing log line";
    EXPECT_EQ(totals_.memory.Point(MemoryPoint::TimingFlush).calls, 0u) << "no memory sample";

    // Within the minute nothing more, unless forced.
    clocks_.AdvanceTick(59999);
    WriteStageTotals(totals_, false, clocks_);
    EXPECT_EQ(events.Named("index_stage_totals").size(), 3u);
    WriteStageTotals(totals_, true, clocks_);
    EXPECT_EQ(events.Named("index_stage_totals").size(), 6u);
    EXPECT_EQ(totals_.last_write_tick, clocks_.GetTickCount64());
}

TEST_F(StageEventsTest, TheEngineSamplesNothingWithoutIndexDiagnostics) {
    test_merge::EventCapture events;
    ASSERT_TRUE(events.Started());
    Engine engine(clocks_);
    engine.SampleDiagnostics();
    EXPECT_EQ(engine.stage_metrics.memory.containers_tick, 0u);
}

TEST_F(StageEventsTest, NeitherSwitchOnWritesNothing) {
    ASSERT_FALSE(diag::RuntimeLogRunning());
    totals_.Stage(StageId::Journal).calls = 1;
    WriteStageTotals(totals_, true, clocks_);
    EXPECT_EQ(totals_.last_write_tick, 0u);
    EXPECT_FALSE(quorl::test::FileExists(test::TimingLogPath(folder_.Path())));
    EndStageTiming(totals_, StageId::Journal, BeginStageTiming(), 1, 5, "apply", L'C');
    EXPECT_EQ(totals_.Stage(StageId::Journal).calls, 1u);
    EXPECT_EQ(totals_.Stage(StageId::Journal).errors, 0u);
}

}  // namespace
}  // namespace quorl::index
