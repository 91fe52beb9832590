#include "ops/ops_manager.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// Records what the shell-open thread would open, on which thread, and signals each call.
class OpenRecorder {
public:
    OpenRecorder() : signal_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    OpsManager::ShellOpenFunction Function() {
        return [this](const std::wstring& path, HWND) -> uint32_t {
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(path);
                threads_.push_back(GetCurrentThreadId());
            }
            SetEvent(signal_.Get());
            return 0;
        };
    }

    // Waits until `count` opens were recorded; false after ten seconds.
    bool WaitFor(size_t count) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (paths_.size() >= count) return true;
            }
            if (WaitForSingleObject(signal_.Get(), 10000) != WAIT_OBJECT_0) return false;
        }
    }

    std::vector<std::wstring> Paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    std::vector<DWORD> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    common::UniqueKernelHandle signal_;
    mutable std::mutex mutex_;
    std::vector<std::wstring> paths_;
    std::vector<DWORD> threads_;
};

TEST(OpsManagerTest, QueuedOpensRunInOrderOnOneThreadThatIsNotTheCaller) {
    OpsManager manager;
    OpenRecorder recorder;
    manager.SetShellOpenFunction(recorder.Function());
    manager.Start();
    manager.QueueOpen(L"C:\\a.txt");
    manager.QueueOpen(L"\\\\?\\C:\\b.txt");
    manager.QueueOpen(L"C:\\c.txt");
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ(recorder.Paths(), (std::vector<std::wstring>{L"C:\\a.txt", L"\\\\?\\C:\\b.txt", L"C:\\c.txt"}));
    const std::vector<DWORD> threads = recorder.Threads();
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
}

TEST(OpsManagerTest, OpensBeforeStartOrAfterStopAreDropped) {
    OpsManager manager;
    OpenRecorder recorder;
    manager.SetShellOpenFunction(recorder.Function());
    manager.QueueOpen(L"C:\\before.txt");
    manager.Start();
    manager.QueueOpen(L"C:\\during.txt");
    ASSERT_TRUE(recorder.WaitFor(1));
    manager.Stop();
    manager.QueueOpen(L"C:\\after.txt");
    EXPECT_EQ(recorder.Paths(), (std::vector<std::wstring>{L"C:\\during.txt"}));
}

TEST(OpsManagerTest, StopReturnsOnlyOnceEveryQueuedOpenIsCarriedOut) {
    OpsManager manager;
    common::UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::wstring> opened;
    manager.SetShellOpenFunction([&](const std::wstring& path, HWND) -> uint32_t {
        // The first open holds the thread until both paths are queued.
        WaitForSingleObject(release.Get(), 10000);
        opened.push_back(path);
        return 0;
    });
    manager.Start();
    manager.QueueOpen(L"C:\\one.txt");
    manager.QueueOpen(L"C:\\two.txt");
    SetEvent(release.Get());
    manager.Stop();
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"C:\\one.txt", L"C:\\two.txt"}));
}

// An open held in the shell, as one on a share can be: the bounded stop returns while it is held and
// the log says which thread was left and how many opens were still queued; once released, the thread
// carries out the rest, the user having asked for them.
TEST(OpsManagerTest, BoundedStopReturnsWhileAnOpenIsHeldAndTheLeftThreadFinishesTheQueue) {
    test::TempDir logFolder;
    ASSERT_TRUE(diag::StartRuntimeLog(logFolder.Path(), "test"));
    const common::UniqueKernelHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const common::UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OpenRecorder recorder;
    const OpsManager::ShellOpenFunction record = recorder.Function();
    OpsManager manager;
    manager.SetShellOpenFunction([&](const std::wstring& path, HWND owner) -> uint32_t {
        SetEvent(entered.Get());
        WaitForSingleObject(release.Get(), INFINITE);
        return record(path, owner);
    });
    manager.Start();
    manager.QueueOpen(L"C:\\held.txt");
    manager.QueueOpen(L"C:\\second.txt");
    manager.QueueOpen(L"C:\\third.txt");
    ASSERT_EQ(WaitForSingleObject(entered.Get(), 20000), WAIT_OBJECT_0);

    EXPECT_FALSE(manager.StopWithin(50));
    EXPECT_TRUE(recorder.Paths().empty()) << "the stop returned while the open was held";
    manager.QueueOpen(L"C:\\after.txt");
    ASSERT_TRUE(diag::FlushRuntimeLog(30000));
    std::vector<test::EventLine> left;
    std::vector<test::EventLine> queued;
    for (test::EventLine& line : test::ReadEventLines(logFolder.Path() + L"\\Diagnostics\\Runtime\\" +
                                                      diag::RuntimeEventFileName("test", GetCurrentProcessId()))) {
        if (line.event == "shell_open_thread_left_running") left.push_back(line);
        if (line.event == "shell_opens_left_queued") queued.push_back(std::move(line));
    }
    diag::RuntimeLog::Instance().Stop();
    EXPECT_EQ(left.size(), 1u);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Field("count"), uint64_t{2});

    SetEvent(release.Get());
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ(recorder.Paths(), (std::vector<std::wstring>{L"C:\\held.txt", L"C:\\second.txt", L"C:\\third.txt"}));
    manager.Stop();
    EXPECT_EQ(recorder.Paths().size(), 3u) << "an open queued after the stop is dropped";
}

OpRequest Request(OpType type, const std::wstring& destination, std::vector<std::wstring> sources) {
    OpRequest request;
    request.type = type;
    request.destination = destination;
    request.sources = std::move(sources);
    return request;
}

TEST(OpsManagerTest, EnqueueNumbersRequestsAndRefusesOnesWithoutSources) {
    OpsManager manager;
    EXPECT_EQ(manager.Enqueue(Request(OpType::Copy, L"C:\\dest", {})), 0u);
    const uint64_t first = manager.Enqueue(Request(OpType::Copy, L"C:\\dest", {L"C:\\a", L"C:\\b"}));
    const uint64_t second = manager.Enqueue(Request(OpType::Move, L"C:\\other", {L"C:\\c"}));
    EXPECT_NE(first, 0u);
    EXPECT_GT(second, first);
    const std::vector<QueueEntry> queued = manager.QueuedRequests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].sequence, first);
    EXPECT_EQ(queued[0].request.type, OpType::Copy);
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{L"C:\\a", L"C:\\b"}));
    EXPECT_EQ(queued[1].request.type, OpType::Move);
    EXPECT_EQ(queued[1].request.destination, L"C:\\other");
}

TEST(OpsManagerTest, ProgramStartsCarryTheFolderAndTheArguments) {
    const struct {
        const char* name;
        std::wstring program, folder, arguments;
        std::wstring expected_arguments;
    } rows[] = {
        {"a terminal starts in its working folder", L"cmd.exe", L"C:\\Work", L"/k dir", L"/k dir"},
        {"no arguments", L"pwsh.exe", L"C:\\Work", L"", L""},
        {"Windows Terminal is told the folder first", L"wt.exe", L"C:\\Work", L"-p x", L"-d C:\\Work -p x"},
        {"in any letter case", L"WT.EXE", L"C:\\Work", L"-p x", L"-d C:\\Work -p x"},
        {"also by its full path", L"C:\\Apps\\Wt.exe", L"D:\\", L"", L"-d D:\\"},
        {"a folder with blanks is one argument", L"wt.exe", L"C:\\My Work\\", L"nt",
         L"-d \"C:\\My Work\\\\\" nt"},
        {"a semicolon in the folder starts no second command", L"wt.exe", L"C:\\a;b", L"", L"-d C:\\a\\;b"},
        {"without a folder the terminal's own", L"wt.exe", L"", L"-p x", L"-p x"},
        {"a name that only ends like it", L"newt.exe", L"C:\\Work", L"-p x", L"-p x"},
    };
    for (const auto& row : rows) {
        const ProgramStart start = ProgramStartFor(row.program, row.folder, row.arguments);
        EXPECT_EQ(start.program, row.program) << row.name;
        EXPECT_EQ(start.folder, row.folder) << row.name;
        EXPECT_EQ(start.arguments, row.expected_arguments) << row.name;
    }
}

TEST(OpsManagerTest, QueuedProgramStartsRunOnTheShellOpenThreadInOrderWithOpens) {
    OpsManager manager;
    OpenRecorder opens;
    std::mutex mutex;
    std::vector<ProgramStart> starts;
    std::vector<DWORD> threads;
    manager.SetShellOpenFunction(opens.Function());
    manager.SetProgramStartFunction([&](const ProgramStart& start, HWND) -> uint32_t {
        std::lock_guard lock(mutex);
        starts.push_back(start);
        threads.push_back(GetCurrentThreadId());
        return 0;
    });
    manager.QueueOpenWith(L"cmd.exe", L"C:\\early", L"");
    manager.Start();
    manager.QueueOpenWith(L"", L"C:\\Work", L"-p x");
    manager.QueueOpenWith(L"wt.exe", L"C:\\Work", L"-p x");
    manager.QueueOpen(L"C:\\after.txt");
    ASSERT_TRUE(opens.WaitFor(1));
    manager.Stop();
    manager.QueueOpenWith(L"cmd.exe", L"C:\\late", L"");

    std::lock_guard lock(mutex);
    ASSERT_EQ(starts.size(), 1u) << "an empty program and starts outside the running thread are dropped";
    EXPECT_EQ(starts[0].program, L"wt.exe");
    EXPECT_EQ(starts[0].folder, L"C:\\Work");
    EXPECT_EQ(starts[0].arguments, L"-d C:\\Work -p x");
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    EXPECT_EQ(opens.Threads(), (std::vector<DWORD>{threads[0]})) << "one thread starts programs and opens paths";
}

TEST(OpsManagerTest, WorkingFolderOfADefaultOpen) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring folder = temp;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    const struct {
        const char* name;
        std::wstring path;
        std::wstring expected;
    } rows[] = {
        {"a file in an existing folder", folder + L"\\x.txt", folder},
        {"the long form is shown plain", L"\\\\?\\" + folder + L"\\x.txt", folder},
        {"a file in a drive root", L"C:\\x.txt", L"C:\\"},
        {"a folder that does not exist", folder + L"\\no such folder 7f3\\x.txt", std::wstring()},
        {"a shell namespace item", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\x", std::wstring()},
        {"too short", L"C:", std::wstring()},
        {"no separator", L"notes.txt", std::wstring()},
    };
    for (const auto& row : rows) EXPECT_EQ(ShellOpenWorkingFolder(row.path), row.expected) << row.name;
}


TEST(OpsManagerRecordsTest, QueuedRecordsAreTakenOnceInOrderAndEachQueueCallsTheNotifier) {
    OpsManager manager;
    int notified = 0;
    manager.SetNotifyCallback([&notified] { ++notified; });
    OperationPathRecord first;
    first.operation = 4;
    first.type = static_cast<uint32_t>(OpType::Move);
    first.sources = {L"C:\\a\\x"};
    first.targets = {L"C:\\b\\x"};
    OperationPathRecord second;
    second.operation = 5;
    second.done = true;
    manager.QueueOperationPaths(first);
    manager.QueueOperationPaths(second);
    manager.QueueOperationResult(OperationResultRecord{4, {L"C:\\b\\x"}, {}, 1, 0});
    EXPECT_EQ(notified, 3);

    const std::vector<OperationPathRecord> paths = manager.TakeOperationPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].operation, 4u);
    EXPECT_EQ(paths[0].targets, std::vector<std::wstring>{L"C:\\b\\x"});
    EXPECT_EQ(paths[1].operation, 5u);
    EXPECT_TRUE(paths[1].done);
    const std::vector<OperationResultRecord> results = manager.TakeOperationResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].doneCount, 1);
    // Taking empties the queues.
    EXPECT_TRUE(manager.TakeOperationPaths().empty());
    EXPECT_TRUE(manager.TakeOperationResults().empty());
}

TEST(OpsManagerRecordsTest, EveryStatusChangeCountsAndRecordsWaitForOtherThreads) {
    OpsManager manager;
    EXPECT_EQ(manager.GetStatus().change, 0u);
    OpStatus status;
    status.running = true;
    status.change = 90;  // The manager counts; a caller's number is ignored.
    manager.SetStatus(status);
    manager.SetStatus(OpStatus{});
    EXPECT_EQ(manager.GetStatus().change, 2u);
    EXPECT_FALSE(manager.GetStatus().running);

    // Records queued from several threads all arrive.
    std::vector<std::thread> threads;
    for (uint64_t t = 0; t < 4; ++t) {
        threads.emplace_back([&manager, t] {
            for (uint64_t i = 0; i < 250; ++i) {
                OperationPathRecord record;
                record.operation = t * 1000 + i;
                manager.QueueOperationPaths(std::move(record));
            }
        });
    }
    size_t taken = 0;
    for (std::thread& thread : threads) thread.join();
    taken += manager.TakeOperationPaths().size();
    EXPECT_EQ(taken, 1000u);
}

}  // namespace
}  // namespace quorl::ops
