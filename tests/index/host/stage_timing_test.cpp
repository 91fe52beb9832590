/*
 * Checks when a stage measurement is counted and what names stages and memory points are reported
 * under. BeginStageTiming returns a clock, and EndStageTiming books it into the slot of its stage
 * in StageTotals. The first case ends measurements with the runtime log off and then on, including
 * one whose clock was taken before the log started.
 */
#include "index/host/stage_timing.h"

#include <gtest/gtest.h>

#include "core/runtime_log.h"
#include "index/host/index_diagnostics.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

TEST(StageTiming, CountsOnlyWhileTheLogRunsOrDiagnosticsAreOn) {
    // With diagnostics on, the idle half of the case would count too, so the run stops here in
    // that environment.
    ASSERT_FALSE(IndexDiagnosticsEnabled()) << "the test runs without QUORL_INDEX_DIAGNOSTICS";
    StageTotals totals;
    const StageClock idle = BeginStageTiming();
    EXPECT_EQ(idle.wall_us, 0u);
    EXPECT_EQ(idle.cpu_us, 0u);
    EndStageTiming(totals, StageId::Journal, idle, 5, 0, "journal_pass", L'C');
    // The end with timing off left the slot untouched, so its 5 changes are missing from the sum
    // below.
    EXPECT_EQ(totals.Stage(StageId::Journal).calls, 0u);
    EXPECT_EQ(totals.Stage(StageId::Journal).reason, nullptr);

    test::TempDir dir;
    ASSERT_TRUE(diag::StartRuntimeLog(dir.Path(), "stagetest"));
    const StageClock start = BeginStageTiming();
    EXPECT_NE(start.wall_us, 0u);
    EndStageTiming(totals, StageId::Journal, start, 5, 0, "journal_pass", L'C');
    EndStageTiming(totals, StageId::Journal, start, 2, 1181, "journal_gap", L'D');
    EndStageTiming(totals, StageId::Journal, start, 0, 0, "no_changes", 0);
    // A start taken while timing was off counts the call but no time: measured from zero, the
    // stage would be charged with the machine's uptime.
    const StageSlot before_idle = totals.Stage(StageId::Journal);
    EndStageTiming(totals, StageId::Journal, idle, 1, -1, "apply", L'E');
    // Stopped before dir goes out of scope, as the log was started on that folder.
    diag::RuntimeLog::Instance().Stop();

    const StageSlot& journal = totals.Stage(StageId::Journal);
    EXPECT_EQ(journal.calls, 4u);
    // 5 + 2 + 0 + 1 from the four ends made while the log ran.
    EXPECT_EQ(journal.changes, 8u);
    // The ends with 1181 and -1. A negative code counts as an error as well.
    EXPECT_EQ(journal.errors, 2u) << "only the ends with an error count";
    EXPECT_EQ(journal.last_error, -1);
    EXPECT_STREQ(journal.reason, "apply");
    EXPECT_EQ(journal.tag, L'E');
    EXPECT_EQ(journal.wall_us, before_idle.wall_us);
    EXPECT_EQ(journal.cpu_us, before_idle.cpu_us);
    for (size_t i = 0; i < kStageCount; ++i) {
        if (i != static_cast<size_t>(StageId::Journal)) {
            EXPECT_EQ(totals.stages[i].calls, 0u) << i;
        }
    }
}

TEST(StageTiming, StagesAndMemoryPointsHaveTheirReportedNames) {
    const char* const stages[kStageCount] = {"wait",        "topology", "journal",  "notify",           "delta_flush",
                                             "merge",       "rebuild",  "recovery", "name_pool_compact"};
    for (size_t i = 0; i < kStageCount; ++i) EXPECT_STREQ(StageName(static_cast<StageId>(i)), stages[i]) << i;
    // One past the last stage must give an empty string and not a null pointer.
    EXPECT_STREQ(StageName(static_cast<StageId>(kStageCount)), "");
    const char* const points[kMemoryPointCount] = {"change_flush_before", "change_flush_snapshot",
                                                   "change_flush_after",  "merge_before",
                                                   "merge_flattened",     "timing_flush"};
    for (size_t i = 0; i < kMemoryPointCount; ++i) {
        EXPECT_STREQ(MemoryPointName(static_cast<MemoryPoint>(i)), points[i]) << i;
    }
}

}  // namespace
}  // namespace quorl::index
