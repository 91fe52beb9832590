// Rebuilds that run out of memory at any of their large allocations return to the worker instead
// of ending it: a rebuild that has not made its result live yet keeps the previous index and
// fails with ERROR_NOT_ENOUGH_MEMORY, one that has goes on with the new index.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/shard_store.h"
#include "tests/index/engine/failing_allocator.h"
#include "tests/index/engine/rebuild_fixture.h"

namespace quorl::index {
namespace {

// Only allocations of this size or more are counted: the tables and buffers of a rebuild, not the
// short texts and records around them.
constexpr size_t kLargeAllocation = 4096;

using namespace test_rebuild;
using test_merge::LiveNode;
using test_merge::LiveNodes;

constexpr wchar_t kScanIncompleteText[] = L"索引扫描未完成，保留上次结果，请稍后重试";

VolumeSpec ChangedY() { return {L'Y', false, {{L"music", -1, true}, {L"new.mp3", 0}}}; }

// Fails the large allocation `at` (counted from 0) of `action`; false when the action made fewer.
template <typename Action>
bool FailAllocation(int64_t at, Action action) {
    quorl::test::FailAllocationAt(at, {.min_size = kLargeAllocation});
    action();
    quorl::test::StopFailingAllocations();
    return quorl::test::AllocationFailed();
}

// A published index of X and Y; Y has changed since, so a rebuild that went through shows it.
void BuildIndex(RebuildMachine& m) {
    m.Plug(VolumeX());
    m.Plug(VolumeY());
    m.engine.FullRebuild("cold_start");
    ASSERT_EQ(m.engine.NodeCount(), 9);
    m.Plug(ChangedY());
    m.access.AdvanceSeconds(10);
}

const std::vector<std::wstring>& RebuiltPaths() {
    static const std::vector<std::wstring> paths{L"X:\\",        L"X:\\$MFT",          L"X:\\a.txt",
                                                 L"X:\\docs",    L"X:\\docs\\b.txt",   L"Y:\\",
                                                 L"Y:\\$MFT",    L"Y:\\music",         L"Y:\\music\\new.mp3"};
    return paths;
}

TEST(RebuildAlloc, AFullRebuildOutOfMemoryKeepsThePreviousIndexOrGoesOnWithTheNewOne) {
    const struct {
        const char* name;
        bool write_blocked;  // the result can only be kept in memory
    } cases[] = {{"published", false}, {"kept in memory", true}};
    for (const auto& c : cases) {
        uint32_t kept = 0;
        uint32_t live = 0;
        for (int64_t at = 0;; ++at) {
            SCOPED_TRACE(std::string(c.name) + ", large allocation " + std::to_string(at));
            RebuildMachine m;
            BuildIndex(m);
            if (c.write_blocked) {
                ASSERT_TRUE(CreateDirectoryW((CurrentSnapshotPath() + L".tmp").c_str(), nullptr));
            }
            const std::vector<LiveNode> before = LiveNodes(m.engine);
            const uint64_t built = m.engine.base_built;
            const StageSlot& stage = m.engine.stage_metrics.Stage(StageId::Rebuild);
            const uint64_t errors = stage.errors;

            if (!FailAllocation(at, [&] { m.engine.FullRebuild("requested_or_watch_gap"); })) break;

            EXPECT_FALSE(m.engine.rebuilding.load());
            EXPECT_TRUE(m.engine.ready.load());
            EXPECT_TRUE(m.engine.build_volumes.empty());
            EXPECT_EQ(m.engine.build_tables.nodes.capacity(), 0u);
            if (m.engine.base_built == built) {
                ++kept;
                EXPECT_EQ(LiveNodes(m.engine), before);
                EXPECT_EQ(m.engine.indexed_count.load(), 9u);
                EXPECT_TRUE(m.engine.rebuild_pending.load());
                EXPECT_EQ(m.engine.GetStatusText(), kScanIncompleteText);
                EXPECT_EQ(stage.errors, errors + 1);
                EXPECT_EQ(stage.last_error, int32_t{ERROR_NOT_ENOUGH_MEMORY});
            } else {
                ++live;
                EXPECT_EQ(LivePaths(m.engine), RebuiltPaths());
                EXPECT_EQ(m.engine.indexed_count.load(), 9u);
                EXPECT_FALSE(m.engine.rebuild_pending.load());
            }
        }
        SCOPED_TRACE(c.name);
        EXPECT_GT(kept, 0u);
    }
}

TEST(RebuildAlloc, AVolumeRebuildOutOfMemoryLeavesTheLiveIndexOrPublishes) {
    uint32_t kept = 0;
    for (int64_t at = 0;; ++at) {
        SCOPED_TRACE("large allocation " + std::to_string(at));
        RebuildMachine m;
        BuildIndex(m);
        const std::vector<LiveNode> before = LiveNodes(m.engine);
        const uint64_t built = m.engine.base_built;
        const VolumeInfo y = m.Info(L'Y');
        bool rebuilt = false;
        DWORD error = 0;

        if (!FailAllocation(at, [&] {
                rebuilt = m.engine.RebuildVolume(y);
                error = GetLastError();
            })) {
            break;
        }

        EXPECT_FALSE(m.engine.rebuilding.load());
        EXPECT_TRUE(m.engine.build_volumes.empty());
        EXPECT_EQ(m.engine.build_tables.nodes.capacity(), 0u);
        if (rebuilt) {
            EXPECT_EQ(LivePaths(m.engine), RebuiltPaths());
            EXPECT_GT(m.engine.base_built, built);
        } else {
            ++kept;
            EXPECT_EQ(error, uint32_t{ERROR_NOT_ENOUGH_MEMORY});
            EXPECT_EQ(LiveNodes(m.engine), before);
            EXPECT_EQ(m.engine.indexed_count.load(), 9u);
            EXPECT_EQ(m.engine.base_built, built);
        }
    }
    EXPECT_GT(kept, 0u);
}

}  // namespace
}  // namespace quorl::index
