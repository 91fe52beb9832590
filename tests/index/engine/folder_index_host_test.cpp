// The folder index as the host runs it, on a real folder: a rebuild walks the folder into a
// published base, the directory watch follows files made, renamed, changed and deleted there, the
// worker's stop writes the delta log and the change feed, and a restarted host loads the same
// index from the files and reads the user's changes back from the feed's file. Only the watched
// folder and folders made after the watch began are changed: Wine reports no changes in
// subfolders that existed before. The test waits on the watch's events; the timeout only bounds
// a failure.

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"
#include "index/engine/index_directory.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test_merge::AllNodes;
using test_merge::LiveNode;
using test_merge::LiveNodes;
using test_merge::NodeView;

constexpr ULONGLONG kHostWatchFailureBoundMs = 30000;
constexpr wchar_t kUserSid[] = L"S-1-5-21-0-0-0-1000";

// One entry of a feed reply as the test compares it.
struct Listed {
    ChangeKind kind;
    std::wstring path;
    std::wstring old_path;
    bool is_directory;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& entry, std::ostream* out) {
    *out << "kind " << static_cast<unsigned>(entry.kind) << (entry.is_directory ? " folder " : " file ")
         << quorl::test::Narrow(entry.path);
    if (!entry.old_path.empty()) *out << " from " << quorl::test::Narrow(entry.old_path);
}

bool AppendBytes(const std::wstring& path, const std::string& bytes) {
    common::UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.IsValid() &&
           WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
           written == bytes.size();
}

// The worker's part of a host in user scope, driven step by step: the rebuild that walks the
// folder and publishes it, the waits on the watch, and the stop that writes what is pending.
class FolderIndexHost : public ::testing::Test {
protected:
    // The host's rebuild of the folder it was told to index: the folder is watched before it is
    // walked, so that nothing changed during the walk is missed; the walk's tables become the
    // published base, and the single delta log starts for its stamp.
    void Rebuild(Engine& engine) {
        engine.running.store(true);
        engine.change_feed.SetDirectory(EnsureIndexDirectory());
        engine.index_dir_path = NormalizeFeedPath(EnsureIndexDirectory());
        engine.index_root_override = watched.Path();
        engine.FullRebuild("cold_start");
        ASSERT_EQ(engine.watch_roots, std::vector<std::wstring>{watched.Path()});
        ASSERT_EQ(engine.dir_watches.size(), 1u);
        ASSERT_NE(engine.base.header, nullptr);
        ASSERT_NE(engine.DeltaLogFor(0), nullptr);
        ASSERT_TRUE(engine.ready.load());
        ASSERT_FALSE(engine.rebuilding.load());
    }

    // Waits for the watch's reads and applies them until `done` holds; false when it still does
    // not after the failure bound.
    template <typename Done>
    bool ProcessUntil(Engine& engine, Done done) {
        const ULONGLONG deadline = GetTickCount64() + kHostWatchFailureBoundMs;
        for (;;) {
            {
                std::shared_lock shared(engine.index_lock);
                if (done()) return true;
            }
            std::vector<HANDLE> events;
            for (const auto& watch : engine.dir_watches) events.push_back(watch->event.Get());
            const ULONGLONG now = GetTickCount64();
            if (events.empty() || now >= deadline) return false;
            const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                                        static_cast<DWORD>(deadline - now));
            if (waited == WAIT_FAILED) return false;
            engine.ProcessDirectoryWatches();
        }
    }

    // The worker's stop: the watches end, every delta log closes, which writes what it holds, and
    // the change feed writes its dirty feeds.
    void Stop(Engine& engine) {
        engine.running.store(false);
        engine.StopDirectoryWatches();
        for (auto& [key, log] : engine.delta_logs) log->Close();
        engine.delta_logs.clear();
        engine.change_feed.Flush(true, nullptr);
    }

    std::wstring In(const std::wstring& name) const { return watched.Child(name); }

    // The live nodes below the watched folder, as path relative to it and size; folders
    // marked with a trailing backslash.
    std::vector<std::pair<std::wstring, uint64_t>> WatchedContent(const Engine& engine) const {
        std::vector<std::pair<std::wstring, uint64_t>> content;
        const std::wstring prefix = watched.Path() + L"\\";
        for (const LiveNode& node : LiveNodes(engine)) {
            if (node.path.compare(0, prefix.size(), prefix) != 0) continue;
            std::wstring relative = node.path.substr(prefix.size());
            if ((node.flags & NodeFlags::Directory) != 0) relative.push_back(L'\\');
            content.emplace_back(relative, node.size);
        }
        return content;
    }

    test_merge::IndexFolder index_folder;
    quorl::test::TempDir watched;
};

TEST_F(FolderIndexHost, ChangesInTheWatchedFolderSurviveARestartOfTheHost) {
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"keep.txt"), "keep"));
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"rename-me.txt"), "renamed"));
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"grow.txt"), "abc"));
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"remove-me.txt"), "gone"));
    ASSERT_TRUE(CreateDirectoryW(In(L"old-sub").c_str(), nullptr));
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"old-sub\\inner.txt"), "inner"));

    std::vector<NodeView> nodes_before_stop;
    std::vector<LiveNode> live_before_stop;
    int32_t renamed_id = kNoNode;
    int32_t removed_id = kNoNode;
    {
        Engine engine;
        ASSERT_NO_FATAL_FAILURE(Rebuild(engine));
        engine.change_feed.Subscribe(kUserSid, true);
        {
            std::shared_lock shared(engine.index_lock);
            ASSERT_EQ(WatchedContent(engine), (std::vector<std::pair<std::wstring, uint64_t>>{
                                                  {L"grow.txt", 3},
                                                  {L"keep.txt", 4},
                                                  {L"old-sub\\", 0},
                                                  {L"old-sub\\inner.txt", 5},
                                                  {L"remove-me.txt", 4},
                                                  {L"rename-me.txt", 7},
                                              }))
                << "the walk indexes the folder";
            renamed_id = engine.FindPath(In(L"rename-me.txt"));
            removed_id = engine.FindPath(In(L"remove-me.txt"));
            ASSERT_GE(renamed_id, 0);
            ASSERT_GE(removed_id, 0);
            EXPECT_EQ(engine.overlay.Count(), 0) << "the walked folder is all base";
        }
        const auto size_of = [&](const std::wstring& name) {
            const int32_t id = engine.FindPath(In(name));
            return id < 0 ? ~uint64_t{0} : engine.GetNodeDetails(id).size;
        };

        ASSERT_TRUE(quorl::test::WriteBytes(In(L"made.txt"), "made"));
        ASSERT_TRUE(ProcessUntil(engine, [&] { return size_of(L"made.txt") == 4; })) << "a file made";

        ASSERT_TRUE(CreateDirectoryW(In(L"new-sub").c_str(), nullptr));
        ASSERT_TRUE(quorl::test::WriteBytes(In(L"new-sub\\n.txt"), "nn"));
        ASSERT_TRUE(ProcessUntil(engine, [&] { return size_of(L"new-sub\\n.txt") == 2; }))
            << "a file in a folder made after the watch began";

        ASSERT_TRUE(MoveFileW(In(L"rename-me.txt").c_str(), In(L"renamed.txt").c_str()));
        ASSERT_TRUE(ProcessUntil(engine, [&] { return engine.FindPath(In(L"renamed.txt")) == renamed_id; }))
            << "a file renamed keeps its node";

        ASSERT_TRUE(AppendBytes(In(L"grow.txt"), "defghijk"));
        ASSERT_TRUE(ProcessUntil(engine, [&] { return size_of(L"grow.txt") == 11; })) << "a file grown";

        ASSERT_TRUE(DeleteFileW(In(L"remove-me.txt").c_str()));
        ASSERT_TRUE(ProcessUntil(engine, [&] { return engine.IsNodeDeleted(removed_id); })) << "a file deleted";

        Stop(engine);
        EXPECT_FALSE(engine.rebuild_requested.load()) << "no change was lost or left unsaved";
        EXPECT_FALSE(engine.rebuild_pending.load());
        {
            std::shared_lock shared(engine.index_lock);
            EXPECT_EQ(WatchedContent(engine), (std::vector<std::pair<std::wstring, uint64_t>>{
                                                  {L"grow.txt", 11},
                                                  {L"keep.txt", 4},
                                                  {L"made.txt", 4},
                                                  {L"new-sub\\", 0},
                                                  {L"new-sub\\n.txt", 2},
                                                  {L"old-sub\\", 0},
                                                  {L"old-sub\\inner.txt", 5},
                                                  {L"renamed.txt", 7},
                                              }));
            nodes_before_stop = AllNodes(engine);
            live_before_stop = LiveNodes(engine);
        }
    }

    // The restarted host loads the saved base and replays its log onto it.
    Engine loaded;
    ASSERT_TRUE(loaded.LoadCache());
    EXPECT_TRUE(loaded.ready.load());
    {
        std::shared_lock shared(loaded.index_lock);
        EXPECT_EQ(LiveNodes(loaded), live_before_stop) << "the same paths, flags, sizes and times";
        EXPECT_EQ(AllNodes(loaded), nodes_before_stop) << "every node under its id, deleted ones too";
        EXPECT_EQ(loaded.FindPath(In(L"renamed.txt")), renamed_id);
        EXPECT_LT(loaded.FindPath(In(L"rename-me.txt")), 0) << "the old name is gone";
        EXPECT_LT(loaded.FindPath(In(L"remove-me.txt")), 0);
        EXPECT_TRUE(loaded.IsNodeDeleted(removed_id));
    }

    // The user's feed, read back from its file by a restarted host before the client's next
    // renewal: one entry per item, newest first. A folder made with a file in it may be reported
    // changed again after the file (Windows reports its new write time), so its entry is checked
    // on its own and the order of the others exactly.
    ASSERT_TRUE(quorl::test::FileExists(ChangeFeed::FeedFilePath(EnsureIndexDirectory(), kUserSid)));
    ChangeFeed feed;
    feed.SetDirectory(EnsureIndexDirectory());
    const FeedReply reply = feed.ReadChanges(kUserSid, watched.Path(), 0, 0, 200, -1);
    EXPECT_EQ(reply.status, FeedStatus::Inactive) << "the lease ended with the host";
    EXPECT_EQ(reply.cursor, 0u);
    std::vector<Listed> listed;
    const ChangeRecord* made_folder = nullptr;
    for (const ChangeRecord& record : reply.records) {
        EXPECT_NE(record.time, 0u);
        if (record.path == In(L"new-sub")) {
            made_folder = &record;
            continue;
        }
        listed.push_back({record.kind, record.path, record.old_path, record.is_directory});
    }
    EXPECT_EQ(listed, (std::vector<Listed>{
                          {ChangeKind::Deleted, In(L"remove-me.txt"), L"", false},
                          {ChangeKind::Modified, In(L"grow.txt"), L"", false},
                          {ChangeKind::PathChanged, In(L"renamed.txt"), In(L"rename-me.txt"), false},
                          {ChangeKind::Created, In(L"new-sub\\n.txt"), L"", false},
                          {ChangeKind::Created, In(L"made.txt"), L"", false},
                      }));
    ASSERT_NE(made_folder, nullptr) << "the folder made after the watch began is listed";
    EXPECT_EQ(made_folder->kind, ChangeKind::Created);
    EXPECT_TRUE(made_folder->is_directory);
    EXPECT_GT(made_folder->seq, reply.records.back().seq) << "it came after the first file made";

    // The folders' summaries count the same items.
    const FeedReply polled = feed.PollPaths(kUserSid, {watched.Path(), In(L"new-sub"), In(L"old-sub")}, 0);
    ASSERT_EQ(polled.path_states.size(), 3u);
    const PathChangeState& top = polled.path_states[0];
    EXPECT_EQ(top.change_count, 6u);
    EXPECT_EQ(top.kind_counts[static_cast<size_t>(ChangeKind::Created)], 3u);
    EXPECT_EQ(top.kind_counts[static_cast<size_t>(ChangeKind::Modified)], 1u);
    EXPECT_EQ(top.kind_counts[static_cast<size_t>(ChangeKind::Deleted)], 1u);
    EXPECT_EQ(top.kind_counts[static_cast<size_t>(ChangeKind::PathChanged)], 1u);
    EXPECT_TRUE(top.has_deleted);
    EXPECT_EQ(polled.path_states[1].change_count, 2u) << "the new folder itself and its file";
    EXPECT_EQ(polled.path_states[1].kind_counts[static_cast<size_t>(ChangeKind::Created)], 2u);
    EXPECT_EQ(polled.path_states[2].change_count, 0u) << "nothing changed in the old folder";

    // The client's first renewal after the restart learns that changes may have been missed while
    // the host was down.
    feed.Subscribe(kUserSid, true);
    EXPECT_EQ(feed.ReadChanges(kUserSid, watched.Path(), 0, 0, 200, -1).status, FeedStatus::Gap);

    // The merge folds base and log into a new base, which a host started afterwards loads alone.
    const uint64_t loaded_built = loaded.base_built;
    loaded.Merge(true, "forced");
    EXPECT_GT(loaded.base_built, loaded_built) << "the merged base is in force";
    std::vector<LiveNode> live_after_merge;
    {
        std::shared_lock shared(loaded.index_lock);
        EXPECT_EQ(loaded.overlay.Count(), 0);
        EXPECT_EQ(loaded.deleted_count, 0u);
        live_after_merge = LiveNodes(loaded);
        EXPECT_EQ(live_after_merge, live_before_stop);
    }
    Stop(loaded);
    std::string log_bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(DeltaLogPath(0), log_bytes));
    EXPECT_EQ(log_bytes.size(), kDeltaLogHeaderBytes) << "the merged base starts an empty log";
    Engine merged;
    ASSERT_TRUE(merged.LoadCache());
    std::shared_lock shared(merged.index_lock);
    EXPECT_EQ(LiveNodes(merged), live_after_merge);
    EXPECT_EQ(merged.NodeCount(), static_cast<int32_t>(live_after_merge.size())) << "no deleted node is kept";
    EXPECT_GE(merged.FindPath(In(L"renamed.txt")), 0);
    EXPECT_LT(merged.FindPath(In(L"rename-me.txt")), 0);
    EXPECT_LT(merged.FindPath(In(L"remove-me.txt")), 0);
}

}  // namespace
}  // namespace quorl::index
