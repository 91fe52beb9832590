// A folder-totals build that runs out of memory at any of its allocations fails like a broken
// index: no totals, the pause before the next build, and the service answering unknown meanwhile.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/query_fixture.h"

namespace {

thread_local int64_t t_fail_countdown = -1;  // the allocation that fails: 0 the next one; -1 none
thread_local bool t_failed = false;

}  // namespace

// The replacement pair allocates with malloc and frees with free; GCC, seeing only the inlined
// free, would take it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (t_fail_countdown == 0) {
        t_fail_countdown = -1;
        t_failed = true;
        throw std::bad_alloc();
    }
    if (t_fail_countdown > 0) --t_fail_countdown;
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace quorl::index {
namespace {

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
    for (int64_t at = 0;; ++at) {
        FolderTotals out;
        t_failed = false;
        t_fail_countdown = at;
        const bool built = engine_.BuildFolderTotals(out, engine_.NodeCount());
        t_fail_countdown = -1;
        if (!t_failed) {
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
    EXPECT_GT(failures, 3);
}

TEST_F(FolderTotalsAllocTest, ServiceTakesItsFailurePath) {
    // The first allocation of a computation is the build's.
    t_failed = false;
    t_fail_countdown = 0;
    EXPECT_FALSE(engine_.ComputeFolderTotals());
    t_fail_countdown = -1;
    ASSERT_TRUE(t_failed);
    EXPECT_FALSE(engine_.folder_totals.valid);
    EXPECT_EQ(engine_.folder_totals.retry_after, access_.GetTickCount64() + kFolderTotalsRetryMs);
    EXPECT_FALSE(engine_.totals_batch);
    EXPECT_FALSE(engine_.GetFolderTotals({L"C:\\f1"}).at(0).known);
    access_.AdvanceTick(kFolderTotalsRetryMs);
    const FolderTotal after = engine_.GetFolderTotals({L"C:\\f1"}).at(0);
    EXPECT_TRUE(after.known);
    EXPECT_EQ(after.total, 3u);
}

}  // namespace
}  // namespace quorl::index
