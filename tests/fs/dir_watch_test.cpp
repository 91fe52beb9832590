/*
 * Drives DirWatch first on real folders and then through DirWatchEnvironment hooks that replace
 * the open, the read, the wait, the oplock request and the cancellation. Batches arrive on the
 * watch's own thread and are collected in a BatchLog, which the test thread polls with WaitUntil.
 * A reset batch carries no events and tells the receiver to look at the folder afresh; the first
 * one comes when a read is in place. For that reason a test waits for it, or for IsActive, before
 * it changes the folder. Hooks and logs are held by shared_ptr because the watch thread may still
 * use them after Stop.
 */
#include "fs/dir_watch.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "fs/dir_watch_state.h"
#include "fs/path_forms.h"
#include "tests/fs/dir_watch_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using namespace quorl::test;
using namespace quorl::test::watch;
using quorl::fs::DirNotifyEvent;
using quorl::fs::DirWatch;
using quorl::fs::DirWatchEnvironment;

TEST(IsLocalExtendedPath, OnlyExtendedLocalPathsQualify) {
    struct Case {
        const char* name;
        std::wstring path;
        bool expected;
    };
    // The prefix alone does not qualify a path: UNC is matched in either case, and the GLOBALROOT
    // row reaches a network share without the word UNC in it.
    const Case cases[] = {
        {"extended drive path", L"\\\\?\\C:\\data", true},
        {"extended network path", L"\\\\?\\UNC\\server\\share", false},
        {"extended network path in lower case", L"\\\\?\\unc\\server\\share", false},
        {"network path through the network provider", L"\\\\?\\GLOBALROOT\\Device\\Mup\\server\\share", false},
        {"plain drive path", L"C:\\data", false},
        {"plain network path", L"\\\\server\\share", false},
        {"empty", std::wstring(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::fs::IsLocalExtendedPath(c.path), c.expected) << c.name;
}

// --- Real folders ----------------------------------------------------------------------------

TEST_F(DirWatchTest, ReportsChangesAfterOneInitialReset) {
    struct Case {
        const char* name;
        bool recursive;
        std::vector<std::wstring> files_before;
        std::vector<std::wstring> folders_before;
        std::function<bool(const TempDir&)> change;
        std::vector<DirNotifyEvent> expected;
    };
    // The two rename rows differ only in the recursive flag: a recursive watch also reports the
    // old name as an event of its own, while a plain one folds it into the event for the new name.
    const Case cases[] = {
        {"create a file",
         false,
         {},
         {},
         [](const TempDir& d) { return Touch(d.Child(L"new.txt")); },
         {Ev(1, L"new.txt")}},
        {"delete a file",
         false,
         {L"gone.txt"},
         {},
         [](const TempDir& d) { return DeleteFileW(d.Child(L"gone.txt").c_str()) != 0; },
         {Ev(2, L"gone.txt")}},
        {"modify a file",
         false,
         {L"data.txt"},
         {},
         [](const TempDir& d) { return WriteBytes(d.Child(L"data.txt"), "longer content"); },
         {Ev(3, L"data.txt")}},
        {"rename, not recursive",
         false,
         {L"old.txt"},
         {},
         [](const TempDir& d) { return MoveFileW(d.Child(L"old.txt").c_str(), d.Child(L"new.txt").c_str()) != 0; },
         {Ev(5, L"new.txt", L"old.txt")}},
        {"rename, recursive",
         true,
         {L"old.txt"},
         {},
         [](const TempDir& d) { return MoveFileW(d.Child(L"old.txt").c_str(), d.Child(L"new.txt").c_str()) != 0; },
         {Ev(4, L"old.txt"), Ev(5, L"new.txt", L"old.txt")}},
        {"create a folder",
         false,
         {},
         {},
         [](const TempDir& d) { return CreateDirectoryW(d.Child(L"folder").c_str(), nullptr) != 0; },
         {Ev(1, L"folder")}},
        {"file in a new subfolder, recursive",
         true,
         {},
         {},
         [](const TempDir& d) {
             return CreateDirectoryW(d.Child(L"sub").c_str(), nullptr) && Touch(d.Child(L"sub\\inner.txt"));
         },
         {Ev(1, L"sub"), Ev(1, L"sub\\inner.txt")}},
        {"file in a new subfolder, not recursive",
         false,
         {},
         {},
         [](const TempDir& d) {
             return CreateDirectoryW(d.Child(L"sub").c_str(), nullptr) && Touch(d.Child(L"sub\\inner.txt")) &&
                    Touch(d.Child(L"marker"));
         },
         // The marker shows that the subfolder's file was passed over, not merely late.
         {Ev(1, L"sub"), Ev(1, L"marker")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& f : c.folders_before) ASSERT_TRUE(CreateDirectoryW(dir.Child(f).c_str(), nullptr));
        // Files and folders a case needs are made before Start, so their creation does not show up
        // among the events.
        for (const auto& f : c.files_before) ASSERT_TRUE(Touch(dir.Child(f)));
        auto log = std::make_shared<BatchLog>();
        DirWatch watch;
        ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), c.recursive));
        EXPECT_EQ(watch.Path(), quorl::fs::ToExtendedPath(dir.Path()));
        // The change may only be made after this first batch. A folder handle records changes from
        // its first read on, so an earlier change could go unreported.
        ASSERT_TRUE(WaitUntil([&] { return log->Size() >= 1; }));
        const Batch first = log->Batches().front();
        EXPECT_TRUE(first.reset);
        EXPECT_TRUE(first.events.empty());
        EXPECT_TRUE(watch.IsActive());

        ASSERT_TRUE(c.change(dir));
        // A subsequence is enough because the system may add records of its own, such as a
        // modification next to the creation of a file.
        EXPECT_TRUE(WaitUntil([&] { return log->HasSubsequence(c.expected); }))
            << "got " << ::testing::PrintToString(log->Events());
        // Still the initial one: ordinary changes arrive as events and do not bring about another
        // reset.
        EXPECT_EQ(log->Resets(), 1u);
        // A backslash in a name would mean a path inside a subfolder, which a plain watch must
        // leave out.
        if (!c.recursive) {
            for (const DirNotifyEvent& e : log->Events()) {
                EXPECT_EQ(e.name.find(L'\\'), std::wstring::npos) << Narrow(e.name);
            }
        }
        watch.Stop();
        EXPECT_FALSE(watch.IsActive());
    }
}

TEST_F(DirWatchTest, NoCallbackAfterStopReturns) {
    TempDir dir;
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto late_calls = std::make_shared<std::atomic<int>>(0);
    auto log = std::make_shared<BatchLog>();
    auto witness_log = std::make_shared<BatchLog>();
    DirWatch witness;
    DirWatch watch;
    // The witness watches the same folder and is not stopped, so it shows when a later change has
    // passed through the system.
    ASSERT_TRUE(witness.Start(dir.Path(), witness_log->WatchCallback(witness_log), false));
    ASSERT_TRUE(watch.Start(
        dir.Path(),
        [log, stopped, late_calls](bool reset, std::vector<DirNotifyEvent> events) {
            if (stopped->load()) ++*late_calls;
            log->Push({std::wstring(), reset, std::move(events)});
        },
        false));
    ASSERT_TRUE(WaitUntil([&] { return log->Size() >= 1 && witness_log->Size() >= 1; }));

    // Keep changes coming while the watch stops, so a read completes around Stop.
    std::atomic<bool> churn{true};
    std::thread writer([&] {
        // The index wraps at 50, so i = 50 writes churn0 again and the folder holds at most fifty
        // of these files.
        for (int i = 0; churn.load(); ++i) Touch(dir.Child(L"churn" + std::to_wstring(i % 50)));
    });
    const bool saw_churn = WaitUntil([&] { return !log->Events().empty(); });
    watch.Stop();
    // Set only once Stop has returned, so a callback that overlaps Stop is allowed and one that
    // starts later is counted.
    stopped->store(true);
    churn.store(false);
    writer.join();
    // This is asserted only after the join. An early return with the writer still joinable would
    // end the whole process through std::terminate.
    ASSERT_TRUE(saw_churn);

    // Once the witness sees a change made after Stop, the stopped watch would have seen it too.
    ASSERT_TRUE(Touch(dir.Child(L"after-stop.txt")));
    ASSERT_TRUE(WaitUntil([&] { return witness_log->HasEvent(Ev(1, L"after-stop.txt")); }));
    EXPECT_EQ(late_calls->load(), 0);
    EXPECT_FALSE(log->HasEvent(Ev(1, L"after-stop.txt")));
}

TEST_F(DirWatchTest, StopWaitsForARunningCallback) {
    TempDir dir;
    // Lives on the heap and is shared with the callback, which runs on the watch thread and may
    // outlast the test body if an assertion fails.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
        std::atomic<bool> stop_returned{false};
        std::atomic<bool> finished_after_stop{false};
    };
    auto shared = std::make_shared<Shared>();
    DirWatch watch;
    ASSERT_TRUE(watch.Start(
        dir.Path(),
        [shared](bool reset, std::vector<DirNotifyEvent>) {
            // The initial reset has to pass straight through. Were it held at the gate, the test
            // would block on the wrong batch.
            if (reset) return;
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->entered = true;
            shared->changed.notify_all();
            shared->changed.wait(lock, [&] { return shared->open; });
            // Looks at the flag as the callback's last step. If Stop returned during the 200 ms
            // pause, the flag is already true here and the early return is recorded.
            if (shared->stop_returned.load()) shared->finished_after_stop.store(true);
        },
        false));
    // This callback logs nothing, so IsActive takes the place of the first reset as the sign that
    // the folder can be changed.
    ASSERT_TRUE(WaitUntil([&] { return watch.IsActive(); }));
    ASSERT_TRUE(Touch(dir.Child(L"hold.txt")));
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        // Stop may only begin once the callback is known to be running. Otherwise there would be
        // nothing for it to wait for.
        ASSERT_TRUE(shared->changed.wait_for(lock, kTimeout, [&] { return shared->entered; }));
    }
    // Stop needs a thread of its own: it blocks until the callback ends, and the callback ends
    // only when this thread opens the gate.
    std::thread stopper([&] {
        watch.Stop();
        shared->stop_returned.store(true);
    });
    // Give a Stop that does not wait for the callback the chance to return before the callback ends.
    std::this_thread::sleep_for(200ms);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->open = true;
    }
    shared->changed.notify_all();
    stopper.join();
    EXPECT_TRUE(shared->stop_returned.load());
    EXPECT_FALSE(shared->finished_after_stop.load());
}

// An open that waits as one on a server that stopped answering does: a read from a pipe nobody
// writes, which nothing but a cancellation of the thread's synchronous I/O ends.
struct HangingOpen {
    HangingOpen() {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        // If the pipe cannot be made, both ends stay empty, and the test's assertion on read_end
        // catches that before a watch is started.
        if (CreatePipe(&read, &write, nullptr, 0)) {
            read_end.Reset(read);
            write_end.Reset(write);
        }
    }
    // Ends a read that was never cancelled, so that the watch thread can finish after a failure.
    void Release() {
        DWORD written = 0;
        // One byte is enough, since the hook asks for exactly one.
        WriteFile(write_end.Get(), "x", 1, &written, nullptr);
    }

    quorl::common::UniqueKernelHandle read_end;
    // Has to stay open while the read waits. Closing the last write end would end the read with a
    // broken pipe instead of leaving it hanging.
    quorl::common::UniqueKernelHandle write_end;
    // These are manual-reset events, so they stay set: a wait that begins after the signal still
    // succeeds.
    quorl::common::UniqueKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    quorl::common::UniqueKernelHandle may_begin{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    quorl::common::UniqueKernelHandle returned{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Written before the returned event is set, so the test may read it once that event has been
    // seen.
    std::atomic<bool> aborted{false};
};

TEST_F(DirWatchTest, StopEndsAnOpenThatHangsAndFreesTheWatchsPlace) {
    struct Case {
        const char* name;
        // The thread is past its last look at the stop but not yet inside the call when Stop runs,
        // so a single cancellation finds nothing to cancel.
        bool stop_before_the_call;
    };
    const Case cases[] = {
        {"stopped while the open waits", false},
        {"stopped just before the open begins", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hang = std::make_shared<HangingOpen>();
        ASSERT_TRUE(hang->read_end && hang->entered && hang->may_begin && hang->returned);
        DirWatchEnvironment env;
        // The hook owns its share of the pipe and a copy of the flag, because it can still be
        // running after the watch object has been destroyed.
        env.open_folder = [hang, before = c.stop_before_the_call](const std::wstring&) -> HANDLE {
            SetEvent(hang->entered.Get());
            // may_begin is set only after Stop has returned, so the read below starts when the
            // first cancellation has already gone by. Only a repeated one can end it.
            if (before) WaitForSingleObject(hang->may_begin.Get(), 30000);
            char byte = 0;
            DWORD read = 0;
            const BOOL ok = ReadFile(hang->read_end.Get(), &byte, 1, &read, nullptr);
            hang->aborted.store(!ok && GetLastError() == ERROR_OPERATION_ABORTED);
            SetEvent(hang->returned.Get());
            // Comes last because the calls above may overwrite the thread's last error. The watch
            // is to see a failed open of an unreachable network path.
            SetLastError(ERROR_BAD_NETPATH);
            return INVALID_HANDLE_VALUE;
        };
        auto log = std::make_shared<BatchLog>();
        // A weak reference shows when the state is gone without keeping it alive itself, as a
        // shared_ptr held here would.
        std::weak_ptr<DirWatch::State> state;
        {
            DirWatch watch(std::move(env));
            ASSERT_TRUE(watch.Start(L"\\\\quorl-dead-server.invalid\\share", log->WatchCallback(log), false));
            state = watch.SharedState();
            ASSERT_EQ(WaitForSingleObject(hang->entered.Get(), 30000), WAIT_OBJECT_0);
            // In the second case the open cannot go on before the next line, so a Stop that waited
            // for the open would sit here until the hook's 30 second limit.
            watch.Stop();
            SetEvent(hang->may_begin.Get());
        }
        const bool returned = WaitForSingleObject(hang->returned.Get(), 10000) == WAIT_OBJECT_0;
        // Lets the thread finish after a failure, so that it does not keep its place among the
        // live watches in later tests.
        if (!returned) hang->Release();
        EXPECT_TRUE(returned) << "the open was not cancelled";
        EXPECT_TRUE(hang->aborted.load());
        // The watch object is gone by now, so the state expires when the last remaining owner,
        // such as the thread, lets go of it.
        EXPECT_TRUE(WaitUntil([&] { return state.expired(); })) << "the stopped watch keeps its place";
        EXPECT_EQ(log->Size(), 0u);
    }
}

TEST_F(DirWatchTest, FolderThatNeverOpensIsRetriedEverySecondWithoutCallbacks) {
    TempDir dir;
    std::wstring with_nul = dir.Child(L"x");
    // Puts a real NUL in the middle of the path. A call that takes a C string would end at "x" and
    // work on a different name.
    with_nul.push_back(L'\0');
    with_nul += L"y";
    struct Case {
        const char* name;
        std::wstring path;
    };
    const Case cases[] = {
        {"missing folder", dir.Child(L"never-there")},
        {"path without an extended form", with_nul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto waits = std::make_shared<WaitRecorder>();
        DirWatchEnvironment env;
        env.wait_for_stop = WaitRecorder::Hook(waits);
        auto log = std::make_shared<BatchLog>();
        DirWatch watch(env);
        ASSERT_TRUE(watch.Start(c.path, log->WatchCallback(log), false));
        // Three waits show a repeating retry. Each one has to ask for the same 1000 ms, so a
        // failing open does not back off the way failing reads do.
        ASSERT_TRUE(WaitUntil([&] { return waits->Waits().size() >= 3; }));
        for (DWORD ms : waits->Waits()) EXPECT_EQ(ms, 1000u);
        EXPECT_FALSE(watch.IsActive());
        EXPECT_EQ(log->Size(), 0u);
    }
}

TEST_F(DirWatchTest, EmptyPathDoesNotStart) {
    DirWatch watch;
    auto log = std::make_shared<BatchLog>();
    // Unlike a missing folder, which starts and is retried, an empty path is refused at once: no
    // state is made and no place is taken.
    EXPECT_FALSE(watch.Start(std::wstring(), log->WatchCallback(log), false));
    EXPECT_EQ(DirWatch::LiveStateCount(), 0u);
    EXPECT_FALSE(watch.IsActive());
    EXPECT_EQ(watch.SharedState(), nullptr);
}

// Takes the watched folder away with `take_away`; with `recreate_at_once` a new folder of the same
// name appears at once, else only after the watch has been seen retrying.
void ExpectWatchFollowsTheFolderAtItsPath(const std::function<bool(const std::wstring&)>& take_away,
                                          bool recreate_at_once) {
    TempDir dir;
    // A folder below the temporary one, so it can be renamed or removed while its parent stays in
    // place for the new one.
    const std::wstring folder = dir.Child(L"watched");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    auto log = std::make_shared<BatchLog>();
    auto waits = std::make_shared<WaitRecorder>();
    DirWatchEnvironment env;
    env.wait_for_stop = WaitRecorder::Hook(waits);
    DirWatch watch(env);
    ASSERT_TRUE(watch.Start(folder, log->WatchCallback(log), false));
    // Settles the starting point: one reset and a working read. The count of three further down
    // builds on it.
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() == 1 && watch.IsActive(); }));

    ASSERT_TRUE(take_away(folder));
    if (recreate_at_once) {
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    } else {
        ASSERT_TRUE(WaitUntil([&] { return log->Resets() >= 2; }));
        // With the folder gone the watch keeps trying to open it and is not watching meanwhile.
        const auto retries = [&] {
            const auto all = waits->Waits();
            // Counts only the 1000 ms waits of a failed open, as other waits with other lengths
            // may be recorded along the way.
            return std::count(all.begin(), all.end(), 1000u);
        };
        ASSERT_TRUE(WaitUntil([&] { return retries() >= 2; }));
        EXPECT_FALSE(watch.IsActive());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    // One reset when the folder was found replaced, another once the new folder's read is in place.
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() >= 3 && watch.IsActive(); }));
    ASSERT_TRUE(Touch(folder + L"\\fresh.txt"));
    EXPECT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"fresh.txt")); }));
    watch.Stop();
}

// The rename keeps the folder under the same parent, and the watch's open handle stays with the
// moved folder. The watch therefore has to find out that its path no longer leads to what it
// holds.
bool RenameAway(const std::wstring& folder) { return MoveFileW(folder.c_str(), (folder + L"-moved").c_str()) != 0; }

TEST_F(DirWatchTest, FolderRenamedAwayAndRecreatedIsWatchedAgain) {
    ExpectWatchFollowsTheFolderAtItsPath(RenameAway, false);
}

TEST_F(DirWatchTest, FolderReplacedByAnotherOfTheSameNameIsWatchedAgain) {
    // Here the new folder is there at once, so a retry may succeed the first time. The watch has
    // to tell the two folders apart although the path opens without a failure.
    ExpectWatchFollowsTheFolderAtItsPath(RenameAway, true);
}

TEST_F(DirWatchTest, DeletedAndRecreatedFolderIsWatchedAgain) {
    QUORL_SKIP_UNDER_WINE(
        "Wine keeps a deleted folder while the watch holds it open and lets it be opened "
        "again, so the watch never learns of the deletion; Windows refuses the open of a "
        "folder whose deletion is pending, and the watch resets and retries.");
    ExpectWatchFollowsTheFolderAtItsPath(
        [](const std::wstring& folder) { return RemoveDirectoryW(folder.c_str()) != 0; }, false);
}

TEST_F(DirWatchTest, RecursiveWatchSeesSubfoldersThatExistedBeforeIt) {
    QUORL_SKIP_UNDER_WINE(
        "Wine's subtree watches report only subfolders created after the watch began; "
        "Windows reports {1, \"sub\\inner.txt\"} for a subfolder that already existed.");
    TempDir dir;
    // Made before Start, since this test is about subfolders that the watch did not see being
    // created.
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"sub").c_str(), nullptr));
    auto log = std::make_shared<BatchLog>();
    DirWatch watch;
    ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), true));
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() == 1; }));
    ASSERT_TRUE(Touch(dir.Child(L"sub\\inner.txt")));
    EXPECT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"sub\\inner.txt")); }));
    watch.Stop();
}

TEST_F(DirWatchTest, OverflowGivesAResetInsteadOfAPartialBatch) {
    TempDir dir;
    auto log = std::make_shared<BatchLog>();
    auto waits = std::make_shared<WaitRecorder>();
    DirWatchEnvironment env;
    env.wait_for_stop = WaitRecorder::Hook(waits);
    DirWatch watch(env);
    ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), false));
    ASSERT_TRUE(WaitUntil([&] { return log->Size() >= 1; }));

    // Hold the watch thread inside the callback of the first plain batch, so that no read is in place
    // while far more changes than the 64 KiB buffer holds pile up.
    std::mutex gate_mutex;
    std::condition_variable gate;
    bool open = false;
    log->SetHook([&] {
        std::unique_lock<std::mutex> lock(gate_mutex);
        gate.wait(lock, [&] { return open; });
    });
    ASSERT_TRUE(Touch(dir.Child(L"trigger")));
    // The event is already in the log while its callback is still held, so from here on the watch
    // thread cannot issue another read.
    ASSERT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"trigger")); }));
    // Each name has at least 201 UTF-16 units, or 402 bytes, plus a 12 byte header. 400 such
    // records need at least 165,600 bytes, against the 65,536 the buffer holds.
    const std::wstring stem(200, L'n');
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(Touch(dir.Child(stem + std::to_wstring(i))));
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        open = true;
    }
    gate.notify_all();
    EXPECT_TRUE(WaitUntil([&] { return log->Resets() >= 2; }));
    // The hook refers to the gate variables of this function, so it is taken out and the watch
    // stopped before they go out of scope.
    log->SetHook(nullptr);
    watch.Stop();
    // The batch after the trigger's is the reset: none of the piled-up names was reported.
    const auto batches = log->Batches();
    const auto trigger = std::find_if(batches.begin(), batches.end(), [](const Batch& b) {
        return std::find(b.events.begin(), b.events.end(), Ev(1, L"trigger")) != b.events.end();
    });
    ASSERT_NE(trigger, batches.end());
    // Makes sure that a batch follows the trigger's before it is read through trigger[1].
    ASSERT_NE(trigger + 1, batches.end());
    EXPECT_TRUE(trigger[1].reset);
    // An overflow is not an error: the watch reads on at once, without backing off.
    EXPECT_EQ(waits->Waits(), std::vector<DWORD>());
}

// --- Failures made on purpose ----------------------------------------------------------------

// One read that fails: refused when it is issued, or completed with an NTSTATUS and a byte count.
struct ReadOutcome {
    bool at_issue;
    // A Win32 error when the read is refused at issue, but an NTSTATUS when it completes, because
    // that is what an OVERLAPPED carries.
    DWORD code;
    // Used only for completed reads, and replaced by the payload's size when there is one. Zero
    // bytes with a success status mean that the buffer overflowed.
    DWORD bytes;
};

// Serves the scripted outcomes for the first reads, then reads for real.
struct FakeReads {
    std::mutex mutex;
    // The script and the payloads have to be filled before the watch starts: the hook reads them
    // without taking the mutex, which guards only the call counter.
    std::vector<ReadOutcome> script;
    std::vector<std::string> payloads;  // optional record data for completed reads, by read number
    // Counts on across reopened folders, so the script covers the first reads of the watch as a
    // whole and not those of each handle.
    size_t calls = 0;
    // Real reads the system has taken: a change made before the first of them is never reported,
    // since the folder's handle records changes only from its first read on.
    std::atomic<size_t> real_reads{0};

    static std::function<BOOL(HANDLE, void*, DWORD, BOOL, DWORD, OVERLAPPED*)> Hook(
        const std::shared_ptr<FakeReads>& self) {
        return [self](HANDLE dir, void* buffer, DWORD size, BOOL subtree, DWORD filter, OVERLAPPED* ov) -> BOOL {
            size_t call;
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                call = self->calls++;
            }
            if (call < self->script.size()) {
                const ReadOutcome& outcome = self->script[call];
                if (outcome.at_issue) {
                    // A refused read leaves nothing pending, so neither the OVERLAPPED nor its
                    // event is touched.
                    SetLastError(outcome.code);
                    return FALSE;
                }
                DWORD bytes = outcome.bytes;
                if (call < self->payloads.size() && !self->payloads[call].empty()) {
                    // A script entry of {false, success, 0} therefore delivers records when a
                    // payload exists for that read, and stands for an overflow when none does.
                    bytes = static_cast<DWORD>(self->payloads[call].size());
                    std::memcpy(buffer, self->payloads[call].data(), bytes);
                }
                // Fills in what the system would: Internal holds the status and InternalHigh the
                // byte count. The event is set last, so that a woken thread finds both in place.
                ov->Internal = outcome.code;
                ov->InternalHigh = bytes;
                SetEvent(ov->hEvent);
                return TRUE;
            }
            const BOOL issued = ReadDirectoryChangesW(dir, buffer, size, subtree, filter, nullptr, ov, nullptr);
            if (issued) ++self->real_reads;
            return issued;
        };
    }
};

// NTSTATUS values, since they go straight into the OVERLAPPED. GetOverlappedResult turns them into
// Win32 errors, the last one into ERROR_INVALID_FUNCTION.
constexpr DWORD kStatusSuccess = 0;
constexpr DWORD kStatusAccessDenied = 0xC0000022;
constexpr DWORD kStatusNotSupported = 0xC00000BB;
constexpr DWORD kStatusInvalidDeviceRequest = 0xC0000010;

TEST_F(DirWatchTest, FailedReadsBackOffAndResetOncePerEpisode) {
    struct Case {
        const char* name;
        std::vector<ReadOutcome> script;
        std::vector<DWORD> expected_waits;
        size_t expected_resets;
    };
    // The delay starts at 250 ms and doubles: the sixth failure waits 250 * 32 = 8000, and the
    // seventh stays there. These repeated failures share one episode reset, whereas each further
    // unsupported completion adds one: 4 resets for one, 5 for two.
    const Case cases[] = {
        {"read refused seven times: delay doubles up to 8 s",
         std::vector<ReadOutcome>(7, {true, ERROR_ACCESS_DENIED, 0}),
         {250, 500, 1000, 2000, 4000, 8000, 8000},
         // The episode's reset, then the recovery's.
         2},
        {"read completes with an error twice",
         {{false, kStatusAccessDenied, 0}, {false, kStatusAccessDenied, 0}},
         {250, 500},
         // The first read's reset, the episode's and the recovery's.
         3},
        {"refused, then failed on completion: one episode",
         {{true, ERROR_ACCESS_DENIED, 0}, {false, kStatusAccessDenied, 0}},
         {250, 500},
         2},
        {"not supported when issued", {{true, ERROR_NOT_SUPPORTED, 0}}, {30000}, 3},
        {"invalid function on completion", {{false, kStatusInvalidDeviceRequest, 0}}, {30000}, 4},
        {"not supported on completion, twice",
         {{false, kStatusNotSupported, 0}, {false, kStatusNotSupported, 0}},
         {30000, 30000},
         5},
        {"overflow: zero bytes", {{false, kStatusSuccess, 0}}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto reads = std::make_shared<FakeReads>();
        reads->script = c.script;
        auto waits = std::make_shared<WaitRecorder>();
        DirWatchEnvironment env;
        env.read_changes = FakeReads::Hook(reads);
        env.wait_for_stop = WaitRecorder::Hook(waits);
        auto log = std::make_shared<BatchLog>();
        DirWatch watch(env);
        ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), false));

        // IsActive alone could be true during a scripted read. Waiting for a real one makes sure
        // that the system is recording when healthy.txt is created.
        ASSERT_TRUE(WaitUntil([&] {
            return log->Resets() >= c.expected_resets && watch.IsActive() && reads->real_reads.load() >= 1;
        })) << log->Resets() << " resets";
        ASSERT_TRUE(Touch(dir.Child(L"healthy.txt")));
        ASSERT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"healthy.txt")); }));
        EXPECT_EQ(waits->Waits(), c.expected_waits);
        // Every reset came before the first plain batch, and there were exactly as many as expected.
        const auto batches = log->Batches();
        const auto first_plain = std::find_if(batches.begin(), batches.end(), [](const Batch& b) { return !b.reset; });
        // The index of the first plain batch equals the number of resets before it. As the total
        // below has the same value, no reset can follow the plain batches.
        EXPECT_EQ(static_cast<size_t>(first_plain - batches.begin()), c.expected_resets);
        EXPECT_EQ(log->Resets(), c.expected_resets);
        for (const Batch& b : batches) {
            if (b.reset) {
                EXPECT_TRUE(b.events.empty());
            }
        }
        watch.Stop();
    }
}

TEST_F(DirWatchTest, RenameSplitOverTwoReadsStillPairs) {
    TempDir dir;
    auto reads = std::make_shared<FakeReads>();
    // The zero byte counts are only placeholders, because both reads have payloads whose sizes are
    // used instead.
    reads->script = {{false, kStatusSuccess, 0}, {false, kStatusSuccess, 0}};
    reads->payloads = {PackRecords({{1, L"before"}, {4, L"old.txt"}}), PackRecords({{5, L"new.txt"}})};
    DirWatchEnvironment env;
    env.read_changes = FakeReads::Hook(reads);
    auto log = std::make_shared<BatchLog>();
    DirWatch watch(env);
    ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), false));
    ASSERT_TRUE(WaitUntil([&] { return log->Size() >= 3; }));
    const auto batches = log->Batches();
    EXPECT_TRUE(batches[0].reset);
    EXPECT_FALSE(batches[1].reset);
    // The old name is left out of this batch and held for the next read. Reporting it here would
    // split the rename into two unrelated events.
    EXPECT_EQ(batches[1].events, (std::vector<DirNotifyEvent>{Ev(1, L"before")}));
    EXPECT_FALSE(batches[2].reset);
    EXPECT_EQ(batches[2].events, (std::vector<DirNotifyEvent>{Ev(5, L"new.txt", L"old.txt")}));
    watch.Stop();
}

// An oplock that the test breaks at will: requests stay pending until Break, acknowledgements
// complete at once, and cancelling completes the pending request as cancelled.
struct FakeOplock {
    std::mutex mutex;
    std::vector<std::pair<DWORD, DWORD>> requests;  // level, flags
    // Points into the watch's own OVERLAPPED and is null when no request waits. It is cleared as
    // the request completes, so no request is completed twice.
    OVERLAPPED* pending = nullptr;
    REQUEST_OPLOCK_OUTPUT_BUFFER* output = nullptr;

    static void Install(const std::shared_ptr<FakeOplock>& self, DirWatchEnvironment& env) {
        env.request_oplock = [self](HANDLE, const REQUEST_OPLOCK_INPUT_BUFFER& input,
                                    REQUEST_OPLOCK_OUTPUT_BUFFER* output, OVERLAPPED* ov) -> BOOL {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->requests.emplace_back(input.RequestedOplockLevel, input.Flags);
            // Acknowledgements are recorded like requests but finish at once, so they do not
            // replace the pending request.
            if (input.Flags & REQUEST_OPLOCK_INPUT_FLAG_ACK) return TRUE;
            self->pending = ov;
            self->output = output;
            // FALSE with ERROR_IO_PENDING is the usual sign for overlapped work that has started
            // and will signal its event later.
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        };
        env.cancel_io = [self](HANDLE handle, OVERLAPPED* ov) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                // Only the fake request is completed here. A real read has a different OVERLAPPED
                // and goes on to CancelIoEx, with the mutex already released.
                if (self->pending != nullptr && ov == self->pending) {
                    self->pending->Internal = 0xC0000120;  // STATUS_CANCELLED
                    SetEvent(std::exchange(self->pending, nullptr)->hEvent);
                    return;
                }
            }
            CancelIoEx(handle, ov);
        };
    }
    bool HasPending() {
        std::lock_guard<std::mutex> lock(mutex);
        return pending != nullptr;
    }
    void Break(DWORD new_level, DWORD flags) {
        // May be called only while a request is pending, as both pointers are used unchecked; the
        // test waits for HasPending first. The results are written before the event wakes the
        // watch.
        std::lock_guard<std::mutex> lock(mutex);
        output->NewOplockLevel = new_level;
        output->Flags = flags;
        pending->Internal = 0;
        pending->InternalHigh = sizeof(REQUEST_OPLOCK_OUTPUT_BUFFER);
        SetEvent(std::exchange(pending, nullptr)->hEvent);
    }
    std::vector<std::pair<DWORD, DWORD>> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
};

TEST_F(DirWatchTest, OplockBreaksAreAcknowledgedOrReleaseTheFolder) {
    TempDir dir;
    auto oplock = std::make_shared<FakeOplock>();
    auto waits = std::make_shared<WaitRecorder>();
    DirWatchEnvironment env;
    FakeOplock::Install(oplock, env);
    env.wait_for_stop = WaitRecorder::Hook(waits);
    auto log = std::make_shared<BatchLog>();
    DirWatch watch(env);
    ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), false));
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() == 1 && oplock->HasPending(); }));
    using Requests = std::vector<std::pair<DWORD, DWORD>>;
    // Each pair is a level and its flags. Level 3 asks for read and handle caching together; flag
    // 1 marks a request and flag 2 an acknowledgement.
    EXPECT_EQ(oplock->Requests(), (Requests{{3, 1}}));

    // A break that keeps handle caching only needs its acknowledgement and a fresh request.
    oplock->Break(3, REQUEST_OPLOCK_OUTPUT_FLAG_ACK_REQUIRED);
    // Two entries are added to the first: the acknowledgement {3, 2} and the new request {3, 1}.
    // HasPending is checked too, because the next Break needs a waiting request.
    ASSERT_TRUE(WaitUntil([&] { return oplock->Requests().size() == 3 && oplock->HasPending(); }));
    EXPECT_EQ(oplock->Requests(), (Requests{{3, 1}, {3, 2}, {3, 1}}));
    ASSERT_TRUE(Touch(dir.Child(L"kept.txt")));
    ASSERT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"kept.txt")); }));
    EXPECT_EQ(log->Resets(), 1u);

    // Losing handle caching closes the folder for a moment, then it is opened and read again.
    oplock->Break(OPLOCK_LEVEL_CACHE_READ, 0);
    // The break adds two resets to the first one: one for letting the folder go and one for the
    // new read.
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() == 3 && watch.IsActive(); }));
    EXPECT_EQ(waits->Waits(), (std::vector<DWORD>{300}));
    // This break did not ask for an acknowledgement, so the list grows by a single new request and
    // has no second {3, 2}.
    EXPECT_EQ(oplock->Requests(), (Requests{{3, 1}, {3, 2}, {3, 1}, {3, 1}}));
    ASSERT_TRUE(Touch(dir.Child(L"after-break.txt")));
    EXPECT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"after-break.txt")); }));
    watch.Stop();
}

TEST_F(DirWatchTest, DeviceQueryRemoveReleasesTheFolderUntilTheRemovalSettles) {
    TempDir dir;
    auto log = std::make_shared<BatchLog>();
    DirWatch watch;
    ASSERT_TRUE(watch.Start(dir.Path(), log->WatchCallback(log), false));
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() == 1 && watch.IsActive(); }));
    // Holding the shared state keeps it alive for the raw context pointer that is passed to the
    // notification function below.
    const auto state = watch.SharedState();
    ASSERT_NE(state, nullptr);

    // The system calls this on a thread of its own and waits for the watch to let go.
    std::thread system_thread([&] {
        EXPECT_EQ(DirWatch::OnDeviceNotification(nullptr, state.get(), CM_NOTIFY_ACTION_DEVICEQUERYREMOVE, nullptr, 0),
                  static_cast<DWORD>(ERROR_SUCCESS));
    });
    system_thread.join();
    // Checked straight after the join without polling: the notification may return only when the
    // folder handle has been given up, as the removal goes on from there.
    EXPECT_EQ(state->directory.load(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(watch.IsActive());

    // The end of the removal is what lets the watch open the folder again. One more reset then
    // marks the new read.
    EXPECT_EQ(DirWatch::OnDeviceNotification(nullptr, state.get(), CM_NOTIFY_ACTION_DEVICEREMOVECOMPLETE, nullptr, 0),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(WaitUntil([&] { return log->Resets() == 2 && watch.IsActive(); }));
    EXPECT_NE(state->directory.load(), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Touch(dir.Child(L"back.txt")));
    EXPECT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"back.txt")); }));
    watch.Stop();
}

TEST_F(DirWatchTest, AtMost128WatchesLiveAtOnce) {
    TempDir dir;
    auto log = std::make_shared<BatchLog>();
    std::vector<std::unique_ptr<DirWatch>> watches;
    for (uint32_t i = 0; i < DirWatch::kMaxLiveStates; ++i) {
        watches.push_back(std::make_unique<DirWatch>());
        // All of them watch the same folder, which shows that the limit counts watches and not
        // distinct folders.
        ASSERT_TRUE(watches.back()->Start(dir.Path(), log->WatchCallback(log), false)) << "watch " << i;
    }
    EXPECT_EQ(DirWatch::LiveStateCount(), 128u);
    DirWatch extra;
    // A refused Start takes no place, and the same object can be started later, as happens below.
    EXPECT_FALSE(extra.Start(dir.Path(), log->WatchCallback(log), false));
    EXPECT_EQ(DirWatch::LiveStateCount(), 128u);

    // A stopped watch keeps its place until its thread has wound down; then a new one fits.
    watches.front()->Stop();
    EXPECT_TRUE(WaitUntil([&] { return extra.Start(dir.Path(), log->WatchCallback(log), false); }));
    // 127 remaining watches and the extra one fill the limit again.
    EXPECT_EQ(DirWatch::LiveStateCount(), 128u);
    extra.Stop();
    // Destroying the watches stops them too. Their threads wind down afterwards, which is why the
    // count is polled.
    watches.clear();
    EXPECT_TRUE(WaitUntil([] { return DirWatch::LiveStateCount() == 0; }));
}

}  // namespace
