// The manager's worker, its journal and its stop, driven with requests whose runners are not built
// yet: each such request ends failed at once, which is enough to follow order, numbering, results,
// events and the journal file.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/text_file.h"
#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "ops/operation_journal.h"
#include "ops/ops_manager.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// Holds the worker in its first call of the notify callback until released, and tells when the
// thread that stops the manager reached its own call.
class WorkerHold {
public:
    // Starts with all four events unsignalled. The first three are manual-reset, so a signal given
    // before a test waits for it is still there and lets every later wait through. The fourth is
    // auto-reset: one successful wait uses the signal up. Construct the object on the test's own
    // thread, because that thread's id is stored and exempted from being held.
    WorkerHold()
        : caller_(GetCurrentThreadId()),
          held_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          stopReached_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          notified_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    // A test may have released the worker already; setting a manual-reset event a second time
    // changes nothing.
    ~WorkerHold() { Release(); }

    // The returned function captures this object by pointer, so the object has to outlive every
    // call the manager makes to it. It tells callers apart by thread id: the stopping thread
    // reports that it arrived, the constructing thread passes through, and the first other thread
    // is held.
    OpsManager::NotifyCallback Callback() {
        return [this] {
            const DWORD thread = GetCurrentThreadId();
            // Tested before the holding branch so that the stopping thread reports itself and
            // can't be mistaken for the worker.
            if (thread == stopper_.load()) {
                SetEvent(stopReached_.Get());
            } else if (thread != caller_ && !holding_.exchange(true)) {
                // The exchange returns the former value, so a single call gets in here, and later
                // worker calls run through without waiting.
                SetEvent(held_.Get());
                // The time limit lets the worker go on after 30 seconds if a test never releases
                // it.
                WaitForSingleObject(release_.Get(), 30000);
            }
            // Runs for every caller, but for the held call not until it is released, so WaitHeld
            // and not this event tells that the worker arrived.
            SetEvent(notified_.Get());
        };
    }
    bool WaitHeld() { return WaitForSingleObject(held_.Get(), 20000) == WAIT_OBJECT_0; }
    bool WaitStopReached() { return WaitForSingleObject(stopReached_.Get(), 20000) == WAIT_OBJECT_0; }
    void Release() { SetEvent(release_.Get()); }
    void SetStopper(DWORD thread) { stopper_ = thread; }

    // Takes results until `count` arrived; false after twenty seconds without a notification.
    bool TakeResults(OpsManager& manager, size_t count, std::vector<OperationResult>& results) {
        // Results are taken before each wait because several notifications can merge into one
        // signal of the auto-reset event. With two results behind one signal, the next pass takes
        // both. The count is a minimum: `results` can end up with more, which is why some tests
        // check the exact size afterwards.
        for (;;) {
            for (OperationResult& result : manager.TakeOperationResults()) results.push_back(std::move(result));
            if (results.size() >= count) return true;
            if (WaitForSingleObject(notified_.Get(), 20000) != WAIT_OBJECT_0) return false;
        }
    }

private:
    // Written once in the constructor and then just read, so the callback needs no atomic for it,
    // unlike the two members below, which change while threads run.
    const DWORD caller_;
    // Zero matches no thread, so the first branch of the callback stays off until SetStopper is
    // called.
    std::atomic<DWORD> stopper_{0};
    std::atomic<bool> holding_{false};
    common::UniqueKernelHandle held_;
    common::UniqueKernelHandle release_;
    common::UniqueKernelHandle stopReached_;
    common::UniqueKernelHandle notified_;
};

// Fields not passed here keep the defaults of OpRequest; tests that need a policy, names or flags
// set them on the returned request.
OpRequest Make(uint32_t type, std::vector<std::wstring> sources, std::wstring dest = {}) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = std::move(dest);
    return request;
}

TEST(OpsWorkerTest, RequestsRunInQueueOrderAndShareOneCounterWithShellOpens) {
    WorkerHold hold;
    OpsManager manager;
    manager.SetShellOpenFunction([](const std::wstring&, HWND) -> uint32_t { return 0; });
    manager.Start(hold.Callback());
    const uint64_t first = manager.Enqueue(Make(OpType::Copy, {L"C:\\q\\a"}, L"D:\\out"));
    // From here to Release the worker is stuck in its callback, so the next three calls queue up
    // behind the first request instead of racing with it.
    ASSERT_TRUE(hold.WaitHeld()) << "the worker took the first request";
    const uint64_t second = manager.Enqueue(Make(OpType::Delete, {L"C:\\q\\b"}));
    manager.QueueOpen(L"C:\\q\\opened.txt");
    const uint64_t third = manager.Enqueue(Make(OpType::Rename, {L"C:\\q\\c"}));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 2) << "the open took the number between them";
    hold.Release();

    std::vector<OperationResult> results;
    // Four numbers were given out but three results are expected: the open uses a number and adds
    // no operation result. If the first request is 1, the delete is 2, the open 3 and the rename
    // 4.
    ASSERT_TRUE(hold.TakeResults(manager, 3, results));
    ASSERT_EQ(results.size(), 3u);
    const uint64_t order[] = {first, second, third};
    const uint32_t types[] = {OpType::Copy, OpType::Delete, OpType::Rename};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].taskSeq, order[i]) << i;
        EXPECT_EQ(results[i].type, types[i]) << i;
        EXPECT_FALSE(results[i].finished) << "none of the three can succeed: no source exists, the rename has no name";
        EXPECT_EQ(results[i].sources.size(), 1u) << i;
    }
    const OpStatus status = manager.GetStatus();
    // The status describes the last request to end, so its number, message and title are those of
    // the rename.
    EXPECT_EQ(status.taskSeq, third);
    EXPECT_EQ(status.phase, static_cast<uint32_t>(kPhaseFailed));
    EXPECT_EQ(status.message, L"The name can't be empty.");
    EXPECT_EQ(status.title, DescribeRequest(Make(OpType::Rename, {L"C:\\q\\c"}))) << "a failed rename keeps its title";
    EXPECT_EQ(status.outcomeCounter, 3u);
    manager.Stop();
}

TEST(OpsWorkerTest, StopEndsTheRunningRequestAndJournalsTheThreeQueuedAsNotActive) {
    test::TempDir folder;
    const std::wstring journal = folder.Child(L"operations.json");
    WorkerHold hold;
    OpsManager manager;
    manager.SetJournalPath(journal);
    manager.Start(hold.Callback());
    const uint64_t running = manager.Enqueue(Make(OpType::Copy, {L"C:\\q\\a"}, L"D:\\out"));
    ASSERT_TRUE(hold.WaitHeld());
    // A braced list is evaluated from left to right, so the array holds the numbers in queue order
    // and can be compared by index below.
    const uint64_t queued[] = {manager.Enqueue(Make(OpType::Move, {L"C:\\q\\b"}, L"D:\\out")),
                               manager.Enqueue(Make(OpType::Delete, {L"C:\\q\\c"})),
                               manager.Enqueue(Make(OpType::EmptyRecycleBin, {}))};
    for (const uint64_t seq : queued) ASSERT_NE(seq, 0u);

    // Stop waits for the worker, which is still held, so it runs on a second thread while this one
    // stays free to release the worker.
    std::thread stopper([&] {
        // Has to come before Stop; otherwise the stop's notification would not be recognised and
        // WaitStopReached would time out.
        hold.SetStopper(GetCurrentThreadId());
        manager.Stop();
    });
    // The stop has cleared the running flag and cancelled the running copy before it waits.
    ASSERT_TRUE(hold.WaitStopReached());
    // Releasing before the stop was reached would let the worker go on to the queued requests, and
    // they would end as ordinary failures instead of staying in the journal.
    hold.Release();
    stopper.join();

    const std::vector<OperationResult> results = manager.TakeOperationResults();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].taskSeq, running);
    EXPECT_EQ(results[0].sources, std::vector<std::wstring>{L"C:\\q\\a"});
    // Index 0 is the request that was running, so queued request i is found at i + 1.
    for (size_t i = 0; i < 3; ++i) {
        const OperationResult& bare = results[i + 1];
        EXPECT_EQ(bare.taskSeq, queued[i]) << i;
        // Copy is also written as type 0 in the journal test below, so a zero type does not mark a
        // bare result by itself; the empty source lists do.
        EXPECT_EQ(bare.type, 0u) << i;
        EXPECT_FALSE(bare.finished) << i;
        EXPECT_TRUE(bare.sources.empty() && bare.removedSources.empty()) << "only the number: " << i;
    }
    EXPECT_TRUE(manager.QueuedRequests().empty());
    EXPECT_FALSE(manager.RunsFileOperations());

    std::wstring text;
    ASSERT_TRUE(ReadTextFile(journal, text)) << "the queued requests stay journaled";
    const std::vector<JournalEntry> entries = ParseJournalText(text);
    ASSERT_EQ(entries.size(), 3u);
    // The copy that was running has ended and has no entry, so entry i matches queued request i
    // without an offset.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].seq, queued[i]) << i;
        EXPECT_FALSE(entries[i].active) << i;
    }
    EXPECT_EQ(entries[2].request.type, OpType::EmptyRecycleBin);
}

TEST(OpsWorkerTest, TheJournalListsTheRunningRequestFirstByteForByteAndGoesWhenIdle) {
    test::TempDir folder;
    const std::wstring journal = folder.Child(L"operations.json");
    OpsManager manager;
    manager.SetJournalPath(journal);
    OpRequest copy = Make(OpType::Copy, {L"C:\\a.txt"}, L"D:\\b");
    copy.policy = kPolicyKeepBoth;
    // The numbers are asserted as exactly 1, 2 and 3 because they are part of the expected text.
    // Queuing before Start keeps the worker from taking a request while the others are still being
    // built.
    ASSERT_EQ(manager.Enqueue(copy), 1u);
    // The quotes and backslashes in the first path make the writer escape both: x "1".jpg has to
    // appear with a backslash before each quote.
    OpRequest batch = Make(OpType::BatchRename, {L"C:\\w\\x \"1\".jpg", L"C:\\w\\y.jpg"});
    batch.names = {L"a.jpg", L"b.jpg"};
    batch.undo = true;
    ASSERT_EQ(manager.Enqueue(batch), 2u);
    OpRequest empty = Make(OpType::Delete, {L"C:\\w\\old"});
    empty.only_if_empty = true;
    empty.duplicate_cleanup = true;
    ASSERT_EQ(manager.Enqueue(empty), 3u);

    WorkerHold hold;
    manager.Start(hold.Callback());
    // While the worker is held the journal stays as it was written for the first request, so it
    // can be read without a race.
    ASSERT_TRUE(hold.WaitHeld()) << "the worker journaled the first request as running and ran it";
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(journal, bytes));
    // Sequence numbers are written as strings, types and policies as plain numbers. The key
    // only_if_empty appears just in the third entry, where it is true, whereas the false values of
    // undo and duplicate_cleanup are written out. Changing key order, spacing or line ends breaks
    // this comparison.
    EXPECT_EQ(bytes,
              "{\n  \"schema\":1,\n  \"entries\":[\n"
              "    {\"seq\":\"1\",\"active\":true,\"type\":0,\"policy\":2,\"undo\":false,\"duplicate_cleanup\":false,"
              "\"sources\":[\"C:\\\\a.txt\"],\"dest\":\"D:\\\\b\",\"name\":\"\",\"names\":[]},\n"
              "    {\"seq\":\"2\",\"active\":false,\"type\":9,\"policy\":0,\"undo\":true,\"duplicate_cleanup\":false,"
              "\"sources\":[\"C:\\\\w\\\\x \\\"1\\\".jpg\",\"C:\\\\w\\\\y.jpg\"],\"dest\":\"\",\"name\":\"\","
              "\"names\":[\"a.jpg\",\"b.jpg\"]},\n"
              "    {\"seq\":\"3\",\"active\":false,\"type\":2,\"policy\":0,\"undo\":false,\"duplicate_cleanup\":true,"
              "\"sources\":[\"C:\\\\w\\\\old\"],\"dest\":\"\",\"name\":\"\",\"names\":[],\"only_if_empty\":true}\n"
              "  ]\n}\n");
    hold.Release();
    std::vector<OperationResult> results;
    ASSERT_TRUE(hold.TakeResults(manager, 3, results));
    manager.Stop();
    EXPECT_FALSE(test::FileExists(journal)) << "nothing runs or waits";
}

TEST(OpsWorkerTest, AManagerWithoutJournalPathWritesNoFile) {
    test::TempDir folder;
    WorkerHold hold;
    OpsManager manager;
    manager.Start(hold.Callback());
    manager.Enqueue(Make(OpType::Copy, {L"C:\\a.txt"}, folder.Path()));
    ASSERT_TRUE(hold.WaitHeld());
    hold.Release();
    std::vector<OperationResult> results;
    ASSERT_TRUE(hold.TakeResults(manager, 1, results));
    manager.Stop();
    // Looks for the file name that the other tests pass as journal path, in the folder that was
    // the copy's destination.
    EXPECT_FALSE(test::FileExists(folder.Child(L"operations.json")));
}

TEST(OpsWorkerTest, AnOnlyIfEmptyDeleteOfFilledFoldersDoesNotRunButReportsBothEventsAndAResult) {
    test::TempDir logFolder;
    ASSERT_TRUE(diag::StartRuntimeLog(logFolder.Path(), "test"));
    test::TempDir tree;
    const std::wstring filled = tree.Child(L"filled");
    ASSERT_TRUE(CreateDirectoryW(filled.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(filled + L"\\note.txt", "x"));
    const std::wstring file = tree.Child(L"plain.txt");
    ASSERT_TRUE(test::WriteBytes(file, "y"));

    WorkerHold hold;
    OpsManager manager;
    manager.Start(hold.Callback());
    // One source for each way to be dropped: a folder with content, a plain file and a path that
    // does not exist.
    OpRequest request = Make(OpType::Delete, {filled, file, tree.Child(L"missing")});
    request.only_if_empty = true;
    request.undo = true;
    const uint64_t seq = manager.Enqueue(request);
    std::vector<OperationResult> results;
    // The release event stays set, so the worker's first notification passes at once; this test
    // needs the results but no pause.
    hold.Release();
    ASSERT_TRUE(hold.TakeResults(manager, 1, results));
    manager.Stop();
    EXPECT_EQ(results[0].taskSeq, seq);
    EXPECT_TRUE(results[0].sources.empty()) << "no source was an empty folder";
    EXPECT_EQ(manager.GetStatus().message, L"") << "no runner was called";

    // The events are read back from the file, so they have to be written out first.
    ASSERT_TRUE(diag::FlushRuntimeLog(30000));
    std::vector<test::EventLine> begins;
    std::vector<test::EventLine> ends;
    for (test::EventLine& line : test::ReadEventLines(logFolder.Path() + L"\\Diagnostics\\Runtime\\" +
                                                      diag::RuntimeEventFileName("test", GetCurrentProcessId()))) {
        // Copied, not moved, because the next condition still reads the same line; the second push
        // may move it, being its last use.
        if (line.event == "file_operation_begin") begins.push_back(line);
        if (line.event == "file_operation_end") ends.push_back(std::move(line));
    }
    // The log is one instance for the whole process, so it is stopped here before its temporary
    // folder goes and before other tests run.
    diag::RuntimeLog::Instance().Stop();
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].Keys(), (std::vector<std::string>{"task", "type", "sources", "undo", "run"}));
    EXPECT_EQ(begins[0].Field("task"), seq);
    EXPECT_EQ(begins[0].Field("type"), uint64_t{OpType::Delete});
    // Counts what is left after the filter, 0 of the 3 requested, while undo still shows the
    // request's own flag.
    EXPECT_EQ(begins[0].Field("sources"), uint64_t{0});
    EXPECT_EQ(begins[0].Field("undo"), uint64_t{1});
    EXPECT_EQ(begins[0].Field("run"), uint64_t{0});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Keys(),
              (std::vector<std::string>{"task", "phase", "items", "bytes", "has_error", "elapsed_ms"}));
    // A delete with nothing left to do ends as finished and without an error, not as failed.
    EXPECT_EQ(ends[0].Field("phase"), uint64_t{kPhaseFinished});
    EXPECT_EQ(ends[0].Field("has_error"), uint64_t{0});
}

TEST(OpsWorkerTest, AnOnlyIfEmptyDeleteKeepsTheEmptyFoldersInOrder) {
    test::TempDir tree;
    const std::wstring first = tree.Child(L"one");
    const std::wstring second = tree.Child(L"two");
    const std::wstring filled = tree.Child(L"filled");
    for (const std::wstring& path : {first, second, filled}) ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(filled + L"\\a", "a"));
    WorkerHold hold;
    OpsManager manager;
    manager.Start(hold.Callback());
    // Neither the order of creation nor that of the names, with the filled folder in the middle,
    // so the expected {second, first} shows that filtering keeps the request's order.
    OpRequest request = Make(OpType::Delete, {second, filled, first});
    request.only_if_empty = true;
    manager.Enqueue(request);
    hold.Release();
    std::vector<OperationResult> results;
    ASSERT_TRUE(hold.TakeResults(manager, 1, results));
    manager.Stop();
    EXPECT_EQ(results[0].sources, (std::vector<std::wstring>{second, first}));
    const OpStatus status = manager.GetStatus();
    EXPECT_EQ(status.phase, static_cast<uint32_t>(kPhaseFinished)) << "the delete ran on what was left";
    EXPECT_EQ(status.itemsTotal, 2u);
    EXPECT_EQ(GetFileAttributesW(first.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(second.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(filled.c_str()), INVALID_FILE_ATTRIBUTES) << "a folder with content stays";
}

TEST(OpsWorkerTest, EnqueueRefusesWhatTheManagerCannotTake) {
    OpsManager manager;
    EXPECT_EQ(manager.Enqueue(Make(OpType::Copy, {}, L"D:\\out")), 0u) << "no source";
    EXPECT_EQ(manager.Enqueue(Make(OpType::NewFolder, {})), 0u) << "no item to create";
    // This manager is never started, so the accepted request stays queued and makes the shutdown
    // check below fail.
    EXPECT_NE(manager.Enqueue(Make(OpType::EmptyRecycleBin, {})), 0u) << "emptying the bin needs no source";
    ASSERT_FALSE(manager.BeginShutdownIfIdle()) << "a request waits";

    OpsManager idle;
    ASSERT_TRUE(idle.BeginShutdownIfIdle());
    EXPECT_FALSE(idle.BeginShutdownIfIdle()) << "closed already";
    EXPECT_EQ(idle.Enqueue(Make(OpType::Copy, {L"C:\\a"}, L"D:\\b")), 0u) << "closed";
    EXPECT_FALSE(idle.ResumeJournalEntries()) << "closed";
    // Opens the manager again, so the same copy that was refused two lines earlier now gets a
    // number.
    idle.CancelShutdown();
    EXPECT_NE(idle.Enqueue(Make(OpType::Copy, {L"C:\\a"}, L"D:\\b")), 0u);

    WorkerHold hold;
    OpsManager reduced;
    // The second argument makes this the reduced manager.
    reduced.Start(hold.Callback(), false);
    // Each request carries a source, so the refusal comes from the type and not from the missing
    // source tested at the top.
    for (const uint32_t type : {OpType::Delete, OpType::PermanentDelete, OpType::NewFolder, OpType::NewTextDocument,
                                OpType::Restore, OpType::EmptyRecycleBin, OpType::BatchRename}) {
        EXPECT_EQ(reduced.Enqueue(Make(type, {L"C:\\a"})), 0u) << "a reduced manager refuses type " << type;
    }
    reduced.QueueOpen(L"C:\\a.txt");
    // A rename is still accepted, and its result is the one awaited below.
    EXPECT_NE(reduced.Enqueue(Make(OpType::Rename, {L"C:\\a"})), 0u);
    hold.Release();
    std::vector<OperationResult> results;
    ASSERT_TRUE(hold.TakeResults(reduced, 1, results));
    reduced.Stop();
}

TEST(OpsWorkerTest, CancelPauseAndResumeReachTheQueuedHeadBeforeItStarts) {
    OpsManager manager;
    // Without Start nothing takes the head off the queue, so each flag can be read right after the
    // call that sets it.
    manager.Enqueue(Make(OpType::Move, {L"C:\\a"}, L"D:\\b"));
    manager.Enqueue(Make(OpType::Copy, {L"C:\\c"}, L"D:\\b"));
    manager.PauseCurrent();
    EXPECT_TRUE(manager.QueuedRequests()[0].paused);
    EXPECT_FALSE(manager.QueuedRequests()[1].paused) << "only the head";
    manager.ResumeCurrent();
    EXPECT_FALSE(manager.QueuedRequests()[0].paused);
    manager.CancelCurrent();
    const QueueEntry head = manager.QueuedRequests()[0];
    // Two separate flags: the first records the request to cancel for any type tested here, the
    // second is set for the move but not for the delete below.
    EXPECT_TRUE(head.cancelRequested);
    EXPECT_TRUE(head.cancelled);
    manager.PauseCurrent();
    EXPECT_FALSE(manager.QueuedRequests()[0].paused) << "a cancelled transfer does not pause";

    // A second manager, because the calls act on the head and the first queue already has a move
    // there.
    OpsManager deletes;
    deletes.Enqueue(Make(OpType::Delete, {L"C:\\a"}));
    deletes.PauseCurrent();
    EXPECT_FALSE(deletes.QueuedRequests()[0].paused) << "only copies and moves pause";
    deletes.CancelCurrent();
    EXPECT_TRUE(deletes.QueuedRequests()[0].cancelRequested);
    EXPECT_FALSE(deletes.QueuedRequests()[0].cancelled) << "the cancelled flag is a transfer's";
}

TEST(OpsWorkerTest, PromptsAndRetriesForNothingCurrentAreIgnored) {
    OpsManager manager;
    const auto [prompt, present] = manager.GetPendingPrompt();
    EXPECT_FALSE(present);
    EXPECT_EQ(prompt.promptId, 0u);
    // No prompt exists, so the id 1 matches nothing and the answer must not create a pending one.
    manager.AnswerPrompt(1, kConflictReplace, true);
    EXPECT_FALSE(manager.GetPendingPrompt().second);
    EXPECT_FALSE(manager.RetryLockedOperation(1, true)) << "no failure on files in use is stored";
    EXPECT_FALSE(manager.CanUndo());
}

}  // namespace
}  // namespace quorl::ops
