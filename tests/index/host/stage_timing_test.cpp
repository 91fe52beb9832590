#include "index/host/stage_timing.h"

#include <gtest/gtest.h>

#include "core/runtime_log.h"
#include "index/host/index_diagnostics.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

TEST(StageTiming, CountsOnlyWhileTheLogRunsOrDiagnosticsAreOn) {
    ASSERT_FALSE(IndexDiagnosticsEnabled()) << "the test runs without QUORL_INDEX_DIAGNOSTICS";
    StageMetrics metrics;
    const StageStart idle = BeginStageTiming();
    EXPECT_EQ(idle.wall_us, 0u);
    EXPECT_EQ(idle.cpu_us, 0u);
    EndStageTiming(metrics, StageSlot::Journal, idle, 5, 0, "journal_pass", L'C');
    EXPECT_EQ(metrics.slots[2].calls, 0u);

    test::TempDir dir;
    ASSERT_TRUE(diag::StartRuntimeLog(dir.Path(), "stagetest"));
    const StageStart start = BeginStageTiming();
    EXPECT_NE(start.wall_us, 0u);
    EndStageTiming(metrics, StageSlot::Journal, start, 5, 0, "journal_pass", L'C');
    EndStageTiming(metrics, StageSlot::Journal, start, 2, 1181, "journal_gap", L'D');
    diag::RuntimeLog::Instance().Stop();

    const StageTotals& journal = metrics.slots[2];
    EXPECT_EQ(journal.calls, 2u);
    EXPECT_EQ(journal.changes, 7u);
    EXPECT_EQ(journal.errors, 1u);
    EXPECT_EQ(journal.last_error, 1181u);
    EXPECT_EQ(journal.label, "journal_gap");
    EXPECT_EQ(journal.tag, L'D');
    EXPECT_EQ(metrics.slots[0].calls, 0u);
    EXPECT_STREQ(StageSlotName(StageSlot::NamePoolCompact), "name_pool_compact");
    EXPECT_STREQ(StageSlotName(StageSlot::DeltaFlush), "delta_flush");
}

}  // namespace
}  // namespace quorl::index
