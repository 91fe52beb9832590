// The engine as the index host runs it for a single folder, from Start to Stop and Start again: a
// message-only window receives its notifications, the folder is walked and watched, queries follow
// the files made, renamed and deleted there, a subscribed user's feed lists those changes, and a
// restarted engine answers from the saved index before its walk ends. The folder index runs on the
// real file system and clocks in user scope; the index folder and the watched folder are the
// test's own. Only the watched folder itself is changed: Wine reports no changes in subfolders
// that existed before the watch began. The waits end on the notifications; their bound only ends
// a failing test.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/engine/change_feed.h"
#include "index/engine/engine.h"
#include "index/host/file_name_query.h"
#include "tests/index/engine/host_window.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

constexpr wchar_t kFeedUser[] = L"S-1-5-21-0-0-0-1000";

// The names of the hits for "qx-", sorted.
std::vector<std::wstring> FoundNames(Engine& engine) {
    FileNameQuery query;
    query.text = L"qx-";
    query.limit = 100;
    query.ranked = false;
    std::vector<std::wstring> names;
    for (const FileNameHit& hit : engine.Query(query, nullptr, 0, nullptr).hits) names.push_back(hit.name);
    std::sort(names.begin(), names.end());
    return names;
}

class FolderEngineTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(window_.Get(), nullptr); }

    // Waits for change notifications until the query finds exactly `names`.
    bool ChangedUntilFound(Engine& engine, const std::vector<std::wstring>& names) {
        while (window_.AwaitNotification(kNotifyChanged)) {
            if (FoundNames(engine) == names) return true;
        }
        return false;
    }

    std::wstring In(const std::wstring& name) const { return watched_.Child(name); }

    test::HostWindow window_;
    test_merge::IndexFolder index_folder_;
    quorl::test::TempDir watched_;
};

TEST_F(FolderEngineTest, TheHostsFolderIsIndexedFollowedAndLoadedAgainAfterARestart) {
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"qx-alpha.txt"), "alpha"));
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"qx-beta.txt"), "beta"));
    ASSERT_TRUE(CreateDirectoryW(In(L"sub").c_str(), nullptr));
    ASSERT_TRUE(quorl::test::WriteBytes(In(L"sub\\qx-gamma.txt"), "gamma"));
    const std::vector<std::wstring> walked{L"qx-alpha.txt", L"qx-beta.txt", L"qx-gamma.txt"};
    const std::vector<std::wstring> changed{L"qx-delta.txt", L"qx-epsilon.txt", L"qx-gamma.txt"};
    {
        Engine engine;
        engine.index_root_override = watched_.Path();
        engine.Start(window_.Get(), test::kIndexMessage);
        ASSERT_TRUE(window_.AwaitNotification(kNotifyReady)) << "the walk ends with an index ready";
        EXPECT_EQ(FoundNames(engine), walked);
        EXPECT_EQ(engine.SubscribeChangeFeed(kFeedUser, true), 0);

        // A file made, another renamed and a third deleted; the feed keeps one entry per item.
        ASSERT_TRUE(quorl::test::WriteBytes(In(L"qx-delta.txt"), "delta"));
        ASSERT_TRUE(ChangedUntilFound(engine, {L"qx-alpha.txt", L"qx-beta.txt", L"qx-delta.txt", L"qx-gamma.txt"}))
            << "a file made";
        ASSERT_TRUE(MoveFileW(In(L"qx-beta.txt").c_str(), In(L"qx-epsilon.txt").c_str()));
        ASSERT_TRUE(ChangedUntilFound(engine, {L"qx-alpha.txt", L"qx-delta.txt", L"qx-epsilon.txt", L"qx-gamma.txt"}))
            << "a file renamed";
        ASSERT_TRUE(DeleteFileW(In(L"qx-alpha.txt").c_str()));
        ASSERT_TRUE(ChangedUntilFound(engine, changed)) << "a file deleted";

        const FeedReply reply = engine.change_feed.ReadChanges(kFeedUser, watched_.Path(), 0, 0, 200, -1);
        std::vector<std::pair<ChangeKind, std::wstring>> listed;
        for (const ChangeRecord& record : reply.records) listed.emplace_back(record.kind, record.path);
        EXPECT_EQ(listed, (std::vector<std::pair<ChangeKind, std::wstring>>{
                              {ChangeKind::Deleted, In(L"qx-alpha.txt")},
                              {ChangeKind::PathChanged, In(L"qx-epsilon.txt")},
                              {ChangeKind::Created, In(L"qx-delta.txt")},
                          }))
            << "newest first";
        ASSERT_EQ(reply.records.size(), 3u);
        EXPECT_EQ(reply.records[1].old_path, In(L"qx-beta.txt"));

        engine.Stop();
        EXPECT_FALSE(engine.running.load());
        EXPECT_FALSE(engine.worker_thread.joinable());
    }

    // The host starts again: its first notification comes once the saved index is loaded, which
    // answers before the walk that follows has ended.
    const size_t before_restart = window_.Received().size();
    Engine restarted;
    restarted.index_root_override = watched_.Path();
    restarted.Start(window_.Get(), test::kIndexMessage);
    ASSERT_TRUE(window_.AwaitNotification(kNotifyProgress));
    EXPECT_EQ(FoundNames(restarted), changed) << "the saved index answers at once";
    ASSERT_TRUE(window_.AwaitNotification(kNotifyReady)) << "the walk ends with an index ready";
    EXPECT_EQ(FoundNames(restarted), changed);
    EXPECT_EQ(window_.Received()[before_restart], kNotifyProgress);
    restarted.Stop();
}

}  // namespace
}  // namespace quorl::index
