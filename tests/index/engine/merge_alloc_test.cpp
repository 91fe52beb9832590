// A merge that runs out of memory while it flattens or writes the tables fails like any failed
// merge, with the index as it was, instead of ending the service.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/host/index_diagnostics.h"
#include "tests/index/engine/failing_allocator.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// Only allocations of this size or more are counted: the tables of a flatten and a write, not the
// short texts and records around them.
constexpr size_t kLargeAllocation = 4096;

using namespace test_merge;

// The stage record keeps the last error only while stage times are taken, so this program turns
// index diagnostics on before anything asks.
const bool g_alloc_diagnostics_on = SetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", L"1") != 0;

TEST(MergeAlloc, EveryFailedLargeAllocationFailsTheMergeAndKeepsTheIndex) {
    ASSERT_TRUE(g_alloc_diagnostics_on);
    ASSERT_TRUE(IndexDiagnosticsEnabled());
    IndexFolder folder;
    test::FakeVolumeAccess access;
    Engine engine(access);
    ASSERT_TRUE(PublishBase(engine));
    ApplyChanges(engine);
    {
        // Enough nodes that every table of the flatten and the write is a large allocation.
        std::lock_guard exclusive(engine.index_lock);
        for (int i = 0; i < 3000; ++i) AddLiveNode(engine, Base::Docs, L"f" + std::to_wstring(i), false);
    }
    const std::vector<LiveNode> before = LiveNodes(engine);
    const int32_t count = engine.NodeCount();
    const StageSlot& stage = engine.stage_metrics.Stage(StageId::Merge);

    uint32_t failures = 0;
    for (int64_t at = 0;; ++at) {
        SCOPED_TRACE(at);
        quorl::test::FailAllocationAt(at, {.min_size = kLargeAllocation});
        engine.Merge(true, "forced");
        quorl::test::StopFailingAllocations();
        if (!quorl::test::AllocationFailed()) {
            EXPECT_EQ(engine.merge_failures, 0u);
            EXPECT_EQ(engine.base_built, access.UnixTimeNow());
            EXPECT_TRUE(engine.stage_metrics.maintenance.merge.last_committed);
            break;
        }
        ++failures;
        EXPECT_EQ(engine.merge_failures, failures);
        EXPECT_EQ(stage.errors, failures);
        EXPECT_EQ(stage.last_error, static_cast<int32_t>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_FALSE(engine.stage_metrics.maintenance.merge.last_committed);
        EXPECT_FALSE(engine.merge_running.load());
        EXPECT_EQ(engine.base_built, kBaseBuilt);
        EXPECT_EQ(engine.NodeCount(), count);
        EXPECT_EQ(engine.structural_changes, 3006u);
        EXPECT_FALSE(quorl::test::FileExists(SnapshotPath() + L".tmp")) << "no half-written file stays";
        ASSERT_EQ(LiveNodes(engine), before);
        // Past the retry wait for the next attempt.
        access.AdvanceTick(600000);
    }
    EXPECT_GT(failures, 8u) << "the flatten and the write each allocate several tables";
    EXPECT_EQ(LiveNodes(engine), before);
}

}  // namespace
}  // namespace quorl::index
