// A folder-totals build that runs out of memory at any of its allocations fails like a broken
// index: no totals, the pause before the next build, and the service answering unknown meanwhile.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "tests/index/engine/failing_allocator.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/query_fixture.h"

namespace quorl::index {
namespace {

// The volume has 41 nodes: the root, twenty folders f0 to f19 and one file of size 3 in each. That
// makes 21 folders to total, counting C: itself, and 3 as the total of each f folder.
class FolderTotalsAllocTest : public testing::Test {
protected:
    void SetUp() override {
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        for (int folder = 0; folder < 20; ++folder) {
            const int32_t f = base_.Add(engine_, c, L"f" + std::to_wstring(folder), true);
            base_.Add(engine_, f, L"x.bin", false, 3);
        }
        base_.Install(engine_, false, false);
        Engine::VolState volume;
        volume.root_id = c;
        volume.journal_id = 1;
        volume.caught_up = true;
        engine_.volumes.push_back(volume);
        engine_.ready = true;
    }

    test::FakeVolumeAccess access_;
    test::QueryBase base_;
    Engine engine_{access_};
};

TEST_F(FolderTotalsAllocTest, EveryFailedAllocationFailsTheBuild) {
    int64_t failures = 0;
    // There is no upper bound: each round fails one allocation later than the last, and the loop
    // ends at the first round in which the build finished before reaching the chosen allocation.
    for (int64_t at = 0;; ++at) {
        FolderTotals out;
        quorl::test::FailAllocationAt(at);
        const bool built = engine_.BuildFolderTotals(out, engine_.NodeCount());
        // Failing stops before the checks, so that an allocation made by gtest or SCOPED_TRACE
        // cannot be the one that fails. AllocationFailed still tells afterwards whether the build
        // was hit.
        quorl::test::StopFailingAllocations();
        if (!quorl::test::AllocationFailed()) {
            EXPECT_TRUE(built);
            EXPECT_EQ(out.totals.size(), 21u);
            break;
        }
        SCOPED_TRACE(at);
        ++failures;
        EXPECT_FALSE(built);
        EXPECT_FALSE(out.valid);
        EXPECT_TRUE(out.totals.empty());
    }
    // Without this the test would pass even if no allocation ever failed, since round 0 would then
    // leave the loop at once.
    EXPECT_GT(failures, 3);
}

TEST_F(FolderTotalsAllocTest, ServiceTakesItsFailurePath) {
    // The first allocation of a computation is the build's.
    quorl::test::FailAllocationAt(0);
    EXPECT_FALSE(engine_.ComputeFolderTotals());
    quorl::test::StopFailingAllocations();
    ASSERT_TRUE(quorl::test::AllocationFailed());
    EXPECT_FALSE(engine_.folder_totals.valid);
    EXPECT_EQ(engine_.folder_totals.retry_after, access_.GetTickCount64() + kFolderTotalsRetryMs);
    EXPECT_FALSE(engine_.totals_batch);
    EXPECT_FALSE(engine_.GetFolderTotals({L"C:\\f1"}).at(0).known);
    // The clock now stands exactly at retry_after, which is already late enough for the next
    // request to build.
    access_.AdvanceTick(kFolderTotalsRetryMs);
    const FolderTotal after = engine_.GetFolderTotals({L"C:\\f1"}).at(0);
    EXPECT_TRUE(after.known);
    EXPECT_EQ(after.total, 3u);
}

}  // namespace
}  // namespace quorl::index
