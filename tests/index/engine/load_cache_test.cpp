// Loading the saved index at start: the base, its delta logs, what a cut-short publish left behind,
// and in machine scope an index saved by an older installation in the single snapshot file.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/volume_wal_path.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using namespace test_merge;

// A base file as a publish writes it: the snapshot of the base tables, with its own stamp.
std::string BaseBytes(const IndexFolder& folder, uint64_t built) {
    NodeTables tables;
    std::vector<Engine::VolState> volumes;
    BuildBase(tables, volumes);
    const std::wstring scratch = folder.Child(L"scratch");
    std::string bytes;
    if (!Engine::WriteSnapshot(scratch, tables, volumes, built) || !quorl::test::ReadBytes(scratch + L".tmp", bytes)) {
        return {};
    }
    DeleteFileW((scratch + L".tmp").c_str());
    return bytes;
}

void SetWriteTime(const std::wstring& path, uint64_t filetime) {
    common::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME time{static_cast<DWORD>(filetime), static_cast<DWORD>(filetime >> 32)};
    SetFileTime(file.Get(), nullptr, nullptr, &time);
}

class LoadCacheTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(events_.Started()); }

    EventCapture events_;
    IndexFolder folder_;
    test::FakeVolumeAccess access_;
};

TEST_F(LoadCacheTest, ASavedBaseAndItsLogsAreLoaded) {
    {
        Engine writer(access_);
        ASSERT_TRUE(PublishBase(writer));
        std::lock_guard exclusive(writer.index_lock);
        writer.OpenDeltaLogs();
        DeltaLog* log = writer.DeltaLogFor(L'C');
        ASSERT_NE(log, nullptr);
        log->AppendRemove(Base::KeepTxt);
        // A new journal of the volume since the base was written.
        log->AppendJournal(12, 2500);
    }
    Engine engine(access_);
    ASSERT_TRUE(engine.LoadCache());
    EXPECT_TRUE(engine.ready.load());
    EXPECT_TRUE(engine.IsNodeDeleted(Base::KeepTxt));
    EXPECT_EQ(engine.indexed_count.load(), 7u);
    EXPECT_EQ(engine.GetStatusText(), L"已加载 7 项");
    ASSERT_EQ(engine.volumes.size(), 1u);
    EXPECT_EQ(engine.volumes[0].journal_id, 12u);
    EXPECT_EQ(engine.volumes[0].next_usn, 2500);
    EXPECT_EQ(engine.base_built, kBaseBuilt);
    // The log stays open for appending to what it holds.
    const DeltaLog* log = engine.DeltaLogFor(L'C');
    ASSERT_NE(log, nullptr);
    EXPECT_GT(log->EndPosition(), kDeltaLogHeaderBytes);
    const auto loaded = events_.Named("index_cache_loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Keys(), (std::vector<std::string>{"nodes", "volumes", "elapsed_ms"}));
    EXPECT_EQ(loaded[0].Field("nodes"), 7u);
    EXPECT_EQ(loaded[0].Field("volumes"), 1u);
    EXPECT_EQ(loaded[0].severity, 0u);
}

TEST_F(LoadCacheTest, RejectedLogsLeaveAnEmptyEngineThatWaitsForARebuild) {
    {
        Engine writer(access_);
        ASSERT_TRUE(PublishBase(writer));
    }
    // A log of another base.
    {
        DeltaLog log;
        ASSERT_TRUE(log.Open(VolumeWalPath(kKeyC), kBaseBuilt + 1));
        log.AppendRemove(Base::ATxt);
        ASSERT_TRUE(log.Flush());
    }
    Engine engine(access_);
    engine.ready = true;
    EXPECT_FALSE(engine.LoadCache());
    EXPECT_FALSE(engine.ready.load());
    EXPECT_TRUE(engine.rebuild_pending.load());
    EXPECT_TRUE(engine.volumes.empty());
    EXPECT_EQ(engine.NodeCount(), 0);
    EXPECT_EQ(engine.base.header, nullptr);
    EXPECT_EQ(engine.GetStatusText(), L"索引增量记录不兼容或已损坏，正在重建…");
    const auto rejected = events_.Named("index_replay_rejected");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].Keys(), (std::vector<std::string>{"nodes", "elapsed_ms", "rebuild_required"}));
    EXPECT_EQ(rejected[0].Field("nodes"), uint64_t{Base::Count});
    EXPECT_EQ(rejected[0].Field("rebuild_required"), 1u);
    EXPECT_EQ(rejected[0].severity, 2u);
    EXPECT_TRUE(events_.Named("index_cache_loaded").empty());
    EXPECT_TRUE(quorl::test::FileExists(SnapshotPath())) << "the base itself is sound";
}

// What a load does with the files of the user-scope base: a file that fails validation is
// deleted, one that cannot be opened right now is kept, and a base that a cut-short publish left
// only under its retired name is moved back. The retired copies and the written ".tmp" go once
// the base is settled.
TEST_F(LoadCacheTest, TheUserScopeBaseFiles) {
    const std::string old_base = BaseBytes(folder_, kBaseBuilt);
    const std::string newer_base = BaseBytes(folder_, kBaseBuilt + 5);
    ASSERT_FALSE(old_base.empty());
    const std::wstring path = SnapshotPath();
    const std::wstring retired_a = path + L".previous.100.5000.1";
    const std::wstring retired_b = path + L".previous.200.60.2";
    const struct {
        const char* what;
        std::string base;  // empty: no base file
        bool hold_base;    // opened without sharing while the load runs
        std::vector<std::pair<std::wstring, std::string>> others;
        bool loads;
        uint64_t built;  // of the base loaded
        std::vector<std::wstring> left;
    } cases[] = {
        {"a base that fails validation is deleted", std::string(300, 'x'), false, {}, false, 0, {}},
        {"a base held by another program stays", old_base, true, {{retired_a, old_base}}, false, 0,
         {L"quorl-index.bin", L"quorl-index.bin.previous.100.5000.1"}},
        {"a base that loads: the leftovers go", old_base, false, {{retired_a, old_base}, {path + L".tmp", "x"}}, true,
         kBaseBuilt, {L"Volumes", L"quorl-index.bin"}},
        {"no base but its retired copy: moved back", "", false, {{retired_a, old_base}, {path + L".tmp", newer_base}},
         true, kBaseBuilt, {L"Volumes", L"quorl-index.bin"}},
        {"two retired copies: the newer is moved back", "", false, {{retired_a, old_base}, {retired_b, newer_base}},
         true, kBaseBuilt + 5, {L"Volumes", L"quorl-index.bin"}},
        {"no base and nothing retired: the written file goes", "", false, {{path + L".tmp", newer_base}}, false, 0,
         {}},
        {"a retired copy that fails validation is deleted", "", false, {{retired_a, std::string(300, 'y')}}, false,
         0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& name : folder_.Names()) {
            if (name != L"Volumes") DeleteFileW(folder_.Child(name).c_str());
        }
        // The log a load opens belongs to that base's stamp.
        DeleteFileW(VolumeWalPath(kKeyC).c_str());
        if (!c.base.empty()) {
            ASSERT_TRUE(quorl::test::WriteBytes(path, c.base));
        }
        uint64_t write_time = 133000000000000000ull;
        for (const auto& [file, bytes] : c.others) {
            ASSERT_TRUE(quorl::test::WriteBytes(file, bytes));
            SetWriteTime(file, write_time);
            write_time += 10000000;  // a second later each
        }
        common::UniqueFile held;
        if (c.hold_base) {
            held.Reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
            ASSERT_TRUE(held.IsValid());
        }
        Engine engine(access_);
        EXPECT_EQ(engine.LoadCache(), c.loads);
        EXPECT_EQ(engine.base_built, c.built);
        held.Reset();
        engine.StopPinyinBuild();
        std::vector<std::wstring> left;
        for (const std::wstring& name : folder_.Names()) {
            if (name != L"Volumes" || c.loads) {
                left.push_back(name);
            }
        }
        EXPECT_EQ(left, c.left);
    }
}

// Machine scope with nothing in the shard store but "quorl-index.bin" of an older installation: the
// file is copied into the aggregate shard, stamped with the time of the load, and stays itself.
TEST(LoadCacheMachineScope, TheSingleFileIndexMovesIntoTheShardStore) {
    IndexFolder folder(true);
    test::FakeVolumeAccess access;
    const std::string legacy = BaseBytes(folder, kBaseBuilt);
    ASSERT_TRUE(quorl::test::WriteBytes(SnapshotPath(), legacy));
    Engine engine(access);
    ASSERT_TRUE(engine.LoadCache());
    EXPECT_EQ(engine.NodeCount(), Base::Count);
    EXPECT_EQ(engine.base_built, kBaseBuilt) << "the base's own stamp";
    const ShardPaths aggregate = AggregateShardPaths();
    std::string copied;
    ASSERT_TRUE(quorl::test::ReadBytes(aggregate.base_a, copied));
    EXPECT_EQ(copied, legacy);
    ShardManifest manifest;
    ASSERT_TRUE(ReadShardManifest(aggregate.manifest, manifest, nullptr));
    EXPECT_EQ(manifest.active_slot, 0);
    EXPECT_EQ(manifest.active_built, access.UnixTimeNow());
    EXPECT_NE(manifest.active_built, kBaseBuilt);
    EXPECT_EQ(manifest.source_id, L"aggregate");
    EXPECT_TRUE(quorl::test::FileExists(SnapshotPath()));
    EXPECT_FALSE(quorl::test::FileExists(aggregate.base_a + L".tmp"));
}

TEST(LoadCacheMachineScope, NothingUsableDeletesNothing) {
    IndexFolder folder(true);
    test::FakeVolumeAccess access;
    ASSERT_TRUE(quorl::test::WriteBytes(SnapshotPath(), std::string(300, 'x')));
    const ShardPaths aggregate = AggregateShardPaths();
    ASSERT_TRUE(quorl::test::WriteBytes(aggregate.base_a, std::string(64, 'y')));
    Engine engine(access);
    EXPECT_FALSE(engine.LoadCache());
    EXPECT_TRUE(quorl::test::FileExists(SnapshotPath()));
    EXPECT_TRUE(quorl::test::FileExists(aggregate.base_a));
    EXPECT_EQ(engine.NodeCount(), 0);
}

// What a merge writes is what the next start loads: the same nodes under the same ids, the same
// volume and file references.
TEST(LoadCacheRoundTrip, AMergedIndexLoadsAsItWasMerged) {
    for (const bool machine_scope : {false, true}) {
        SCOPED_TRACE(machine_scope ? "machine scope" : "user scope");
        IndexFolder folder(machine_scope);
        test::FakeVolumeAccess access;
        Engine merged(access);
        ASSERT_TRUE(PublishBase(merged));
        ApplyChanges(merged);
        const std::vector<LiveNode> before = LiveNodes(merged);
        merged.Merge(true, "forced");
        ASSERT_EQ(merged.base_built, access.UnixTimeNow());

        Engine loaded(access);
        ASSERT_TRUE(loaded.LoadCache());
        EXPECT_EQ(AllNodes(loaded), AllNodes(merged));
        EXPECT_EQ(LiveNodes(loaded), before);
        EXPECT_EQ(loaded.base_built, merged.base_built);
        EXPECT_EQ(loaded.shards_attached, machine_scope);
        ASSERT_EQ(loaded.volumes.size(), 1u);
        const Engine::VolState& volume = loaded.volumes[0];
        EXPECT_EQ(volume.volume_key, kKeyC);
        EXPECT_EQ(volume.root_id, 0);
        EXPECT_EQ(volume.node_count, static_cast<uint64_t>(loaded.NodeCount()));
        const struct {
            uint64_t file_reference;
            std::wstring path;
        } references[] = {
            {0x1000, L"C:\\"},
            {0x1003, L"C:\\docs\\B2.txt"},
            {0x1007, L"C:\\docs\\p.jpg"},
            {0x2001, L"C:\\docs\\new\\n.txt"},
            {0x1005, L""},  // deleted
        };
        for (const auto& r : references) {
            const int32_t id = loaded.FindNodeByFrn(volume, r.file_reference);
            EXPECT_EQ(id >= 0 ? loaded.NodePath(id) : std::wstring(), r.path) << r.file_reference;
        }
        loaded.StopPinyinBuild();
        merged.StopPinyinBuild();
    }
}

}  // namespace
}  // namespace quorl::index
