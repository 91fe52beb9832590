// Directory watches on a real folder: files made, renamed and deleted in it reach the index
// through ReadDirectoryChangesW, and a burst that overflows the watch's buffer asks for a rebuild.
// Only the watched folder and folders made after the watch began are changed: Wine reports no
// changes in subfolders that existed before. The tests wait on the watches' events; the timeout
// only bounds a failure.

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// The bound starts anew with each ProcessUntil call; it is not shared by a whole test.
constexpr ULONGLONG kWatchFailureBoundMs = 30000;

class LiveDirectoryWatch : public ::testing::Test {
protected:
    // No worker is started: `running` is set by hand and the test's own thread applies the
    // changes. The override is set before the delta logs are opened, and it names a folder other
    // than the watched one, so index files do not mix with the changes under test.
    LiveDirectoryWatch() {
        SetIndexDirectoryOverride(index_folder.Path());
        engine.OpenDeltaLogs();
        engine.running.store(true);
    }
    // Watches and logs are let go while both folders still exist, since members are destroyed only
    // after this body. The override is set through a free function and outlives the fixture, so it
    // is cleared for the next test.
    ~LiveDirectoryWatch() override {
        engine.StopDirectoryWatches();
        engine.delta_logs.clear();
        SetIndexDirectoryOverride(std::wstring());
    }

    // Waits for the watches' reads and applies them until `done` holds; false when it still does
    // not after the failure bound.
    template <typename Done>
    bool ProcessUntil(Done done) {
        const ULONGLONG deadline = GetTickCount64() + kWatchFailureBoundMs;
        for (;;) {
            // Checked before the first wait, because a condition that already holds may get no
            // further event.
            if (IsDone(done)) return true;
            // Gathered again on each pass, so the wait uses the watches that exist after the last
            // processing.
            std::vector<HANDLE> events;
            for (const auto& watch : engine.dir_watches) events.push_back(watch->event.Get());
            const ULONGLONG now = GetTickCount64();
            // Without the deadline check the unsigned difference below would wrap: 16 ms late
            // gives 4294967280 as a DWORD, a wait of weeks. With no watches there is nothing to
            // wait on.
            if (events.empty() || now >= deadline) return false;
            const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                                        static_cast<DWORD>(deadline - now));
            // One last look, since the condition may have come true without a new event.
            if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED) return IsDone(done);
            engine.ProcessDirectoryWatches();
        }
    }

    template <typename Done>
    bool IsDone(Done& done) {
        // The lock covers only the predicate and is released on return, so ProcessUntil does not
        // hold it while it waits or processes changes.
        std::shared_lock shared(engine.index_lock);
        return done();
    }

    // Gives the node's index, or a negative value when the path has no node. The name is relative
    // to the watched folder and may hold a subfolder.
    int32_t Find(const std::wstring& name) const { return engine.FindPath(watched.Child(name)); }

    quorl::test::TempDir watched;
    quorl::test::TempDir index_folder;
    Engine engine;
};

TEST_F(LiveDirectoryWatch, FilesMadeRenamedAndDeletedReachTheIndex) {
    // The two unusable paths come first, so the test also shows that they do not keep the later
    // one from its watch.
    engine.StartDirectoryWatches({std::wstring(), watched.Child(L"missing"), watched.Path()});
    ASSERT_EQ(engine.dir_watches.size(), 1u) << "an empty path and a missing folder get no watch";
    EXPECT_EQ(engine.dir_watches[0]->root, watched.Path());
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    engine.notify_window = window;
    engine.notify_message = WM_APP + 1;

    ASSERT_TRUE(quorl::test::WriteBytes(watched.Child(L"a.txt"), "hello"));
    // Creation and writing can be reported apart, so a.txt may be indexed before its 5 bytes
    // count. Waiting for the name alone could end too early.
    ASSERT_TRUE(ProcessUntil([&] { return Find(L"a.txt") >= 0 && engine.GetNodeDetails(Find(L"a.txt")).size == 5; }));
    const int32_t file = Find(L"a.txt");
    EXPECT_EQ(engine.GetNode(file).flags & NodeFlags::Directory, 0);
    EXPECT_GT(engine.commit_count.load(), 1u) << "the count starts at one";
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, window, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(message.wParam, 2u) << "a read that changed the index tells the host";

    ASSERT_TRUE(CreateDirectoryW(watched.Child(L"sub").c_str(), nullptr));
    ASSERT_TRUE(quorl::test::WriteBytes(watched.Child(L"sub\\b.txt"), "bb"));
    ASSERT_TRUE(ProcessUntil([&] { return Find(L"sub\\b.txt") >= 0; }));
    EXPECT_NE(engine.GetNode(Find(L"sub")).flags & NodeFlags::Directory, 0);

    ASSERT_TRUE(MoveFileW(watched.Child(L"a.txt").c_str(), watched.Child(L"c.txt").c_str()));
    // A rename arrives as an old-name and a new-name record. Asking for both conditions rules out
    // a state where only one has been applied.
    ASSERT_TRUE(ProcessUntil([&] { return Find(L"c.txt") >= 0 && Find(L"a.txt") < 0; }));
    EXPECT_EQ(Find(L"c.txt"), file) << "a renamed file keeps its node";

    ASSERT_TRUE(DeleteFileW(watched.Child(L"sub\\b.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryW(watched.Child(L"sub").c_str()));
    ASSERT_TRUE(ProcessUntil([&] { return Find(L"sub") < 0; }));

    std::vector<ChangeRecord> journal;
    engine.change_journal.CollectSince(0, 10000, journal);
    // Looks only for presence: order and extra records do not matter, but kind, path and old path
    // must all match.
    const auto published = [&](ChangeKind kind, const std::wstring& path, const std::wstring& old_path) {
        for (const ChangeRecord& record : journal) {
            if (record.kind == kind && record.path == path && record.old_path == old_path) return true;
        }
        return false;
    };
    EXPECT_TRUE(published(ChangeKind::Created, watched.Child(L"a.txt"), std::wstring()));
    EXPECT_TRUE(published(ChangeKind::PathChanged, watched.Child(L"c.txt"), watched.Child(L"a.txt")));
    EXPECT_TRUE(published(ChangeKind::Deleted, watched.Child(L"sub\\b.txt"), std::wstring()));
    EXPECT_TRUE(published(ChangeKind::Deleted, watched.Child(L"sub"), std::wstring()));
    // With no rebuild asked for, the changes above must have come from the watch's own records.
    EXPECT_FALSE(engine.rebuild_requested.load());
    EXPECT_FALSE(engine.rebuild_pending.load());

    // Stopped before the window is destroyed, as the engine still holds its handle. The fixture's
    // destructor calls this again with no watches left.
    engine.StopDirectoryWatches();
    EXPECT_TRUE(engine.dir_watches.empty());
    DestroyWindow(window);
}

TEST_F(LiveDirectoryWatch, ABurstThatOverflowsTheBufferAsksForARebuild) {
    engine.StartDirectoryWatches({watched.Path()});
    ASSERT_EQ(engine.dir_watches.size(), 1u);
    // Stands for half a rename: an old name, kept under the watch's root, whose new name has not
    // arrived.
    engine.pending_old_paths[watched.Path()] = watched.Child(L"old-name");
    ASSERT_TRUE(quorl::test::WriteBytes(watched.Child(L"first.txt"), ""));
    ASSERT_EQ(WaitForSingleObject(engine.dir_watches[0]->event.Get(), static_cast<DWORD>(kWatchFailureBoundMs)),
              WAIT_OBJECT_0);

    // While the completed read waits to be collected, far more changes than 64 KiB of records hold.
    const std::wstring padding(100, L'x');
    // Each name has at least 101 characters, so its record takes at least 12 + 202 = 214 bytes.
    // Even one record per file makes 1500 × 214 = 321000 bytes, well over 65536.
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(quorl::test::WriteBytes(watched.Child(padding + std::to_wstring(i)), ""));
    }
    // Read before any processing, so the increase checked below comes from handling the overflow.
    const uint64_t generation = engine.feed_generation.load();
    ASSERT_TRUE(ProcessUntil([&] { return engine.rebuild_requested.load(); }));
    EXPECT_TRUE(engine.rebuild_pending.load());
    EXPECT_GT(engine.feed_generation.load(), generation);
    EXPECT_EQ(engine.pending_old_paths.count(watched.Path()), 0u) << "the lost changes take the old name along";
    EXPECT_EQ(engine.dir_watches.size(), 1u) << "the watch goes on";
}

}  // namespace
}  // namespace quorl::index
