/*
 * Runs one ChangeFeed with two subscribers through three flushes on a fake clock and checks the
 * figures written into a MemoryTotals. The first flush is forced and copies what was recorded, the
 * second finds nothing to copy but still counts, and the third comes too soon and leaves the
 * figures alone. The steps depend on their order, because the same MemoryTotals is handed to all
 * three flushes and the clock only moves between them.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "index/engine/change_feed.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_totals.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// The switch is read once per process, so this program turns it on before anything asks.
TEST(ChangeFeedDiagnostics, AFlushReportsWhatTheFeedsHoldAndWhatItCopied) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", L"1"));
    ASSERT_TRUE(IndexDiagnosticsEnabled());
    test::FakeVolumeAccess clocks;
    quorl::test::TempDir folder;
    ChangeFeed feed(clocks);
    feed.SetDirectory(folder.Path());
    feed.Subscribe(L"S-1-5-21-1", true);
    feed.Subscribe(L"S-1-5-21-2", true);
    // Both subscribers receive the three changes, so the feeds hold 2 x 3 = 6 records, the number
    // expected below.
    for (int i = 0; i < 3; ++i) {
        ChangeRecord change;
        change.kind = ChangeKind::Created;
        change.path = L"c:\\d\\" + std::to_wstring(i);
        feed.RecordChange(change);
    }
    MemoryTotals figures;
    feed.Flush(true, &figures);
    EXPECT_EQ(figures.history_tick, clocks.GetTickCount64());
    EXPECT_EQ(figures.history_records, 6u);
    EXPECT_GE(figures.history_vector_capacity_bytes, 6u * 104);
    EXPECT_EQ(figures.flush_snapshot_records, 6u);
    for (const MemoryPoint point :
         {MemoryPoint::ChangeFlushBefore, MemoryPoint::ChangeFlushSnapshot, MemoryPoint::ChangeFlushAfter}) {
        EXPECT_EQ(figures.Point(point).calls, 1u) << MemoryPointName(point);
        EXPECT_GT(figures.Point(point).working_set_bytes, 0u) << MemoryPointName(point);
    }
    EXPECT_EQ(figures.Point(MemoryPoint::MergeBefore).calls, 0u);

    // Nothing dirty: nothing copied, the feeds still counted.
    clocks.AdvanceTick(60000);
    // The figures are not reset in between: the record counts are replaced (the snapshot goes from
    // 6 to 0), while the calls of a memory point add up from 1 to 2.
    feed.Flush(false, &figures);
    EXPECT_EQ(figures.history_tick, clocks.GetTickCount64());
    EXPECT_EQ(figures.history_records, 6u);
    EXPECT_EQ(figures.flush_snapshot_records, 0u);
    EXPECT_EQ(figures.Point(MemoryPoint::ChangeFlushAfter).calls, 2u);
    // A flush skipped within the minute reports nothing and samples nothing.
    const uint64_t reported = figures.history_tick;
    clocks.AdvanceTick(1000);
    feed.Flush(false, &figures);
    EXPECT_EQ(figures.history_tick, reported);
    EXPECT_EQ(figures.Point(MemoryPoint::ChangeFlushBefore).calls, 2u);
}

}  // namespace
}  // namespace quorl::index
