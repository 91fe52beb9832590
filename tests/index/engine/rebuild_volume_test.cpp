// Rebuilding one volume of a published index: the volume's nodes replaced by a fresh scan while
// the other volumes keep theirs, and every failure leaving the live index as it was.

#include <windows.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/shard_manifest.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"
#include "tests/index/engine/rebuild_fixture.h"

namespace quorl::index {
namespace {

using namespace test_rebuild;
using test_merge::LiveNode;
using test_merge::LiveNodes;

// What Y holds when it is rebuilt: song.mp3 gone, two names new.
VolumeSpec ChangedY() {
    return {L'Y', false, {{L"music", -1, true}, {L"new.mp3", 0}, {L"video", -1, true}}};
}

// A published index of X and Y, with the clock moved on since.
void BuildIndex(RebuildMachine& m) {
    m.Plug(VolumeX());
    m.Plug(VolumeY());
    m.engine.FullRebuild("cold_start");
    ASSERT_EQ(m.engine.NodeCount(), 9);
    m.access.AdvanceSeconds(10);
}

// X comes first in the index, so every node of Y, which it keeps, takes a new id.
TEST(RebuildVolume, ReplacesOneVolumeAndKeepsTheOthers) {
    RebuildMachine m;
    BuildIndex(m);
    const uint64_t built = m.engine.base_built;
    m.Plug({L'X', false, {{L"docs", -1, true}, {L"new.txt", 0}, {L"video", -1, true}}});
    // Y is no longer wanted: its top node is hidden from results, and stays hidden.
    {
        std::lock_guard exclusive(m.engine.index_lock);
        m.engine.UpdateExcludedRoots({m.Info(L'X')}, false);
    }
    ASSERT_TRUE(FindPaths(m.engine, L"song").empty());
    std::wstring status_during_scan;
    m.OnNextRead(L'X', [&] { status_during_scan = m.engine.GetStatusText(); });

    ASSERT_TRUE(m.engine.RebuildVolume(m.Info(L'X')));

    EXPECT_EQ(status_during_scan, L"正在重建 X:\\ 的索引…");
    EXPECT_EQ(m.engine.GetStatusText(), L"X:\\ 的索引已重建完成");
    EXPECT_EQ(LivePaths(m.engine),
              (std::vector<std::wstring>{L"X:\\", L"X:\\$MFT", L"X:\\docs", L"X:\\docs\\new.txt", L"X:\\video",
                                         L"Y:\\", L"Y:\\$MFT", L"Y:\\music", L"Y:\\music\\song.mp3"}));
    EXPECT_EQ(m.engine.indexed_count.load(), 9u);
    EXPECT_EQ(m.engine.base_built, m.access.UnixTimeNow());
    EXPECT_GT(m.engine.base_built, built);
    ASSERT_NE(m.engine.base.header, nullptr);
    EXPECT_EQ(m.engine.base.header->built, m.engine.base_built);
    EXPECT_FALSE(m.engine.rebuilding.load());
    EXPECT_TRUE(m.engine.ready.load());
    EXPECT_EQ(m.engine.build_tables.nodes.capacity(), 0u);
    EXPECT_TRUE(m.engine.build_volumes.empty());

    // The kept volume's file references still find its nodes under their new ids.
    const Engine::VolState* x = FindVolume(m.engine, L'X');
    const Engine::VolState* y = FindVolume(m.engine, L'Y');
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(m.engine.NodePath(m.engine.FindNodeByFrn(*y, (uint64_t{1} << 48) | 2)), L"Y:\\music\\song.mp3");
    EXPECT_EQ(m.engine.NodePath(m.engine.FindNodeByFrn(*x, (uint64_t{1} << 48) | 2)), L"X:\\docs\\new.txt");
    EXPECT_EQ(y->journal_id, JournalIdOf(L'Y'));
    EXPECT_EQ(y->node_count, 4u);
    EXPECT_EQ(x->node_count, 5u);
    EXPECT_EQ(m.engine.excluded_root_ids, std::vector<int32_t>{y->root_id});
    EXPECT_TRUE(FindPaths(m.engine, L"song").empty());
    EXPECT_EQ(FindPaths(m.engine, L"new.txt"), std::vector<std::wstring>{L"X:\\docs\\new.txt"});

    // Published with the volume shards, and the logs start for the new base.
    ShardManifest manifest;
    ASSERT_TRUE(ReadShardManifest(AggregateShardPaths().manifest, manifest, nullptr));
    EXPECT_EQ(manifest.active_built, m.engine.base_built);
    EXPECT_TRUE(m.engine.shards_attached);
    EXPECT_EQ(m.engine.volume_shards.size(), 2u);
    EXPECT_NE(m.engine.DeltaLogFor(L'X'), nullptr);
    EXPECT_EQ(m.Events("index_rebuild_end").size(), 1u) << "only the full rebuild reports its end";
}

// The new base never takes the stamp of the one it replaces, whose delta logs would then be taken
// for its own.
TEST(RebuildVolume, TheStampAlwaysMovesOn) {
    const struct {
        const char* name;
        int64_t clock_step;  // seconds from the previous base's stamp
        uint64_t stamp_step;
    } cases[] = {
        {"the clock moved on", 10, 10},
        {"within the second of the previous base", 0, 1},
        {"the clock went back", -100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildMachine m;
        BuildIndex(m);
        const uint64_t built = m.engine.base_built;
        m.access.SetUnixTime(static_cast<uint64_t>(static_cast<int64_t>(built) + c.clock_step));
        m.Plug(ChangedY());

        ASSERT_TRUE(m.engine.RebuildVolume(m.Info(L'Y')));

        EXPECT_EQ(m.engine.base_built, built + c.stamp_step);
        ShardManifest manifest;
        ASSERT_TRUE(ReadShardManifest(AggregateShardPaths().manifest, manifest, nullptr));
        EXPECT_EQ(manifest.active_built, built + c.stamp_step);
        EXPECT_EQ(FindPaths(m.engine, L"new.mp3"), std::vector<std::wstring>{L"Y:\\music\\new.mp3"});
    }
}

// Every failure returns false with the live index, its count and its stamp as they were.
TEST(RebuildVolume, AFailureLeavesTheLiveIndexUntouched) {
    enum class Fault { OpenRefused, Stopped, OutOfMemory, WriteBlocked, NotInIndex, UserScope };
    const struct {
        const char* name;
        Fault fault;
        uint32_t error;  // 0: none asked for
    } cases[] = {
        {"the volume cannot be opened", Fault::OpenRefused, ERROR_ACCESS_DENIED},
        {"the engine stops during the scan", Fault::Stopped, ERROR_OPERATION_ABORTED},
        {"memory runs out during the scan", Fault::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY},
        {"the new base cannot be written", Fault::WriteBlocked, ERROR_ACCESS_DENIED},
        {"a volume the index does not hold", Fault::NotInIndex, 0},
        {"a user-scope index", Fault::UserScope, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildMachine m(c.fault != Fault::UserScope);
        BuildIndex(m);
        const std::vector<LiveNode> before = LiveNodes(m.engine);
        const uint64_t built = m.engine.base_built;
        const uint64_t generation = m.engine.index_generation;
        VolumeSpec y = ChangedY();
        if (c.fault == Fault::OpenRefused) y.open_error = ERROR_ACCESS_DENIED;
        m.Plug(y);
        if (c.fault == Fault::Stopped) m.OnNextRead(L'Y', [&] { m.engine.running.store(false); });
        if (c.fault == Fault::OutOfMemory) m.OnNextRead(L'Y', [] { throw std::bad_alloc(); });
        if (c.fault == Fault::WriteBlocked) {
            ASSERT_TRUE(CreateDirectoryW((CurrentSnapshotPath() + L".tmp").c_str(), nullptr));
        }
        wchar_t letter = L'Y';
        if (c.fault == Fault::NotInIndex) {
            m.Plug({L'Z', false, {{L"z.txt"}}});
            letter = L'Z';
        }

        SetLastError(0);
        const bool rebuilt = m.engine.RebuildVolume(m.Info(letter));
        const DWORD error = GetLastError();

        EXPECT_FALSE(rebuilt);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(LiveNodes(m.engine), before);
        EXPECT_EQ(m.engine.indexed_count.load(), 9u);
        EXPECT_EQ(m.engine.base_built, built);
        EXPECT_EQ(m.engine.index_generation, generation) << "the base was not replaced";
        EXPECT_FALSE(m.engine.rebuilding.load());
        EXPECT_TRUE(m.engine.ready.load());
        EXPECT_EQ(m.engine.build_tables.nodes.capacity(), 0u);
        EXPECT_TRUE(m.engine.build_volumes.empty());
    }
}

}  // namespace
}  // namespace quorl::index
