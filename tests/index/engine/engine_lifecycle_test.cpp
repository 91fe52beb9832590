// Starting and stopping the engine, as the host does: a second Start stops the first worker, a Stop
// without a start does no harm, a machine-scope start without a configuration ends its worker, an
// engine destroyed while it runs stops first, a folder index never reloads the volume list, a wait
// that fails is followed by one on the wake event alone, and a saved index written by an older
// build is told from one of this build. The folder indexes here walk a listing the fake gives for a
// folder the test made; the waits end on notifications or on the worker reaching its wait, their
// bounds only end a failing test.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/change_feed.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/shard_store.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/host_window.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

constexpr wchar_t kLifecycleUser[] = L"S-1-5-21-0-0-0-1001";
constexpr wchar_t kQuietUser[] = L"S-1-5-21-0-0-0-1002";

fs::DirEntry ListedFile(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = 4;
    entry.attributes = FILE_ATTRIBUTE_NORMAL;
    return entry;
}

class EngineLifecycleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window_.Get(), nullptr);
        access_.SetListing(folder_.Path(), {ListedFile(L"one.txt"), ListedFile(L"two.txt")});
    }
    void TearDown() override { SetMachineScope(false); }

    // Starts a folder index of the test's folder and waits for its walk to end and its worker to wait.
    void StartFolderIndex(Engine& engine) {
        engine.index_root_override = folder_.Path();
        engine.Start(window_.Get(), test::kIndexMessage);
        ASSERT_TRUE(window_.AwaitNotification(kNotifyReady));
        waits_ = access_.AwaitIdle(waits_ + 1);
        ASSERT_NE(waits_, 0u);
    }

    test::HostWindow window_;
    test_merge::IndexFolder index_folder_;
    quorl::test::TempDir folder_;
    test::FakeVolumeAccess access_;
    size_t waits_ = 0;
};

TEST_F(EngineLifecycleTest, AStopWithoutAStartDoesNoHarm) {
    Engine engine(access_);
    engine.notify_window = window_.Get();
    engine.notify_message = test::kIndexMessage;
    engine.SetStatusText(L"unchanged");
    engine.Stop();
    engine.Stop();
    EXPECT_FALSE(engine.running.load());
    EXPECT_FALSE(engine.worker_thread.joinable());
    EXPECT_FALSE(engine.wake_event);
    EXPECT_EQ(engine.GetStatusText(), L"unchanged");
    window_.TakeArrived();
    EXPECT_TRUE(window_.Received().empty()) << "nothing posted";
    EXPECT_TRUE(access_.Waits().empty());
}

TEST_F(EngineLifecycleTest, ASecondStartStopsTheFirstWorker) {
    Engine engine(access_);
    ASSERT_NO_FATAL_FAILURE(StartFolderIndex(engine));
    // A subscription wakes the worker for a pass; only once it waits again is the count of its
    // waits settled.
    engine.SubscribeChangeFeed(kLifecycleUser, true);
    waits_ = access_.AwaitIdle(waits_ + 1);
    EXPECT_EQ(waits_, 2u) << "the subscription woke the worker";
    // A subscription that wakes nobody is written by the worker's final flush alone.
    engine.change_feed.Subscribe(kQuietUser, true);
    const std::wstring feed_file = ChangeFeed::FeedFilePath(EnsureIndexDirectory(), kQuietUser);
    EXPECT_FALSE(quorl::test::FileExists(feed_file));

    engine.Start(window_.Get(), test::kIndexMessage);
    EXPECT_TRUE(quorl::test::FileExists(feed_file)) << "the first worker's stop wrote the feed";
    ASSERT_TRUE(window_.AwaitNotification(kNotifyReady));
    waits_ = access_.AwaitIdle(waits_ + 1);
    ASSERT_NE(waits_, 0u);
    EXPECT_EQ(waits_, 3u) << "the first worker waited twice and ended";
    EXPECT_TRUE(engine.running.load());
    EXPECT_TRUE(engine.ready.load());
    EXPECT_EQ(engine.dir_watches.size(), 1u) << "one worker watches the folder";

    engine.Stop();
    EXPECT_FALSE(engine.running.load());
    EXPECT_FALSE(engine.worker_thread.joinable());
    EXPECT_FALSE(engine.wake_event);
    EXPECT_TRUE(engine.dir_watches.empty());
    EXPECT_FALSE(engine.ready.load());
    EXPECT_FALSE(engine.worker_started.load()) << "folder totals no longer wait for a worker";
    EXPECT_EQ(engine.NodeCount(), 0) << "the index is let go with its base";
    engine.Stop();
    EXPECT_EQ(access_.Waits().size(), 3u);
}

TEST_F(EngineLifecycleTest, ARequestToStopEndsTheWorkersWaitWithoutWaitingForIt) {
    Engine engine(access_);
    ASSERT_NO_FATAL_FAILURE(StartFolderIndex(engine));
    engine.RequestStop();
    EXPECT_FALSE(engine.running.load());
    EXPECT_TRUE(access_.AwaitWaitEnded(waits_)) << "the worker was woken";
    EXPECT_TRUE(engine.worker_thread.joinable()) << "left for Stop to join";
    engine.Stop();
    EXPECT_EQ(access_.Waits().size(), waits_) << "no pass waited again";
}

TEST_F(EngineLifecycleTest, AMachineScopeStartWithoutItsConfigurationEndsTheWorker) {
    SetMachineScope(true);
    access_.SetConfiguration(IndexConfig{}, false);
    Engine engine(access_);
    engine.Start(window_.Get(), test::kIndexMessage);
    ASSERT_TRUE(window_.AwaitNotification(kNotifyProgress));
    EXPECT_EQ(engine.GetStatusText(), L"索引配置为空或损坏");
    EXPECT_TRUE(engine.running.load()) << "started, with no worker";
    engine.Stop();
    EXPECT_TRUE(access_.Waits().empty()) << "the worker never reached its loop";
    EXPECT_EQ(access_.VolumeListings(), 0u);
}

TEST_F(EngineLifecycleTest, AnEngineDestroyedWhileItRunsStopsFirst) {
    {
        Engine engine(access_);
        ASSERT_NO_FATAL_FAILURE(StartFolderIndex(engine));
        engine.SubscribeChangeFeed(kLifecycleUser, true);
    }
    EXPECT_TRUE(quorl::test::FileExists(ChangeFeed::FeedFilePath(EnsureIndexDirectory(), kLifecycleUser)));
}

TEST_F(EngineLifecycleTest, AFailedWaitFallsBackToTheWakeEventAloneInsteadOfRunningPassesBackToBack) {
    Engine engine(access_);
    ASSERT_NO_FATAL_FAILURE(StartFolderIndex(engine));
    ASSERT_EQ(engine.dir_watches.size(), 1u);
    // The wait in progress ends, and the next wait to begin fails. The folder's watch may wake the
    // worker on its own as well, so the failed wait is found by its mark, not by its place.
    access_.FailWaits(1);
    access_.ExpireWaits(1);
    std::vector<test::FakeVolumeAccess::WaitCall> calls;
    size_t failed = 0;
    for (size_t count = waits_ + 1;; ++count) {
        count = access_.AwaitIdle(count);
        ASSERT_NE(count, 0u) << "the worker stopped waiting";
        calls = access_.Waits();
        failed = 0;
        while (failed < calls.size() && !calls[failed].failed) ++failed;
        if (failed + 1 < calls.size()) break;
    }
    EXPECT_EQ(calls[failed].handles.size(), 2u) << "the wake event and the folder's watch";
    const test::FakeVolumeAccess::WaitCall& next = calls[failed + 1];
    ASSERT_EQ(next.handles.size(), 1u) << "no pass ran between the failed wait and the next";
    EXPECT_EQ(next.handles[0], engine.wake_event.Get());
    EXPECT_EQ(next.timeout_ms, kWorkerWaitMs);
    engine.Stop();
}

TEST_F(EngineLifecycleTest, AFolderIndexNeverReloadsTheVolumeList) {
    quorl::test::TempDir profile;
    access_.SetProfileFolder(profile.Path());
    access_.SetListing(profile.Path(), {ListedFile(L"p.txt")});
    // Without administrator rights and without a folder named, the profile folder is indexed; the
    // worker still lists the volumes every 30 s.
    access_.SetUserAdmin(false);
    const struct {
        const char* what;
        bool override_folder;
        uint64_t reloads;
    } cases[] = {
        {"the host names the folder", true, 0},
        {"the profile folder", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine(access_);
        if (c.override_folder) engine.index_root_override = folder_.Path();
        engine.Start(window_.Get(), test::kIndexMessage);
        ASSERT_TRUE(window_.AwaitNotification(kNotifyReady));
        waits_ = access_.AwaitIdle(waits_ + 1);
        ASSERT_NE(waits_, 0u);
        const uint64_t listings = access_.VolumeListings();
        for (int pass = 0; pass < 3; ++pass) {
            access_.AdvanceTick(30000);
            access_.ExpireWaits(1);
            waits_ = access_.AwaitIdle(waits_ + 1);
            ASSERT_NE(waits_, 0u);
        }
        EXPECT_EQ(access_.VolumeListings() - listings, c.reloads);
        engine.Stop();
    }
}

TEST(SavedIndexOutdated, AnOlderVersionOrAnUnusableSingleCharacterTableIsOutdated) {
    test_merge::IndexFolder folder;
    Engine engine;
    EXPECT_FALSE(engine.SavedIndexOutdated()) << "nothing mapped";
    ASSERT_TRUE(test_merge::PublishBase(engine));
    const struct {
        const char* what;
        uint32_t version;
        bool usable;
        bool outdated;
    } cases[] = {
        {"this build's", kSnapshotVersion, true, false},
        {"one version older", kSnapshotVersion - 1, true, true},
        {"the oldest read", kOldestSnapshotVersion, true, true},
        {"an unusable single-character table", kSnapshotVersion, false, true},
    };
    std::lock_guard exclusive(engine.index_lock);
    for (const auto& c : cases) {
        engine.base.format_version = c.version;
        engine.base.char_table_usable = c.usable;
        EXPECT_EQ(engine.SavedIndexOutdated(), c.outdated) << c.what;
    }
}

}  // namespace
}  // namespace quorl::index
