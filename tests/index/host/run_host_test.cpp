#include "index/host/run_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/user_identity.h"
#include "common/worker_thread.h"
#include "index/host/client.h"
#include "index/host/host_window.h"
#include "index/host/index_host_entry.h"
#include "tests/index/host/test_pipe.h"
#include "tests/support/scoped_environment.h"

// The host run loop with threads of the test's own: an engine, a search worker and a listener that
// record what happens to them, so that the order of start-up and shutdown shows without a pipe
// server or an index. Each host runs on a thread of its own, whose end takes its window with it.

namespace quorl::index {
namespace {

constexpr DWORD kHostWaitMs = 20000;

// What the host did with the test's threads, in order.
class FakeHost {
public:
    FakeHost()
        : listening_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), searching_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    // Run by the listener once it started, before it waits for the stop.
    std::function<void(HostState&)> on_listen;
    // Run by the listener after the stop, before it ends.
    std::function<void(HostState&)> on_stop;

    std::atomic<uint64_t> now{1000};
    std::atomic<int> broadcasts{0};
    std::atomic<int> entries{0};

    HostThreads Threads() {
        HostThreads threads;
        threads.startEngine = [this](HWND window, UINT message, const std::wstring& scan_root) -> DWORD {
            Record(L"engine started at " + scan_root);
            engine_window = window;
            engine_message = message;
            return engine_error;
        };
        threads.addEntry = [this](const std::wstring&, const std::wstring&, bool, uint64_t, uint64_t) { ++entries; };
        threads.requestEngineStop = [this] { Record(L"engine asked to stop"); };
        threads.stopEngine = [this] { Record(L"engine stopped"); };
        threads.searchWorker = [this] {
            Record(L"search worker started");
            SetEvent(searching_.Get());
            std::unique_lock<std::mutex> lock(search_mutex_);
            search_wake_.wait(lock, [this] { return search_woken_ && !TheHostState().stop.IsRunning(); });
            lock.unlock();
            Record(L"search worker ended");
        };
        threads.wakeSearchWorker = [this] {
            Record(L"search worker woken");
            const std::lock_guard<std::mutex> lock(search_mutex_);
            search_woken_ = true;
            search_wake_.notify_all();
        };
        threads.listener = [this] {
            HostState& state = TheHostState();
            Record(L"listener started");
            listened_pipe = state.pipe_name;
            listened_mutex = state.mutex_name;
            if (on_listen) on_listen(state);
            SetEvent(listening_.Get());
            WaitForSingleObject(state.stop.StopEvent(), INFINITE);
            if (on_stop) on_stop(state);
            Record(L"listener ended");
        };
        threads.broadcast = [this] {
            ++broadcasts;
            const std::lock_guard<std::mutex> lock(steps_mutex_);
            broadcast_signal_.notify_all();
        };
        threads.tick = [this] { return now.load(); };
        return threads;
    }

    void Record(const std::wstring& step) {
        const std::lock_guard<std::mutex> lock(steps_mutex_);
        steps_.push_back(step);
    }
    std::vector<std::wstring> Steps() {
        const std::lock_guard<std::mutex> lock(steps_mutex_);
        return steps_;
    }
    // The position of a step, or -1.
    // The steps for a failure's message.
    std::string Describe() {
        std::string text;
        for (const std::wstring& step : Steps()) text += std::string(step.begin(), step.end()) + "; ";
        return text;
    }
    int StepAt(const std::wstring& step) {
        const std::vector<std::wstring> steps = Steps();
        const auto found = std::find(steps.begin(), steps.end(), step);
        return found == steps.end() ? -1 : static_cast<int>(found - steps.begin());
    }

    // Both threads of the host run: the listener listens and the search worker waits for jobs.
    bool WaitListening() {
        const HANDLE started[] = {listening_.Get(), searching_.Get()};
        return WaitForMultipleObjects(2, started, TRUE, kHostWaitMs) == WAIT_OBJECT_0;
    }
    bool WaitBroadcasts(int count) {
        std::unique_lock<std::mutex> lock(steps_mutex_);
        return broadcast_signal_.wait_for(lock, std::chrono::milliseconds(kHostWaitMs),
                                          [&] { return broadcasts.load() >= count; });
    }

    DWORD engine_error = 0;
    HWND engine_window = nullptr;
    UINT engine_message = 0;
    std::wstring listened_pipe;
    std::wstring listened_mutex;

private:
    common::UniqueKernelHandle listening_;
    common::UniqueKernelHandle searching_;
    std::mutex steps_mutex_;
    std::condition_variable broadcast_signal_;
    std::vector<std::wstring> steps_;
    std::mutex search_mutex_;
    std::condition_variable search_wake_;
    bool search_woken_ = false;
};

// RunHost, or any role of the entry, on a thread of its own.
class HostRun {
public:
    template <typename Body>
    explicit HostRun(Body body)
        : thread_(common::StartWorkerThread([this, body] { result_.store(static_cast<long long>(body())); })) {}
    ~HostRun() {
        // A host that did not end would still use the fakes of the test: end the process's wait here.
        if (thread_ && WaitForSingleObject(thread_.Get(), kHostWaitMs) != WAIT_OBJECT_0) std::abort();
    }
    bool Ended() { return WaitForSingleObject(thread_.Get(), kHostWaitMs) == WAIT_OBJECT_0; }
    long long Result() const { return result_.load(); }

private:
    std::atomic<long long> result_{-1};
    common::UniqueKernelHandle thread_;
};

std::wstring UniqueId(const wchar_t* what) {
    static std::atomic<int> next{0};
    return std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(next++);
}

TEST(RunHost, TheEngineStartsWithItsTreeOrTheTestHostGetsTheStressData) {
    struct Case {
        const char* name;
        bool test;
        const wchar_t* scan;
        const wchar_t* engine_step;  // null: the engine is not started
        int entries;
    };
    const Case cases[] = {
        {"a test host without a tree", true, L"", nullptr, 50001},
        {"a test host with a tree", true, L"D:\\tree", L"engine started at D:\\tree", 0},
        {"the user-mode host", false, L"", L"engine started at ", 0},
    };
    for (const Case& row : cases) {
        FakeHost fake;
        const HostThreads threads = fake.Threads();
        const std::wstring id = UniqueId(L"engine");
        HostRun run([&] {
            return RunHost(false, row.test, TestHostPipeName(id), TestHostMutexName(id), row.scan, threads);
        });
        ASSERT_TRUE(fake.WaitListening()) << row.name;
        PostMessageW(TheHostState().window, kEndHostMessage, 0, 0);
        ASSERT_TRUE(run.Ended()) << row.name;
        EXPECT_EQ(run.Result(), 0) << row.name;
        EXPECT_EQ(fake.entries.load(), row.entries) << row.name;
        if (row.engine_step != nullptr) {
            EXPECT_GE(fake.StepAt(row.engine_step), 0) << row.name;
            EXPECT_EQ(fake.engine_message, kEngineChangedMessage) << row.name;
            EXPECT_NE(fake.engine_window, nullptr) << row.name;
        } else {
            for (const std::wstring& step : fake.Steps()) {
                EXPECT_NE(step.rfind(L"engine started", 0), 0u) << row.name;
            }
        }
        // The engine is stopped whether it ran or not; stopping one that never started is harmless.
        EXPECT_GE(fake.StepAt(L"engine stopped"), 0) << row.name;
    }
}

TEST(RunHost, EveryWayOfEndingLeavesTheLoopAndShutsDownInOrder) {
    struct Case {
        const char* name;
        void (*end)(HostState& state);
    };
    const Case cases[] = {
        {"the end message", [](HostState& state) { PostMessageW(state.window, kEndHostMessage, 0, 0); }},
        // The quit message alone clears the run flag; the shutdown sets the stop event itself.
        {"a quit message",
         [](HostState& state) { PostThreadMessageW(GetWindowThreadProcessId(state.window, nullptr), WM_QUIT, 0, 0); }},
        {"a stop request", [](HostState& state) { state.stop.RequestStop(); }},
    };
    for (const Case& row : cases) {
        FakeHost fake;
        const HostThreads threads = fake.Threads();
        const std::wstring id = UniqueId(L"end");
        HostRun run([&] { return RunHost(false, true, TestHostPipeName(id), TestHostMutexName(id), L"", threads); });
        ASSERT_TRUE(fake.WaitListening()) << row.name;
        HostState& state = TheHostState();
        EXPECT_TRUE(state.stop.IsRunning()) << row.name;
        EXPECT_EQ(fake.listened_pipe, TestHostPipeName(id)) << row.name;
        EXPECT_EQ(fake.listened_mutex, TestHostMutexName(id)) << row.name;
        row.end(state);
        ASSERT_TRUE(run.Ended()) << row.name << ": " << fake.Describe();
        EXPECT_EQ(run.Result(), 0) << row.name;
        EXPECT_FALSE(state.stop.IsRunning()) << row.name;
        EXPECT_EQ(state.stop.StopEvent(), nullptr) << row.name;
        EXPECT_FALSE(state.single_instance) << row.name;

        std::vector<std::wstring> steps = fake.Steps();
        std::vector<std::wstring> expected{
            L"search worker started", L"listener started", L"engine asked to stop", L"search worker woken",
            L"listener ended",        L"search worker ended", L"engine stopped",
        };
        std::sort(steps.begin(), steps.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(steps, expected) << row.name;
        // The threads start in their own time; the shutdown's steps come in its order.
        EXPECT_LT(fake.StepAt(L"search worker started"), fake.StepAt(L"engine asked to stop")) << row.name;
        EXPECT_LT(fake.StepAt(L"listener started"), fake.StepAt(L"engine asked to stop")) << row.name;
        EXPECT_LT(fake.StepAt(L"engine asked to stop"), fake.StepAt(L"search worker woken")) << row.name;
        EXPECT_LT(fake.StepAt(L"search worker woken"), fake.StepAt(L"search worker ended")) << row.name;
        EXPECT_LT(fake.StepAt(L"listener ended"), fake.StepAt(L"engine stopped")) << row.name;
        EXPECT_LT(fake.StepAt(L"search worker ended"), fake.StepAt(L"engine stopped")) << row.name;
        // The mutex is free again: another host of the id may start.
        const common::UniqueKernelHandle again(CreateMutexW(nullptr, TRUE, TestHostMutexName(id).c_str()));
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << row.name;
    }
}

// A client connected to the host over a real pipe, with a reader blocked in a read of that pipe
// and a writer waiting for replies, as the pipe server keeps them.
struct ConnectedClient {
    common::UniqueFile client_end;
    std::shared_ptr<Client> client;
    std::atomic<DWORD> read_error{0};
    std::atomic<bool> reader_ended{false};
    std::atomic<bool> writer_ended{false};
    common::UniqueKernelHandle read_pending{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

void StartClientThreads(HostState& state, ConnectedClient& connected) {
    std::shared_ptr<Client> client = connected.client;
    client->writerThread = common::StartWorkerThread([client, &connected] {
        QueuedFrame frame;
        while (client->queue.TakeNext(frame, [] { return !TheHostState().stop.IsRunning(); })) {
            client->queue.FinishSend(frame);
        }
        connected.writer_ended = true;
    });
    common::UniqueKernelHandle reader = common::StartWorkerThread([client, &connected] {
        const common::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.Get();
        uint8_t byte = 0;
        DWORD read = 0;
        DWORD error = 0;
        if (!ReadFile(client->Pipe(), &byte, 1, nullptr, &overlapped)) {
            error = GetLastError();
            SetEvent(connected.read_pending.Get());
            if (error == ERROR_IO_PENDING) {
                error = GetOverlappedResult(client->Pipe(), &overlapped, &read, TRUE) ? 0 : GetLastError();
            }
        }
        connected.read_error = error;
        JoinThread(client->writerThread);
        TheHostState().clients.Unlist(client.get(), GetTickCount64());
        client->finished = true;
        connected.reader_ended = true;
    });
    state.reader_threads.push_back({connected.client, std::move(reader)});
}

TEST(RunHost, AStopWithClientsConnectedReturnsOnlyAfterEveryThreadEnded) {
    FakeHost fake;
    ConnectedClient connected[2];
    fake.on_listen = [&connected](HostState& state) {
        for (ConnectedClient& one : connected) {
            test::PipePair pair = test::ConnectTestPipe();
            ASSERT_TRUE(pair.server && pair.client);
            one.client_end = std::move(pair.client);
            one.client = std::make_shared<Client>(pair.server.Release());
            ASSERT_TRUE(state.clients.List(one.client));
            StartClientThreads(state, one);
            // The host is told to stop only once the read is pending, which only the shutdown ends.
            ASSERT_EQ(WaitForSingleObject(one.read_pending.Get(), kHostWaitMs), WAIT_OBJECT_0);
        }
    };
    const HostThreads threads = fake.Threads();
    const std::wstring id = UniqueId(L"clients");
    HostRun run([&] { return RunHost(false, true, TestHostPipeName(id), TestHostMutexName(id), L"", threads); });
    ASSERT_TRUE(fake.WaitListening());
    HostState& state = TheHostState();
    EXPECT_EQ(state.clients.Count(), 2u);
    // As the service's control handler asks for a stop: the run flag and the stop event alone.
    state.stop.RequestStop();
    ASSERT_TRUE(run.Ended()) << fake.Describe() << " readers " << connected[0].reader_ended << connected[1].reader_ended
                             << " writers " << connected[0].writer_ended << connected[1].writer_ended;
    EXPECT_EQ(run.Result(), 0);

    for (const ConnectedClient& one : connected) {
        EXPECT_TRUE(one.reader_ended);
        EXPECT_TRUE(one.writer_ended);
        // The read did not end by itself: the shutdown cancelled it.
        EXPECT_EQ(one.read_error.load(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
        EXPECT_FALSE(one.client->Alive());
        EXPECT_TRUE(one.client->finished);
    }
    EXPECT_TRUE(state.reader_threads.empty());
    EXPECT_EQ(state.clients.Count(), 0u);
    EXPECT_LT(fake.StepAt(L"search worker ended"), fake.StepAt(L"engine stopped"));
    EXPECT_LT(fake.StepAt(L"listener ended"), fake.StepAt(L"engine stopped"));
}

TEST(RunHost, ABurstOfChangesGivesOneBroadcastAtOnceAndOneAtTheEnd) {
    FakeHost fake;
    const HostThreads threads = fake.Threads();
    const std::wstring id = UniqueId(L"burst");
    HostRun run([&] { return RunHost(false, true, TestHostPipeName(id), TestHostMutexName(id), L"", threads); });
    ASSERT_TRUE(fake.WaitListening());
    const HWND window = TheHostState().window;
    // Sent, not posted: each returns once the window has handled it at the tick set before.
    fake.now = 5000;
    SendMessageW(window, kEngineChangedMessage, 0, 0);
    EXPECT_EQ(fake.broadcasts.load(), 1);
    fake.now = 5100;
    SendMessageW(window, kEngineChangedMessage, 0, 0);
    fake.now = 5200;
    SendMessageW(window, kEngineChangedMessage, 0, 0);
    EXPECT_EQ(fake.broadcasts.load(), 1);
    // The delayed broadcast comes when the window's timer fires, 150 ms after the second change.
    EXPECT_TRUE(fake.WaitBroadcasts(2));
    EXPECT_EQ(fake.broadcasts.load(), 2);
    // Long after the last one, a change is sent at once again.
    fake.now = 9000;
    SendMessageW(window, kEngineChangedMessage, 0, 0);
    EXPECT_EQ(fake.broadcasts.load(), 3);
    PostMessageW(window, kEndHostMessage, 0, 0);
    ASSERT_TRUE(run.Ended());
}

TEST(RunHost, AnIdleHostEndsAtTheFirstCheckFifteenSecondsAfterItsLastClient) {
    FakeHost fake;
    const auto client = std::make_shared<Client>(INVALID_HANDLE_VALUE);
    const HostThreads threads = fake.Threads();
    const std::wstring id = UniqueId(L"idle");
    HostRun run([&] { return RunHost(false, true, TestHostPipeName(id), TestHostMutexName(id), L"", threads); });
    ASSERT_TRUE(fake.WaitListening());
    HostState& state = TheHostState();
    const HWND window = state.window;

    // Never a client: an hour later the check keeps the host. A change handled after the check
    // shows that the host still dispatches, which an end it had posted would have prevented.
    fake.now = 1000 + 3600000;
    SendMessageW(window, WM_TIMER, kIdleTimer, 0);
    PostMessageW(window, kEngineChangedMessage, 0, 0);
    ASSERT_TRUE(fake.WaitBroadcasts(1));
    EXPECT_TRUE(state.stop.IsRunning());

    ASSERT_TRUE(state.clients.List(client));
    state.clients.Unlist(client.get(), 4000000);
    fake.now = 4000000 + 14999;
    SendMessageW(window, WM_TIMER, kIdleTimer, 0);
    PostMessageW(window, kEngineChangedMessage, 0, 0);
    ASSERT_TRUE(fake.WaitBroadcasts(2));
    EXPECT_TRUE(state.stop.IsRunning());

    fake.now = 4000000 + 15000;
    SendMessageW(window, WM_TIMER, kIdleTimer, 0);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Result(), 0);
    EXPECT_EQ(fake.broadcasts.load(), 2);
}

TEST(RunHost, TheServiceIsRefused) {
    FakeHost fake;
    const HostThreads threads = fake.Threads();
    EXPECT_EQ(RunHost(true, false, L"\\\\.\\pipe\\QuorlIndex", L"", L"", threads),
              static_cast<unsigned>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(fake.Steps().empty());
}

TEST(RunHost, AnEngineThatCannotStartEndsTheHostWithItsError) {
    FakeHost fake;
    fake.engine_error = ERROR_NOT_ENOUGH_MEMORY;
    const HostThreads threads = fake.Threads();
    const std::wstring id = UniqueId(L"noengine");
    HostRun run([&] { return RunHost(false, false, TestHostPipeName(id), TestHostMutexName(id), L"", threads); });
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Result(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(fake.StepAt(L"listener started"), -1);
    EXPECT_EQ(fake.StepAt(L"search worker started"), -1);
    EXPECT_GE(fake.StepAt(L"engine stopped"), 0);
    EXPECT_FALSE(TheHostState().stop.IsRunning());
    const common::UniqueKernelHandle again(CreateMutexW(nullptr, TRUE, TestHostMutexName(id).c_str()));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(IndexHostRole, ABadIdOrARoleThisProgramDoesNotCarryStartsNothing) {
    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        int exit_code;
    };
    const Case cases[] = {
        {"an id with a dot", {L"Quorl.Index.exe", L"--test-host", L"a.b"}, 87},
        {"an id of 65 units", {L"Quorl.Index.exe", L"--test-host", std::wstring(65, L'a')}, 87},
        {"the service", {L"Quorl.Index.exe", L"--service"}, 50},
        {"the installation", {L"Quorl.Index.exe", L"--install"}, 50},
        {"a content agent", {L"Quorl.Index.exe", L"--content-agent", L"1"}, 50},
        {"the network agent", {L"Quorl.Index.exe", L"--network-agent"}, 50},
    };
    for (const Case& row : cases) {
        FakeHost fake;
        EXPECT_EQ(RunIndexHostRole(ParseHostCommandLine(row.arguments), fake.Threads()), row.exit_code) << row.name;
        EXPECT_TRUE(fake.Steps().empty()) << row.name;
    }
}

TEST(IndexHostRole, TheUserModeHostServesThePipeOfItsUser) {
    const std::wstring sid = UserSidString(GetCurrentProcess());
    ASSERT_FALSE(sid.empty());
    for (const wchar_t* mode : {L"", L"--SERVICE"}) {
        FakeHost fake;
        const HostThreads threads = fake.Threads();
        std::vector<std::wstring> arguments{L"Quorl.Index.exe"};
        if (*mode != L'\0') arguments.emplace_back(mode);
        HostRun run([&] { return RunIndexHostRole(ParseHostCommandLine(arguments), threads); });
        ASSERT_TRUE(fake.WaitListening());
        EXPECT_EQ(fake.listened_pipe, L"\\\\.\\pipe\\QuorlIndex.User." + sid);
        EXPECT_EQ(fake.listened_mutex, L"Local\\Quorl.Index.Singleton");
        EXPECT_FALSE(TheHostState().test);
        EXPECT_GE(fake.StepAt(L"engine started at "), 0);
        PostMessageW(TheHostState().window, kEndHostMessage, 0, 0);
        ASSERT_TRUE(run.Ended());
        EXPECT_EQ(run.Result(), 0);
    }
}

// --- A second host beside a first one in another process ---------------------------------------

constexpr wchar_t kChildIdVariable[] = L"QUORL_RUN_HOST_TEST_CHILD_ID";

std::wstring ReadyEventName(const std::wstring& id) { return L"Local\\QuorlRunHostTest.Ready." + id; }

std::wstring ChildId() {
    wchar_t value[128] = {};
    const DWORD length = GetEnvironmentVariableW(kChildIdVariable, value, 128);
    return length > 0 && length < 128 ? std::wstring(value, length) : std::wstring();
}

// The first host: a test host of the whole entry in a child process of this program, which says
// that it listens through a named event.
TEST(IndexHostRoleChild, RunsATestHost) {
    const std::wstring id = ChildId();
    if (id.empty()) GTEST_SKIP() << "only in a child";
    FakeHost fake;
    const common::UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, ReadyEventName(id).c_str()));
    fake.on_listen = [&ready](HostState&) { SetEvent(ready.Get()); };
    EXPECT_EQ(RunIndexHostRole(ParseHostCommandLine({L"Quorl.Index.exe", L"--test-host", id}), fake.Threads()), 0);
}

std::vector<HWND> HostWindowsOf(DWORD process_id) {
    std::vector<HWND> windows;
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, kHostWindowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process_id) windows.push_back(window);
    }
    return windows;
}

TEST(IndexHostRole, ASecondHostOfTheSameIdExitsAtOnceWithoutAWindow) {
    const std::wstring id = UniqueId(L"second");
    const quorl::test::ScopedEnvironment child_id(kChildIdVariable, id.c_str());
    const common::UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, ReadyEventName(id).c_str()));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=IndexHostRoleChild.RunsATestHost";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    const common::UniqueKernelHandle process(info.hProcess);
    const common::UniqueKernelHandle thread(info.hThread);
    ASSERT_EQ(WaitForSingleObject(ready.Get(), kHostWaitMs), WAIT_OBJECT_0);

    const std::vector<HWND> first = HostWindowsOf(info.dwProcessId);
    ASSERT_EQ(first.size(), 1u);
    const size_t own_windows = HostWindowsOf(GetCurrentProcessId()).size();

    FakeHost fake;
    // Were the second host to run, it would end itself at once rather than hold the test.
    fake.on_listen = [](HostState& state) { PostMessageW(state.window, kEndHostMessage, 0, 0); };
    EXPECT_EQ(RunIndexHostRole(ParseHostCommandLine({L"Quorl.Index.exe", L"--test-host", id}), fake.Threads()), 0);
    EXPECT_TRUE(fake.Steps().empty()) << fake.Describe();
    EXPECT_EQ(fake.entries.load(), 0);
    EXPECT_EQ(HostWindowsOf(GetCurrentProcessId()).size(), own_windows);
    EXPECT_EQ(HostWindowsOf(info.dwProcessId).size(), 1u);

    // The first one keeps running until it is told to end.
    EXPECT_EQ(WaitForSingleObject(process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    PostMessageW(first.front(), kEndHostMessage, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.Get(), 60000), WAIT_OBJECT_0);
    DWORD exit_code = 1;
    GetExitCodeProcess(process.Get(), &exit_code);
    EXPECT_EQ(exit_code, 0u);
}

}  // namespace
}  // namespace quorl::index
