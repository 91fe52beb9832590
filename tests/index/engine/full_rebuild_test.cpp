// Full rebuilds through the fake's volumes: what a first start shows and publishes, the failures
// that keep the previous index, the result kept in memory when it cannot be saved, the removable
// volumes carried over while unplugged, the stamp, and the events that tell of each.

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/shard_manifest.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/volume_wal_path.h"
#include "tests/index/engine/rebuild_fixture.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using namespace test_rebuild;
using test_merge::LiveNode;
using test_merge::LiveNodes;

constexpr wchar_t kBuildingText[] = L"正在建立索引…";
constexpr wchar_t kScanIncompleteText[] = L"索引扫描未完成，保留上次结果，请稍后重试";
constexpr wchar_t kSaveFailedText[] = L"索引可用，但保存失败，请检查索引目录权限及磁盘空间";


// The messages the engine posted to the window, by wParam; every one must carry lParam 0.
std::vector<WPARAM> PostedMessages(HWND window) {
    std::vector<WPARAM> posted;
    MSG message{};
    while (PeekMessageW(&message, window, WM_APP + 1, WM_APP + 1, PM_REMOVE)) {
        EXPECT_EQ(message.lParam, 0);
        posted.push_back(message.wParam);
    }
    return posted;
}

// The header a delta log file starts with.
DeltaLogHeader ReadLogHeader(const std::wstring& path) {
    DeltaLogHeader header{};
    header.base_built = 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return header;
    DWORD read = 0;
    if (!ReadFile(file, &header, sizeof(header), &read, nullptr) || read != sizeof(header)) header.base_built = 0;
    CloseHandle(file);
    return header;
}

TEST(RebuildReasonCode, NamesTheStartsThatRebuild) {
    const struct {
        const char* reason;
        uint32_t code;
    } cases[] = {
        {"cold_start", 1}, {"startup_stale", 2}, {"snapshot_upgrade", 3}, {"requested_or_watch_gap", 0},
        {"cold", 0},       {"", 0},              {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RebuildReasonCode(c.reason), c.code) << (c.reason ? c.reason : "null");
}

// A first start: "building" while the volumes are read, then the published index with the count
// and whether every volume is followed by its journal.
TEST(FullRebuild, AFirstStartBuildsPublishesAndTellsTheHost) {
    const struct {
        const char* name;
        bool y_journal;
        const wchar_t* status;
    } cases[] = {
        {"every volume has a journal", true, L"已索引 9 项 · 实时更新"},
        {"a volume without a journal", false, L"已索引 9 项 · 正在监视"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildMachine m;
        ASSERT_TRUE(m.events.Started());
        m.Plug(VolumeX());
        VolumeSpec y = VolumeY();
        y.journal = c.y_journal;
        m.Plug(y);
        const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        m.engine.notify_window = window;
        m.engine.notify_message = WM_APP + 1;
        std::wstring status_during_scan;
        bool rebuilding_during_scan = false;
        m.OnNextRead(L'X', [&] {
            status_during_scan = m.engine.GetStatusText();
            rebuilding_during_scan = m.engine.rebuilding.load();
            m.access.AdvanceTick(1234);
        });

        m.engine.FullRebuild("cold_start");

        EXPECT_EQ(status_during_scan, kBuildingText);
        EXPECT_TRUE(rebuilding_during_scan);
        EXPECT_EQ(m.engine.GetStatusText(), c.status);
        EXPECT_EQ(m.engine.indexed_count.load(), 9u);
        EXPECT_EQ(m.engine.NodeCount(), 9);
        EXPECT_TRUE(m.engine.ready.load());
        EXPECT_FALSE(m.engine.rebuilding.load());
        EXPECT_FALSE(m.engine.rebuild_pending.load());
        EXPECT_EQ(m.engine.build_tables.nodes.capacity(), 0u) << "the build's memory is released";
        EXPECT_TRUE(m.engine.build_volumes.empty());
        EXPECT_EQ(FindPaths(m.engine, L"b.txt"), std::vector<std::wstring>{L"X:\\docs\\b.txt"});
        EXPECT_EQ(FindPaths(m.engine, L"song"), std::vector<std::wstring>{L"Y:\\music\\song.mp3"});

        // Published as the aggregate base and one shard per volume, all with the rebuild's stamp.
        const uint64_t now = m.access.UnixTimeNow();
        EXPECT_EQ(m.engine.base_built, now);
        ASSERT_NE(m.engine.base.header, nullptr);
        ShardManifest manifest;
        ASSERT_TRUE(ReadShardManifest(AggregateShardPaths().manifest, manifest, nullptr));
        EXPECT_EQ(manifest.active_built, now);
        EXPECT_TRUE(m.engine.shards_attached);
        EXPECT_EQ(m.engine.volume_shards.size(), 2u);
        ASSERT_EQ(m.engine.volumes.size(), 2u);
        EXPECT_EQ(m.engine.volumes[1].journal_id, c.y_journal ? JournalIdOf(L'Y') : 0u);
        EXPECT_NE(m.engine.DeltaLogFor(L'X'), nullptr) << "the logs start for the new base";

        // Status changes as they came, then "an index is ready" last.
        const std::vector<WPARAM> posted = PostedMessages(window);
        ASSERT_GE(posted.size(), 2u);
        EXPECT_EQ(posted.back(), 1u);
        for (size_t i = 0; i + 1 < posted.size(); ++i) EXPECT_EQ(posted[i], 0u) << i;
        DestroyWindow(window);

        const std::vector<quorl::test::EventLine> begins = m.Events("index_rebuild_begin");
        ASSERT_EQ(begins.size(), 1u);
        EXPECT_EQ(begins[0].Keys(), (std::vector<std::string>{"operation", "reason", "nodes"}));
        EXPECT_EQ(begins[0].Field("reason"), 1u);
        EXPECT_EQ(begins[0].Field("nodes"), 0u);
        const std::vector<quorl::test::EventLine> ends = m.Events("index_rebuild_end");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].Keys(),
                  (std::vector<std::string>{"operation", "nodes", "elapsed_ms", "error", "outcome", "used_mft"}));
        EXPECT_EQ(ends[0].Field("operation"), begins[0].Field("operation"));
        EXPECT_NE(ends[0].Field("operation"), 0u);
        EXPECT_EQ(ends[0].Field("nodes"), 9u);
        EXPECT_EQ(ends[0].Field("elapsed_ms"), 1234u);
        EXPECT_EQ(ends[0].Field("error"), 0u);
        EXPECT_EQ(ends[0].Field("outcome"), 0u);
        EXPECT_EQ(ends[0].Field("used_mft"), 1u);
        EXPECT_EQ(ends[0].severity, 0u);
        EXPECT_TRUE(m.Events("index_rebuild_failed").empty());
    }
}

// A rebuild that cannot use its result throws it away: the previous index stays live with its
// count and its files, and only a volume that failed asks to be rebuilt again.
TEST(FullRebuild, AFailedOrStoppedPassKeepsThePreviousIndex) {
    enum class Fault { OpenRefused, StopDuringScan, MemoryDuringScan };
    const struct {
        const char* name;
        Fault fault;
        uint32_t error;
        uint32_t outcome;
        bool failed_event;
        bool pending;
        const wchar_t* status;
        const char* scan_event;
    } cases[] = {
        {"the second volume cannot be opened", Fault::OpenRefused, ERROR_ACCESS_DENIED, 1, true, true,
         kScanIncompleteText, "index_volume_scan_failed"},
        {"the engine stops during the pass", Fault::StopDuringScan, ERROR_OPERATION_ABORTED, 2, false, false,
         L"已索引 9 项，正在重建…", "index_volume_scan_cancelled"},
        {"memory runs out reading a volume", Fault::MemoryDuringScan, ERROR_NOT_ENOUGH_MEMORY, 1, true, true,
         kScanIncompleteText, "index_volume_scan_failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildMachine m;
        m.Plug(VolumeX());
        m.Plug(VolumeY());
        m.engine.FullRebuild("cold_start");
        ASSERT_EQ(m.engine.indexed_count.load(), 9u);
        const std::vector<LiveNode> before = LiveNodes(m.engine);
        const uint64_t built = m.engine.base_built;

        // The volumes have changed since, which the kept index must not show.
        VolumeSpec x = VolumeX();
        x.entries.push_back({L"new.txt"});
        m.Plug(x);
        VolumeSpec y = VolumeY();
        if (c.fault == Fault::OpenRefused) y.open_error = ERROR_ACCESS_DENIED;
        m.Plug(y);
        if (c.fault == Fault::StopDuringScan) m.OnNextRead(L'X', [&] { m.engine.running.store(false); });
        if (c.fault == Fault::MemoryDuringScan) m.OnNextRead(L'Y', [] { throw std::bad_alloc(); });
        m.access.AdvanceSeconds(10);

        m.engine.FullRebuild("requested_or_watch_gap");

        EXPECT_EQ(LiveNodes(m.engine), before);
        EXPECT_EQ(m.engine.indexed_count.load(), 9u);
        EXPECT_EQ(m.engine.base_built, built);
        ASSERT_NE(m.engine.base.header, nullptr);
        EXPECT_EQ(m.engine.base.header->built, built);
        EXPECT_TRUE(m.engine.ready.load());
        EXPECT_FALSE(m.engine.rebuilding.load());
        EXPECT_EQ(m.engine.rebuild_pending.load(), c.pending);
        EXPECT_EQ(m.engine.build_tables.nodes.capacity(), 0u);
        EXPECT_TRUE(m.engine.build_volumes.empty());
        EXPECT_EQ(m.engine.GetStatusText(), c.status);

        const std::vector<quorl::test::EventLine> ends = m.Events("index_rebuild_end");
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[1].Field("error"), c.error);
        EXPECT_EQ(ends[1].Field("outcome"), c.outcome);
        EXPECT_EQ(ends[1].Field("nodes"), 9u);
        const std::vector<quorl::test::EventLine> failed = m.Events("index_rebuild_failed");
        ASSERT_EQ(failed.size(), c.failed_event ? 1u : 0u);
        if (c.failed_event) {
            EXPECT_EQ(failed[0].Field("error"), c.error);
            EXPECT_EQ(failed[0].Field("operation"), ends[1].Field("operation"));
            EXPECT_EQ(failed[0].severity, 2u);
        }
        // The volume's own failure is recorded under the rebuild's operation.
        const std::vector<quorl::test::EventLine> scans = m.Events(c.scan_event);
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_EQ(scans[0].Field("operation"), ends[1].Field("operation"));
        EXPECT_EQ(scans[0].Field("error"), c.error);
    }
}

// A result that cannot be written still becomes the live index, from memory; the previous base's
// delta logs stop taking changes, so that the saved base and its logs stay what they were.
TEST(FullRebuild, AnUnwritableIndexFolderLeavesTheIndexSearchableFromMemory) {
    RebuildMachine m;
    m.Plug(VolumeX());
    m.engine.FullRebuild("cold_start");
    const std::vector<LiveNode> saved = LiveNodes(m.engine);
    const uint64_t saved_built = m.engine.base_built;
    const std::wstring log_path = VolumeWalPath(RebuildMachine::KeyOf(L'X'));
    ASSERT_EQ(ReadLogHeader(log_path).base_built, saved_built);

    // A folder in the way of the written file makes the write fail.
    const std::wstring temporary = CurrentSnapshotPath() + L".tmp";
    ASSERT_TRUE(CreateDirectoryW(temporary.c_str(), nullptr));
    // new.txt comes before a.txt on the volume, so that the new index gives it a.txt's old id.
    VolumeSpec x = VolumeX();
    x.entries.insert(x.entries.begin() + 2, {L"new.txt"});
    m.Plug(x);
    m.access.AdvanceSeconds(10);

    m.engine.FullRebuild("requested_or_watch_gap");

    EXPECT_EQ(m.engine.GetStatusText(), kSaveFailedText);
    EXPECT_EQ(m.engine.base.header, nullptr);
    EXPECT_EQ(FindPaths(m.engine, L"new.txt"), std::vector<std::wstring>{L"X:\\new.txt"});
    EXPECT_GE(m.engine.FindPath(L"X:\\docs\\b.txt"), 0) << "the child index covers the taken-over nodes";
    EXPECT_EQ(m.engine.indexed_count.load(), 6u);
    EXPECT_EQ(m.engine.NodeCount(), 6);
    EXPECT_EQ(m.engine.base_built, m.access.UnixTimeNow());
    EXPECT_TRUE(m.engine.ready.load());
    EXPECT_FALSE(m.engine.rebuilding.load());
    EXPECT_FALSE(m.engine.rebuild_pending.load());
    ASSERT_EQ(m.engine.volumes.size(), 1u);
    EXPECT_EQ(m.engine.FindNodeByFrn(m.engine.volumes[0], (uint64_t{1} << 48) | 3), m.engine.FindPath(L"X:\\new.txt"));
    EXPECT_TRUE(m.engine.build_volumes.empty());

    const std::vector<quorl::test::EventLine> ends = m.Events("index_rebuild_end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].Field("outcome"), 1u);
    EXPECT_EQ(ends[1].Field("error"), uint64_t{ERROR_ACCESS_DENIED});
    EXPECT_EQ(ends[1].Field("nodes"), 6u);
    const std::vector<quorl::test::EventLine> failed = m.Events("index_rebuild_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Field("error"), uint64_t{ERROR_ACCESS_DENIED});

    // Nothing logs into the saved base's logs any more, which still belong to it: new.txt deleted
    // now, and logged as the journal logs it, must not take a.txt from the saved base.
    EXPECT_TRUE(m.engine.delta_logs.empty());
    if (DeltaLog* log = m.engine.DeltaLogFor(L'X')) {
        log->AppendRemove(m.engine.FindPath(L"X:\\new.txt"));
        log->Close();
    }
    EXPECT_EQ(ReadLogHeader(log_path).base_built, saved_built);
    // A restart finds the saved base as it was.
    ASSERT_TRUE(RemoveDirectoryW(temporary.c_str()));
    test::FakeVolumeAccess access;
    Engine restarted(access);
    ASSERT_TRUE(restarted.LoadCache());
    EXPECT_EQ(LiveNodes(restarted), saved);
}

// In machine scope a removable volume that is unplugged keeps its files, flagged by the
// exclusions in force; one the configuration excludes loses them.
TEST(FullRebuild, UnpluggedRemovableVolumesAreCarriedOver) {
    RebuildMachine m;
    m.Plug(VolumeX());
    m.Plug({L'R', true, {{L"docs", -1, true}, {L"r.txt", 0}, {L"keep.txt"}, {L"top", -1, true}}});
    m.Plug({L'E', true, {{L"e.txt"}}});
    m.engine.FullRebuild("cold_start");
    ASSERT_EQ(m.engine.volumes.size(), 3u);

    // Since then keep.txt went into a folder made after it, which gives it a lower id than its
    // parent.
    {
        std::lock_guard exclusive(m.engine.index_lock);
        const int32_t keep = m.engine.FindPath(L"R:\\keep.txt");
        const int32_t root = m.engine.FindPath(L"R:\\");
        ASSERT_GE(keep, 0);
        ASSERT_GE(root, 0);
        Engine::VolState* r = FindVolume(m.engine, L'R');
        ASSERT_NE(r, nullptr);
        const int32_t later =
            m.engine.AddNode(m.engine.overlay, root, L"later", NodeFlags::Directory, 0x7000, 0, 0, true, r);
        ASSERT_GT(later, keep);
        m.engine.RemoveChildIndex(root, L"keep.txt", keep);
        NodeOverride& move = m.engine.overrides[keep];
        move.parent = later;
        move.flags = 0;
        move.has_parent = true;
        m.engine.AddChildIndex(later, L"keep.txt", keep);
        m.engine.preorder_valid = false;
        m.engine.MarkIndexChanged();
    }
    m.Unplug(L'R');
    m.Unplug(L'E');
    IndexConfig config;
    config.excluded_volume_ids.insert(NormalizeComparePath(RebuildMachine::KeyOf(L'E')));
    config.excluded_paths = {L"R:\\docs"};
    m.access.SetConfiguration(config, true);
    m.access.AdvanceSeconds(10);

    m.engine.FullRebuild("requested_or_watch_gap");

    const std::vector<LiveNode> nodes = LiveNodes(m.engine);
    std::vector<std::wstring> carried;
    for (const LiveNode& node : nodes) {
        if (node.path.starts_with(L"E:")) ADD_FAILURE() << "excluded volume kept: " << quorl::test::Narrow(node.path);
        if (!node.path.starts_with(L"R:")) continue;
        carried.push_back(node.path);
        const bool excluded = (node.flags & NodeFlags::Excluded) != 0;
        const bool want_excluded =
            node.path == L"R:\\" || node.path == L"R:\\$MFT" || node.path.starts_with(L"R:\\docs");
        EXPECT_EQ(excluded, want_excluded) << quorl::test::Narrow(node.path);
    }
    EXPECT_EQ(carried, (std::vector<std::wstring>{L"R:\\", L"R:\\$MFT", L"R:\\docs", L"R:\\docs\\r.txt", L"R:\\later",
                                                  L"R:\\later\\keep.txt", L"R:\\top"}));
    EXPECT_EQ(m.engine.indexed_count.load(), 5u + 7u);

    ASSERT_EQ(m.engine.volumes.size(), 2u);
    const Engine::VolState* carried_state = FindVolume(m.engine, L'R');
    ASSERT_NE(carried_state, nullptr);
    const Engine::VolState& r = *carried_state;
    EXPECT_EQ(r.kind, 1u);
    EXPECT_EQ(r.journal_id, JournalIdOf(L'R'));
    EXPECT_EQ(r.node_count, 7u);
    EXPECT_EQ(m.engine.NodePath(r.root_id), L"R:\\");
    // The file references still find the carried nodes, the moved one included.
    EXPECT_EQ(m.engine.NodePath(m.engine.FindNodeByFrn(r, (uint64_t{1} << 48) | 2)), L"R:\\docs\\r.txt");
    EXPECT_EQ(m.engine.NodePath(m.engine.FindNodeByFrn(r, (uint64_t{1} << 48) | 3)), L"R:\\later\\keep.txt");
    EXPECT_EQ(m.engine.NodePath(m.engine.FindNodeByFrn(r, 0x7000)), L"R:\\later");
    // A volume the configuration does not ask for is kept out of results.
    EXPECT_EQ(m.engine.excluded_root_ids, std::vector<int32_t>{r.root_id});
    EXPECT_TRUE(FindPaths(m.engine, L"keep.txt").empty());
}

// The new base's stamp is the clock's, but never at or below the stamp of the base it replaces.
TEST(FullRebuild, TheStampAlwaysMovesOn) {
    const struct {
        const char* name;
        uint64_t previous;
        uint64_t now;
        uint64_t stamp;
    } cases[] = {
        {"the clock moved on", 1700000000, 1800000000, 1800000000},
        {"within the second of the previous base", 1800000000, 1800000000, 1800000001},
        {"the clock went back", 1800000000, 1700000000, 1800000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildMachine m;
        ASSERT_TRUE(test_merge::PublishBase(m.engine, c.previous));
        ASSERT_EQ(m.engine.base_built, c.previous);
        m.Plug(VolumeX());
        m.access.SetUnixTime(c.now);

        m.engine.FullRebuild("startup_stale");

        EXPECT_EQ(m.engine.base_built, c.stamp);
        ASSERT_NE(m.engine.base.header, nullptr);
        EXPECT_EQ(m.engine.base.header->built, c.stamp);
        ShardManifest manifest;
        ASSERT_TRUE(ReadShardManifest(AggregateShardPaths().manifest, manifest, nullptr));
        EXPECT_EQ(manifest.active_built, c.stamp);
        EXPECT_EQ(LivePaths(m.engine), (std::vector<std::wstring>{L"X:\\", L"X:\\$MFT", L"X:\\a.txt", L"X:\\docs",
                                                                  L"X:\\docs\\b.txt"}));
        const std::vector<quorl::test::EventLine> begins = m.Events("index_rebuild_begin");
        ASSERT_EQ(begins.size(), 1u);
        EXPECT_EQ(begins[0].Field("reason"), 2u);
        EXPECT_EQ(begins[0].Field("nodes"), uint64_t{test_merge::Base::Count});
    }
}

// A configuration that cannot be read rebuilds nothing and says why.
TEST(FullRebuild, AnUnreadableConfigurationRebuildsNothing) {
    RebuildMachine m;
    m.Plug(VolumeX());
    m.access.SetConfiguration(IndexConfig{}, false);

    m.engine.FullRebuild("cold_start");

    EXPECT_EQ(m.engine.GetStatusText(), L"索引配置为空或损坏");
    EXPECT_TRUE(m.access.Calls(L'X').opens.empty());
    EXPECT_EQ(m.engine.NodeCount(), 0);
    EXPECT_FALSE(m.engine.rebuilding.load());
    const std::vector<quorl::test::EventLine> config = m.Events("index_rebuild_config_failed");
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].Field("error"), uint64_t{ERROR_INVALID_DATA});
    const std::vector<quorl::test::EventLine> ends = m.Events("index_rebuild_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Field("outcome"), 1u);
    EXPECT_EQ(ends[0].Field("error"), uint64_t{ERROR_INVALID_DATA});
    EXPECT_EQ(ends[0].Field("operation"), config[0].Field("operation"));
    EXPECT_EQ(m.Events("index_rebuild_failed").size(), 1u);
}

// Without administrator rights a user-scope host indexes the user's profile folder by walking it.
TEST(FullRebuild, AUserWithoutAdministratorRightsGetsTheProfileFolderWalked) {
    RebuildMachine m(false);
    m.Plug(VolumeX());
    m.access.SetUserAdmin(false);
    m.access.SetProfileFolder(L"C:\\Users\\tester");
    fs::DirEntry docs;
    docs.name = L"docs";
    docs.attributes = FILE_ATTRIBUTE_DIRECTORY;
    docs.is_directory = true;
    fs::DirEntry note;
    note.name = L"note.txt";
    note.attributes = FILE_ATTRIBUTE_ARCHIVE;
    m.access.SetListing(L"C:\\Users\\tester", {docs});
    m.access.SetListing(L"C:\\Users\\tester\\docs", {note});

    m.engine.FullRebuild("cold_start");

    EXPECT_TRUE(m.access.Calls(L'X').opens.empty()) << "no volume is read without the rights";
    EXPECT_EQ(LivePaths(m.engine), (std::vector<std::wstring>{L"C:\\", L"C:\\Users", L"C:\\Users\\tester",
                                                              L"C:\\Users\\tester\\docs",
                                                              L"C:\\Users\\tester\\docs\\note.txt"}));
    EXPECT_EQ(m.engine.watch_roots, std::vector<std::wstring>{L"C:\\Users\\tester"});
    EXPECT_EQ(m.engine.GetStatusText(), L"已索引 5 项 · 正在监视");
    EXPECT_EQ(m.engine.base_built, m.access.UnixTimeNow());
    const std::vector<quorl::test::EventLine> ends = m.Events("index_rebuild_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Field("used_mft"), 0u);
    EXPECT_EQ(ends[0].Field("outcome"), 0u);
}

}  // namespace
}  // namespace quorl::index
