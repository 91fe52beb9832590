/*
 * Checks how a pool of worker threads carries listing requests and posted tasks through to results
 * and log events. A test submits requests, the workers list through the real system or a source
 * made to hang, and the sink fills the queue of a hidden window whose procedure collects the
 * results while the test thread pumps messages. The pool's other steps are read back from the
 * runtime log and matched to requests by generation. Gates hold workers at known points, so that
 * queueing, cancelling and stopping happen in a set order. A plain wait on the test thread
 * collects no results; the window has to be pumped.
 */
#include "fs/worker_pool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "app/window/app_messages.h"
#include "fs/bounded_enumeration.h"
#include "fs/drive_type.h"
#include "fs/enumerate.h"
#include "fs/path_forms.h"
#include "fs/work_result_sink.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::WorkResultQueue;
using quorl::WorkResultSink;
using quorl::app::ListingSource;
using quorl::app::WorkerPool;
using quorl::app::WorkItem;
using quorl::app::WorkResult;
using quorl::common::UniqueKernelHandle;
using quorl::fs::DirEntry;
using quorl::test::EventLine;

// How long a test waits for something that must happen; reaching it fails the test.
constexpr DWORD kWorkerPoolPatienceMs = 30000;

// A manual-reset event that stands in for a server or a chore that does not finish until released.
class Gate {
public:
    // The event is manual-reset and starts closed, so one Open releases the present waiters and
    // lets later Wait calls through at once. An auto-reset event would free a single worker, and
    // tests that hold two would leave the other waiting.
    Gate() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Gate() { Open(); }
    void Open() { SetEvent(event_.Get()); }
    // The wait is bounded, so a worker held by a gate that nobody opens goes on after 30 seconds
    // instead of hanging the test program. Wait(0) asks whether the gate is open without blocking,
    // and asking does not close it.
    bool Wait(DWORD ms = kWorkerPoolPatienceMs) const { return WaitForSingleObject(event_.Get(), ms) == WAIT_OBJECT_0; }

private:
    UniqueKernelHandle event_;
};

// Polls every 2 ms and tests the condition before the clock, so even a limit of 0 evaluates it
// once. It dispatches no messages: use it for counters and log events, and PumpUntil for results
// that must come through the window.
bool WaitFor(const std::function<bool()>& done, DWORD ms = kWorkerPoolPatienceMs) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(2);
    }
    return true;
}

// A hidden top-level window whose procedure drains the result queue on AppMessage::ListingResults,
// as the main window does, and keeps every result it took.
class ResultWindow {
public:
    ResultWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ResultWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlWorkerPoolTestWindow";
        RegisterClassW(&wc);  // a second registration fails harmlessly
        // Passes `this` as the creation parameter. CreateWindowExW sends WM_NCCREATE before it
        // returns, so Proc has stored the pointer while window_ is still null; Proc therefore has
        // to find its object through the window's user data. The members are already built at this
        // point, so messages sent during creation may touch them.
        window_ = CreateWindowExW(0, wc.lpszClassName, L"pool test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, wc.hInstance, this);
    }
    ~ResultWindow() {
        if (window_) DestroyWindow(window_);
    }
    ResultWindow(const ResultWindow&) = delete;
    ResultWindow& operator=(const ResultWindow&) = delete;

    HWND Handle() const { return window_; }
    WorkResultQueue& Queue() { return queue_; }
    std::vector<WorkResult>& Results() { return results_; }
    size_t Wakeups() const { return wakeups_; }

    // The sink as the first main window installs it: this window's queue, no recorded window.
    WorkerPool::ResultSink Sink() {
        // The sink is built on the test thread and copied into the returned function, which the
        // workers call. It delivers to queue_, so this window must outlive the pool. The fixture
        // keeps that order: the window is a member, while each pool is a local of its test body.
        WorkResultSink sink(queue_, nullptr, window_, quorl::AppMessage::ListingResults);
        return [sink](WorkResult result) { sink.Push(std::move(result)); };
    }

    // Runs the message loop until `done` holds or the time is up; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = kWorkerPoolPatienceMs) {
        const ULONGLONG deadline = GetTickCount64() + timeout_ms;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (done()) return true;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            // The message queue is empty here, so the thread sleeps until new input comes. A sleep
            // lasts at most 50 ms, which also lets a condition that changes without a message be
            // noticed: with 30000 ms left it waits 50, with 20 ms left it waits 20.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                      QS_ALLINPUT);
        }
    }
    bool PumpUntilResults(size_t count) {
        return PumpUntil([&] { return results_.size() >= count; });
    }
    // Runs the message loop for a while, for checks that nothing more arrives.
    void PumpFor(DWORD ms) { PumpUntil([] { return false; }, ms); }

    // Returns null while that generation has not arrived. The pointer leads into results_, which
    // can move its elements when more results are added, so look a result up again after pumping
    // and do not keep the pointer.
    const WorkResult* Find(uint64_t generation) const {
        for (const WorkResult& r : results_) {
            if (r.generation == generation) return &r;
        }
        return nullptr;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Must come before the user data is read. Messages that precede WM_NCCREATE find a null
        // pointer and go to the default procedure, and WM_NCCREATE itself goes there as well,
        // since creation fails unless it returns TRUE.
        if (message == WM_NCCREATE) {
            auto* self = static_cast<ResultWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<ResultWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == quorl::AppMessage::ListingResults && self) {
            // Only a wake-up with both parameters zero is counted, which pins down the form of the
            // message. One wake-up drains the whole queue, so it may bring several results or
            // none; tests must not expect the number of wake-ups to equal the number of results.
            if (wparam == 0 && lparam == 0) ++self->wakeups_;
            for (WorkResult& result : self->queue_.TakeAll()) self->results_.push_back(std::move(result));
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HWND window_ = nullptr;
    WorkResultQueue queue_;
    std::vector<WorkResult> results_;
    size_t wakeups_ = 0;
};

// A result without entries gives an empty list, the same as an empty folder does. A test that
// needs to tell the two apart has to look at `entries` or `failed` itself.
std::vector<std::wstring> NamesOf(const WorkResult& result) {
    std::vector<std::wstring> names;
    if (result.entries) {
        for (const DirEntry& entry : *result.entries) names.push_back(entry.name);
    }
    return names;
}

uint64_t ValueOf(const FILETIME& time) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967296 + 5 = 4294967301.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A listing source whose network folders hang until the gate opens and then fail, and whose other
// folders list one row each; the real system answers everything else.
struct HangingNetwork {
    // The gate and the counter are shared pointers copied into the listing function, so the test
    // and the workers see the same objects, and these live on for as long as a copy of the source
    // does.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);

    ListingSource Source() const {
        ListingSource source = quorl::app::SystemListingSource();
        source.list_directory = [gate = gate, started = started](const std::wstring& path, std::vector<DirEntry>& rows,
                                                                  const std::atomic<bool>*) {
            if (quorl::fs::IsUncPath(path)) {
                // Counted before the wait, so `started` is the number of network listings that
                // have reached a worker, including the ones still hanging. The tests compare it
                // with the plan's network limit while the gate is shut.
                ++*started;
                gate->Wait();
                throw std::runtime_error("The network path was not found");
            }
            DirEntry row;
            row.name = L"local row";
            rows.push_back(row);
        };
        return source;
    }
};

// A listing source whose folders start, report it, and then wait for their cancel flag.
struct ListingThatWaitsForCancel {
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> saw_cancel = std::make_shared<std::atomic<int>>(0);

    ListingSource Source() const {
        ListingSource source = quorl::app::SystemListingSource();
        source.list_directory = [started = started, saw_cancel = saw_cancel](
                                    const std::wstring&, std::vector<DirEntry>&, const std::atomic<bool>* cancel) {
            ++*started;
            // Needs a real flag, since the pointer is used without a test for null. The wait also
            // ends after 30 seconds with no cancel, so the flag is read again below and saw_cancel
            // counts just the listings that were told to stop; the exception is thrown in both
            // cases.
            WaitFor([cancel] { return cancel->load(); });
            if (cancel->load()) ++*saw_cancel;
            throw quorl::fs::EnumerationCancelled();
        };
        return source;
    }
};

class WorkerPoolTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window_.Handle(), nullptr);
        ASSERT_TRUE(quorl::diag::StartRuntimeLog(log_dir_.Path(), "test"));
        // Fixes the sort mode before the test body runs, because the expected order of the mixed
        // folder, `sub` before `a.txt` and `b.txt`, depends on folders coming first.
        quorl::app::SetFolderSortMode(quorl::app::kFoldersFirst);
    }
    void TearDown() override {
        quorl::diag::RuntimeLog::Instance().Stop();
        // The pools are locals of the test body and are gone by now, but enumeration threads are
        // counted apart from them. Waiting until both counts are zero keeps a slow enumeration
        // from running on into the next test, whose checks it could disturb.
        EXPECT_TRUE(WaitFor([] {
            return quorl::fs::EnumerationThreadsInFlight(true) == 0 && quorl::fs::EnumerationThreadsInFlight(false) == 0;
        }));
    }

    // The log directory belongs to the fixture, which is built anew for each test, so the file
    // holds the events of the current test and not those of earlier ones in the same process.
    std::wstring EventFile() const {
        return log_dir_.Path() + L"\\Diagnostics\\Runtime\\" +
               quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId());
    }

    // Flushes before it reads, so an event recorded before the call is found in the file. Each
    // call parses the whole file again; an event that a worker has yet to record is missed, and
    // AwaitEvent is the one to use for that.
    std::vector<EventLine> Events(const std::string& name) {
        EXPECT_TRUE(quorl::diag::FlushRuntimeLog(10000));
        std::vector<EventLine> found;
        for (EventLine& line : quorl::test::ReadEventLines(EventFile())) {
            if (line.event == name) found.push_back(std::move(line));
        }
        return found;
    }

    std::optional<EventLine> EventFor(const std::string& name, uint64_t generation) {
        for (EventLine& line : Events(name)) {
            if (line.Field("generation") == generation) return line;
        }
        return std::nullopt;
    }

    // Waits until the event of that generation has been written.
    std::optional<EventLine> AwaitEvent(const std::string& name, uint64_t generation) {
        std::optional<EventLine> line;
        // The assignment inside the condition keeps the last lookup, so the caller gets the event
        // that ended the wait, or an empty optional when the 30 seconds ran out.
        WaitFor([&] { return (line = EventFor(name, generation)).has_value(); });
        return line;
    }

    // As a set it shows which generations had the event and not how often. An event without a
    // generation is entered as 0, so it makes a comparison with real generations fail instead of
    // passing unseen.
    std::set<uint64_t> GenerationsOf(const std::string& name) {
        std::set<uint64_t> generations;
        for (const EventLine& line : Events(name)) generations.insert(line.Field("generation").value_or(0));
        return generations;
    }

    // Occupies `count` workers with tasks that hold them until the returned gate opens.
    std::shared_ptr<Gate> OccupyWorkers(WorkerPool& pool, int count) {
        auto gate = std::make_shared<Gate>();
        auto busy = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < count; ++i) {
            pool.Post([gate, busy] {
                ++*busy;
                gate->Wait();
            });
        }
        // None of these tasks returns before the gate opens, so a count of `count` means that many
        // workers are inside one at the same moment. When that is the whole pool, whatever is
        // submitted next must stay queued until Open. The tasks hold their own copies of the gate,
        // so it outlives the caller's.
        EXPECT_TRUE(WaitFor([&] { return busy->load() == count; }));
        return gate;
    }

    // Members are destroyed in reverse order, so the window goes before the two temporary folders.
    quorl::test::TempDir log_dir_;
    quorl::test::TempDir dir_;
    ResultWindow window_;
};

TEST(WorkerPoolPlan, TwoToFourWorkersWithOneKeptFromTheNetwork) {
    struct Case {
        unsigned hardware_threads;
        unsigned workers;
        unsigned max_unc;
    };
    // The number of workers follows the hardware threads but stays between 2 and 4, and the
    // network limit is one less. So 0, which a system may report when it does not know, gives 2
    // and 1, 3 gives 3 and 2, and 64 gives 4 and 3.
    const Case cases[] = {{0, 2, 1}, {1, 2, 1}, {2, 2, 1}, {3, 3, 2}, {4, 4, 3}, {8, 4, 3}, {64, 4, 3}};
    for (const Case& c : cases) {
        const WorkerPool::WorkerPlan plan = WorkerPool::PlanWorkers(c.hardware_threads);
        EXPECT_EQ(plan.workers, c.workers) << c.hardware_threads << " hardware threads";
        EXPECT_EQ(plan.max_unc, c.max_unc) << c.hardware_threads << " hardware threads";
    }
}

TEST(WorkerPoolKey, NamesThePathTheSortAndTheGroupMode) {
    struct Case {
        const char* name;
        std::wstring path;
        int column;
        int direction;
        int group_mode;
        std::wstring expected;
    };
    // The expected key is the path, the character 0x1F, column:direction, and g plus the group
    // mode when that is not 0. Windows file names cannot contain 0x1F, so a path cannot run into
    // the sort part. The literals are split after \x1f because a hex escape takes in each hex
    // digit that follows, and the 0 of "0:0" would become part of it.
    const Case cases[] = {
        {"plain sort", L"C:\\x", 0, 0, 0, L"C:\\x\x1f" L"0:0"},
        {"size descending", L"C:\\x", 3, 1, 0, L"C:\\x\x1f" L"3:1"},
        {"grouped by date", L"C:\\x", 1, 0, 2, L"C:\\x\x1f" L"1:0g2"},
        {"any group mode but 0 is named", L"C:\\x", 0, 0, -1, L"C:\\x\x1f" L"0:0g-1"},
        {"the path is taken as given", L"\\\\?\\C:\\x\\", 0, 0, 0, L"\\\\?\\C:\\x\\\x1f" L"0:0"},
        {"the drive list", std::wstring(), 0, 0, 0, L"\x1f" L"0:0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkerPool::SupersedeKey(c.path, c.column, c.direction, c.group_mode), c.expected) << c.name;
    }
}

TEST(WorkResultSink, WakesTheRecordedWindowElseItsOwn) {
    ResultWindow own;
    ResultWindow recorded;
    std::atomic<HWND> shared_window{nullptr};
    WorkResultQueue queue;
    // The sink gets the address of shared_window while it still holds null. The second case
    // changes the value after this point and expects the other window to wake, so the sink has to
    // read it at each Push and not once at construction.
    const WorkResultSink sink(queue, &shared_window, own.Handle(), quorl::AppMessage::ListingResults);

    struct Case {
        const char* name;
        HWND recorded_window;
        ResultWindow* woken;
        ResultWindow* idle;
    };
    const Case cases[] = {
        {"nothing recorded", nullptr, &own, &recorded},
        {"a window recorded", recorded.Handle(), &recorded, &own},
    };
    uint64_t generation = 0;
    for (const Case& c : cases) {
        shared_window = c.recorded_window;
        const size_t woken_before = c.woken->Wakeups();
        const size_t idle_before = c.idle->Wakeups();
        WorkResult result;
        result.generation = ++generation;
        sink.Push(std::move(result));
        // The windows drain their own queues; this one is drained here, as its owner would.
        EXPECT_TRUE(c.woken->PumpUntil([&] { return c.woken->Wakeups() > woken_before; })) << c.name;
        // The absence of a message can only be shown by giving it time to arrive, hence the 50 ms
        // of pumping before the idle window's count is compared.
        c.idle->PumpFor(50);
        EXPECT_EQ(c.idle->Wakeups(), idle_before) << c.name;
        const std::vector<WorkResult> queued = queue.TakeAll();
        ASSERT_EQ(queued.size(), 1u) << c.name;
        EXPECT_EQ(queued[0].generation, generation) << c.name;
    }
}

TEST_F(WorkerPoolTest, DeliversEveryKindOfListingThroughTheWindow) {
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"b.txt"), "bb"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"a.txt"), "a"));
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"sub").c_str(), nullptr));

    struct Case {
        const char* name;
        std::wstring path;
        bool failed;
        std::vector<std::wstring> names;  // checked when not empty
    };
    // The rows take different routes: an ordinary folder, the empty path for drives, a named
    // virtual folder and two failures. The server name ends in .invalid, a reserved ending that
    // resolves to no host. Where the contents depend on the machine, the names stay empty and are
    // not compared.
    const Case cases[] = {
        {"a folder", dir_.Path(), false, {L"sub", L"a.txt", L"b.txt"}},
        {"the drive list", std::wstring(), false, {}},
        {"the Recycle Bin", L"quorl:recycle", false, {}},
        {"a missing folder", dir_.Child(L"missing"), true, {}},
        {"an unknown server's share", L"\\\\quorl-no-such-server.invalid\\share", true, {}},
    };

    WorkerPool pool;
    pool.Start(window_.Sink());
    std::vector<uint64_t> generations;
    for (const Case& c : cases) generations.push_back(pool.Submit(c.path, 0, 0, 0));
    // Generations must grow in the order of the Submit calls. Results may come back in another
    // order, since several workers run, which is why they are looked up by generation below and
    // not by position.
    for (size_t i = 1; i < generations.size(); ++i) EXPECT_GT(generations[i], generations[i - 1]);
    ASSERT_TRUE(window_.PumpUntilResults(std::size(cases)));
    EXPECT_GE(window_.Wakeups(), 1u);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const WorkResult* result = window_.Find(generations[i]);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(result->path, c.path) << c.name;
        EXPECT_EQ(result->failed, c.failed) << c.name;
        EXPECT_FALSE(result->cancelled) << c.name;
        EXPECT_FALSE(result->volume_locked) << c.name;
        // Entries must be absent exactly when the request failed. An empty folder or bin still has
        // a list, one with no rows.
        EXPECT_EQ(result->entries == nullptr, c.failed) << c.name;
        if (!c.names.empty()) {
            EXPECT_EQ(NamesOf(*result), c.names) << c.name;
        }

        const auto request = EventFor("navigation_request", generations[i]);
        ASSERT_TRUE(request) << c.name;
        // The whole list of field names is compared, here and for the events below, so a field
        // added to, dropped from or moved within a log event fails the test.
        EXPECT_EQ(request->Keys(), (std::vector<std::string>{"generation", "load_paths"})) << c.name;
        EXPECT_EQ(request->Field("load_paths"), 0u) << c.name;
        EXPECT_EQ(request->severity, 0u) << c.name;
        const auto start = EventFor("navigation_start", generations[i]);
        ASSERT_TRUE(start) << c.name;
        EXPECT_EQ(start->Keys(), (std::vector<std::string>{"generation", "load_paths"})) << c.name;
        EXPECT_EQ(start->Field("load_paths"), 0u) << c.name;
        const auto end = EventFor("navigation_end", generations[i]);
        ASSERT_TRUE(end) << c.name;
        EXPECT_EQ(end->Keys(), (std::vector<std::string>{"generation", "cancelled", "error", "entries", "has_snapshot",
                                                         "elapsed_ms"}))
            << c.name;
        EXPECT_EQ(end->severity, 0u) << c.name;
        EXPECT_EQ(end->Field("cancelled"), 0u) << c.name;
        EXPECT_EQ(end->Field("error"), c.failed ? 1u : 0u) << c.name;
        EXPECT_EQ(end->Field("has_snapshot"), c.failed ? 0u : 1u) << c.name;
        EXPECT_EQ(end->Field("entries"), result->entries ? result->entries->size() : 0u) << c.name;
    }
    EXPECT_TRUE(Events("navigation_superseded").empty());
}

TEST_F(WorkerPoolTest, NewerRequestForTheSameKeyDropsTheQueuedOnes) {
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    pool.Start(window_.Sink());
    // With both workers held, the four requests below are sure to wait together in the queue.
    // Without this a free worker could start the first one before the second arrived, and it would
    // not be dropped as a queued request.
    std::shared_ptr<Gate> gate = OccupyWorkers(pool, 2);

    const uint64_t first = pool.Submit(dir_.Path(), 0, 0, 0);
    const uint64_t second = pool.Submit(dir_.Path(), 0, 0, 0);
    const uint64_t newest = pool.Submit(dir_.Path(), 0, 0, 0);
    // Differs from the others in direction alone, so its key ends in 0:1 instead of 0:0 and it
    // neither drops them nor is dropped. If the first generation is 10, then 10 and 11 are
    // superseded while 12 and 13 are delivered.
    const uint64_t descending = pool.Submit(dir_.Path(), 0, 1, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(newest, first + 2);
    EXPECT_EQ(descending, first + 3);
    gate->Open();

    ASSERT_TRUE(window_.PumpUntilResults(2));
    pool.Stop();
    // The pool has stopped, so no more results can be made. This last round of pumping collects
    // what was already on its way, and a wrongly delivered third result would show up in the set
    // below.
    window_.PumpFor(100);

    std::set<uint64_t> delivered;
    for (const WorkResult& r : window_.Results()) delivered.insert(r.generation);
    EXPECT_EQ(delivered, (std::set<uint64_t>{newest, descending}));
    EXPECT_EQ(GenerationsOf("navigation_superseded"), (std::set<uint64_t>{first, second}));
    EXPECT_EQ(GenerationsOf("navigation_request"), (std::set<uint64_t>{first, second, newest, descending}));
    EXPECT_EQ(GenerationsOf("navigation_start"), (std::set<uint64_t>{newest, descending}))
        << "a superseded request is never started";
    for (const EventLine& line : Events("navigation_superseded")) {
        EXPECT_EQ(line.Keys(), std::vector<std::string>{"generation"});
    }
}

TEST_F(WorkerPoolTest, IsSupersededFollowsTheNewestRequestOfAKey) {
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    WorkItem stopped;
    stopped.key = WorkerPool::SupersedeKey(dir_.Path(), 0, 0, 0);
    // Submit hands out a generation even on a pool that has not been started, but the request does
    // not become the current one for its key.
    stopped.generation = pool.Submit(dir_.Path(), 0, 0, 0);
    EXPECT_TRUE(pool.IsSuperseded(stopped)) << "nothing is current while the pool does not run";

    pool.Start(window_.Sink());
    std::shared_ptr<Gate> gate = OccupyWorkers(pool, 2);
    WorkItem older;
    older.key = WorkerPool::SupersedeKey(dir_.Path(), 0, 0, 0);
    older.generation = pool.Submit(dir_.Path(), 0, 0, 0);
    EXPECT_FALSE(pool.IsSuperseded(older));
    WorkItem other_sort;
    other_sort.key = WorkerPool::SupersedeKey(dir_.Path(), 1, 0, 0);
    other_sort.generation = pool.Submit(dir_.Path(), 1, 0, 0);

    WorkItem newer = older;
    newer.generation = pool.Submit(dir_.Path(), 0, 0, 0);
    EXPECT_TRUE(pool.IsSuperseded(older));
    EXPECT_FALSE(pool.IsSuperseded(newer));
    EXPECT_FALSE(pool.IsSuperseded(other_sort));

    // Cancelling the newest request leaves its key with no current one; the older request does not
    // become current again. The key with the other sort column is untouched.
    pool.Cancel(newer.generation);
    EXPECT_TRUE(pool.IsSuperseded(newer));
    EXPECT_FALSE(pool.IsSuperseded(other_sort));
    gate->Open();
}

TEST_F(WorkerPoolTest, NetworkRequestsNeverTakeTheLastWorker) {
    for (const unsigned hardware_threads : {2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << hardware_threads << " hardware threads");
        const WorkerPool::WorkerPlan plan = WorkerPool::PlanWorkers(hardware_threads);
        HangingNetwork network;
        // Drops the previous round's results, because the counts below are meant for this pool
        // alone.
        window_.Results().clear();
        WorkerPool pool(network.Source(), hardware_threads);
        pool.Start(window_.Sink());

        std::vector<uint64_t> shares;
        for (unsigned i = 0; i < plan.workers; ++i) {
            shares.push_back(pool.Submit(L"\\\\quorl-no-such-server.invalid\\share" + std::to_wstring(i), 0, 0, 0));
        }
        // One share more is submitted than may run at once. With 3 hardware threads there are 3
        // workers and a limit of 2, so two shares hang, the third stays queued, and one worker is
        // left for the local folder.
        ASSERT_TRUE(WaitFor([&] { return network.started->load() == static_cast<int>(plan.max_unc); }));
        // Time for a wrongly freed worker to pick up the last network request.
        window_.PumpFor(200);
        EXPECT_EQ(network.started->load(), static_cast<int>(plan.max_unc));

        const uint64_t local = pool.Submit(dir_.Path(), 0, 0, 0);
        ASSERT_TRUE(window_.PumpUntil([&] { return window_.Find(local) != nullptr; }))
            << "the local request must run while the network ones hang";
        EXPECT_EQ(window_.Results().size(), 1u);
        EXPECT_EQ(network.started->load(), static_cast<int>(plan.max_unc))
            << "the last network request waits for a network worker";

        network.gate->Open();
        ASSERT_TRUE(window_.PumpUntilResults(plan.workers + 1));
        EXPECT_EQ(network.started->load(), static_cast<int>(plan.workers));
        for (uint64_t generation : shares) {
            const WorkResult* result = window_.Find(generation);
            ASSERT_NE(result, nullptr);
            EXPECT_TRUE(result->failed);
            EXPECT_FALSE(result->volume_locked) << "network paths are never locked drives";
        }
        pool.Stop();
    }
}

TEST_F(WorkerPoolTest, PathListsOnTheNetworkNeverTakeTheLastWorker) {
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"a.txt"), "a"));
    const quorl::test::RemoteDrives mapped(L"R");
    for (const unsigned hardware_threads : {2u, 3u}) {
        SCOPED_TRACE(testing::Message() << hardware_threads << " hardware threads");
        const WorkerPool::WorkerPlan plan = WorkerPool::PlanWorkers(hardware_threads);
        window_.Results().clear();
        // Paths on a server, or on a drive mapped from one, do not answer until the gate opens.
        auto gate = std::make_shared<Gate>();
        auto waiting = std::make_shared<std::atomic<int>>(0);
        ListingSource source = quorl::app::SystemListingSource();
        // Stands in for the attribute query of a path list. Each list below has one remote path,
        // so `waiting` equals the number of lists held up. Returning false means that the path
        // gave no attributes, which must cost the row its details but not its place.
        source.query_attributes = [gate, waiting](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
            if (quorl::fs::IsRemotePath(path)) {
                ++*waiting;
                gate->Wait();
                return false;
            }
            return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
        };
        WorkerPool pool(source, hardware_threads);
        pool.Start(window_.Sink());

        // Lists of local paths with one remote path among them, as search results or recent items are.
        std::vector<uint64_t> remote_lists;
        for (unsigned i = 0; i < plan.workers; ++i) {
            // Even positions use a server path and odd ones the mapped drive, so i = 0 gives
            // ...\share\f0.txt and i = 1 gives R:\f1.txt. The remote path comes second in its
            // list, so a pool that judged a list by its first path would take it for local work.
            const std::wstring remote = (i % 2 == 0 ? L"\\\\quorl-no-such-server.invalid\\share\\f" : L"R:\\f") +
                                        std::to_wstring(i) + L".txt";
            remote_lists.push_back(
                pool.SubmitPaths(L"quorl:search", {dir_.Child(L"a.txt"), remote}, 0, 0, true, {}, 0));
        }
        ASSERT_TRUE(WaitFor([&] { return waiting->load() == static_cast<int>(plan.max_unc); }));
        // Time for a wrongly freed worker to pick up the last remote list.
        window_.PumpFor(200);
        EXPECT_EQ(waiting->load(), static_cast<int>(plan.max_unc));

        const uint64_t local_list = pool.SubmitPaths(L"quorl:search", {dir_.Child(L"a.txt")}, 0, 0, true, {}, 0);
        const uint64_t local_folder = pool.Submit(dir_.Path(), 0, 0, 0);
        ASSERT_TRUE(window_.PumpUntil([&] { return window_.Find(local_list) && window_.Find(local_folder); }))
            << "local work must run while the remote lists wait";
        EXPECT_EQ(window_.Results().size(), 2u);
        EXPECT_EQ(waiting->load(), static_cast<int>(plan.max_unc)) << "the last remote list waits for a network worker";

        gate->Open();
        // All the remote lists have the same name and sort, yet each must be delivered, together
        // with the two local requests: path lists do not supersede one another.
        ASSERT_TRUE(window_.PumpUntilResults(plan.workers + 2));
        for (const uint64_t generation : remote_lists) {
            const WorkResult* result = window_.Find(generation);
            ASSERT_NE(result, nullptr);
            EXPECT_FALSE(result->failed);
            ASSERT_TRUE(result->entries);
            EXPECT_EQ(result->entries->size(), 2u) << "a path that cannot be asked still has its row";
        }
        pool.Stop();
    }
}

TEST_F(WorkerPoolTest, CancelledRequestsAreNeverDelivered) {
    ListingThatWaitsForCancel listing;
    WorkerPool pool(listing.Source(), 2);
    pool.Start(window_.Sink());

    // Cancelled while its enumeration runs.
    const uint64_t running = pool.Submit(dir_.Child(L"slow"), 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return listing.started->load() == 1; }));
    pool.Cancel(running);
    const auto end = AwaitEvent("navigation_end", running);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Field("cancelled"), 1u);
    // A cancelled request is logged as cancelled and not as an error, although its listing ended
    // with an exception.
    EXPECT_EQ(end->Field("error"), 0u);
    EXPECT_EQ(end->Field("has_snapshot"), 0u);
    EXPECT_EQ(end->Field("entries"), 0u);
    // Waited for separately, because the end event does not prove that the listing itself has
    // noticed its flag.
    EXPECT_TRUE(WaitFor([&] { return listing.saw_cancel->load() == 1; })) << "the enumeration was told to stop";

    // Cancelled while it waits in the queue.
    std::shared_ptr<Gate> gate = OccupyWorkers(pool, 2);
    const uint64_t queued = pool.Submit(dir_.Child(L"queued"), 0, 0, 0);
    pool.Cancel(queued);
    gate->Open();

    pool.Stop();
    window_.PumpFor(100);
    EXPECT_TRUE(window_.Results().empty());
    // Still 1 from the first half of the test: the request cancelled in the queue must never reach
    // the listing function.
    EXPECT_EQ(listing.started->load(), 1);
    EXPECT_EQ(GenerationsOf("navigation_start"), std::set<uint64_t>{running});
}

TEST_F(WorkerPoolTest, StopCancelsTheRunningRequestAndWaitsForIt) {
    ListingThatWaitsForCancel listing;
    WorkerPool pool(listing.Source(), 2);
    pool.Start(window_.Sink());
    const uint64_t generation = pool.Submit(dir_.Path(), 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return listing.started->load() == 1; }));

    pool.Stop();
    // The worker has finished the request by the time Stop returns.
    const auto end = EventFor("navigation_end", generation);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Field("cancelled"), 1u);
    EXPECT_EQ(end->Field("error"), 0u);
    window_.PumpFor(100);
    EXPECT_TRUE(window_.Results().empty());
}

// Workers held as ones waiting on a share are: the bounded stop returns while they are held, both
// are counted as left running and the log names them (a repeated failure enters the event file
// once), and the pool waits for them at its next stop once they are let go.
TEST_F(WorkerPoolTest, BoundedStopReturnsWhileWorkersAreHeldAndLogsTheOnesLeft) {
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    pool.Start(window_.Sink());
    std::shared_ptr<Gate> gate = OccupyWorkers(pool, 2);
    const uint64_t leftBefore = quorl::diag::ThreadsLeftRunning();

    EXPECT_FALSE(pool.StopWithin(50));
    EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), leftBefore + 2);
    EXPECT_EQ(Events("listing_worker_left_running").size(), 1u);

    gate->Open();
    pool.Stop();
    EXPECT_TRUE(pool.StopWithin(0)) << "no worker is left once the stop waited for them";
    // The count is a running total. Workers that finish later are not taken off it, and the
    // second, successful stop adds nothing.
    EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), leftBefore + 2);
}

TEST_F(WorkerPoolTest, SinkThatThrowsDoesNotStopTheWorkers) {
    // More failures than any pool has workers: a worker that died with its sink would leave the
    // last request unserved.
    constexpr int kThrowingCalls = 5;
    std::atomic<int> calls{0};
    WorkerPool::ResultSink sink = window_.Sink();
    WorkerPool pool(quorl::app::SystemListingSource(), 8);
    pool.Start([&calls, sink](WorkResult result) {
        if (++calls <= kThrowingCalls) throw std::runtime_error("queue lock failed");
        sink(std::move(result));
    });
    for (int i = 0; i < kThrowingCalls; ++i) {
        // The group mode i + 1 gives each request its own key, so none supersedes another. Waiting
        // for the matching sink call before the next Submit makes the failures come one at a time,
        // and calls 1 to 5 throw while call 6 delivers.
        const uint64_t lost = pool.Submit(dir_.Path(), 0, 0, i + 1);
        ASSERT_TRUE(WaitFor([&] { return calls.load() == i + 1; })) << "request " << i;
        EXPECT_TRUE(AwaitEvent("navigation_end", lost));
    }
    const uint64_t served = pool.Submit(dir_.Path(), 0, 0, 0);
    ASSERT_TRUE(window_.PumpUntilResults(1));
    EXPECT_EQ(window_.Results().front().generation, served);
}

TEST_F(WorkerPoolTest, ExplicitPathListsKeepTheirOrderAndTimes) {
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"a.txt"), "a"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"b.txt"), "b"));
    const uint64_t kGivenTime = 132000000000000000ull;
    WorkerPool pool;
    pool.Start(window_.Sink());

    const std::vector<std::wstring> paths = {dir_.Child(L"b.txt"), dir_.Child(L"a.txt")};
    // The times go with the paths by position: 0 for b.txt and the given time for a.txt. A 0 means
    // that no time was given, so b.txt must not come back with kGivenTime.
    const uint64_t kept = pool.SubmitPaths(dir_.Path(), paths, 0, 0, true, {0, kGivenTime}, 0);
    // The same list again with the same sort is a request of its own.
    const uint64_t sorted = pool.SubmitPaths(dir_.Path(), paths, 0, 0, false, {0, kGivenTime}, 0);
    ASSERT_TRUE(window_.PumpUntilResults(2));

    struct Case {
        const char* name;
        uint64_t generation;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {"skip sort", kept, {L"b.txt", L"a.txt"}},
        {"sorted", sorted, {L"a.txt", L"b.txt"}},
    };
    for (const Case& c : cases) {
        const WorkResult* result = window_.Find(c.generation);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_FALSE(result->failed) << c.name;
        EXPECT_EQ(NamesOf(*result), c.names) << c.name;
        for (const DirEntry& row : *result->entries) {
            // Compares two truth values: the given time must be on a.txt and must not be on b.txt.
            // In the sorted list a.txt has moved from second to first place, so this also shows
            // that a time travels with its path and not with its position.
            EXPECT_EQ(ValueOf(row.modified) == kGivenTime, row.name == L"a.txt") << c.name << " " << row.name;
        }
        const auto request = EventFor("navigation_request", c.generation);
        ASSERT_TRUE(request) << c.name;
        EXPECT_EQ(request->Field("load_paths"), 1u) << c.name;
        const auto start = EventFor("navigation_start", c.generation);
        ASSERT_TRUE(start) << c.name;
        EXPECT_EQ(start->Field("load_paths"), 1u) << c.name;
    }
    EXPECT_TRUE(Events("navigation_superseded").empty());
}

TEST_F(WorkerPoolTest, ExclusiveTasksNeverOverlapButOrdinaryOnesRunBeside) {
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<int> exclusive_now{0};
    std::atomic<int> exclusive_most{0};
    auto ordinary_ran = std::make_shared<Gate>();
    auto all_done = std::make_shared<Gate>();
    bool first_saw_ordinary = false;
    const auto note = [&](const char* what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
    };
    // Records the highest number of exclusive tasks inside at once. A failed exchange reloads
    // `most`, and the loop ends when the value is stored or another thread has stored one at least
    // as high. Two overlapping tasks would leave a 2 here.
    const auto enter = [&] {
        const int now = ++exclusive_now;
        int most = exclusive_most.load();
        while (now > most && !exclusive_most.compare_exchange_weak(most, now)) {
        }
    };
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    pool.Start(window_.Sink());

    pool.PostExclusive([&] {
        enter();
        note("first start");
        // The ordinary task posted after this one must be able to run meanwhile.
        first_saw_ordinary = ordinary_ran->Wait();
        note("first end");
        --exclusive_now;
    });
    pool.Post([&] {
        note("ordinary");
        ordinary_ran->Open();
    });
    pool.PostExclusive([&] {
        enter();
        note("second start");
        --exclusive_now;
        all_done->Open();
    });
    ASSERT_TRUE(all_done->Wait());
    // The gate opens from inside the second task, so Stop is what makes sure the workers are done
    // before `order` and the plain bool are read without the lock.
    pool.Stop();

    EXPECT_TRUE(first_saw_ordinary);
    EXPECT_EQ(exclusive_most.load(), 1);
    // Gives the position of a note, or the size of the list for a note never made. A missing
    // "first end" would therefore fail the comparison, and all_done has already shown that the
    // second task ran.
    const auto at = [&](const std::string& what) { return std::find(order.begin(), order.end(), what) - order.begin(); };
    EXPECT_LT(at("first end"), at("second start"));
}

TEST_F(WorkerPoolTest, TasksRunOnlyOnARunningPool) {
    std::atomic<bool> early_ran{false};
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    pool.Post([&] { early_ran = true; });
    pool.PostExclusive([&] { early_ran = true; });

    pool.Start(window_.Sink());
    // Empty tasks must do no harm: the real task posted after them still has to run.
    pool.Post(WorkerPool::Task());
    pool.PostExclusive(WorkerPool::Task());
    auto ran = std::make_shared<Gate>();
    pool.Post([ran] { ran->Open(); });
    ASSERT_TRUE(ran->Wait());
    // Tasks run first in, first out, so a task kept from before the start would have been taken
    // before this one, and Stop waits for what was taken.
    pool.Stop();
    EXPECT_FALSE(early_ran.load());
}

TEST_F(WorkerPoolTest, QueuedTasksWaitForTheNextStart) {
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    pool.Start(window_.Sink());
    std::shared_ptr<Gate> gate = OccupyWorkers(pool, 2);
    auto queued_ran = std::make_shared<Gate>();
    pool.Post([queued_ran] { queued_ran->Open(); });

    // A request queued behind the busy workers stays current until Stop begins; only then are the
    // workers let go.
    WorkItem marker;
    marker.key = WorkerPool::SupersedeKey(dir_.Path(), 0, 0, 0);
    marker.generation = pool.Submit(dir_.Path(), 0, 0, 0);
    ASSERT_FALSE(pool.IsSuperseded(marker));
    // Stop blocks until the workers are free, so a second thread has to open the gate. Opening it
    // before Stop began would let a worker take the queued task early and spoil the check. The
    // thread refers to `pool` and `marker`, so it is joined before they go out of scope.
    std::thread release([&pool, &marker, gate] {
        WaitFor([&] { return pool.IsSuperseded(marker); });
        gate->Open();
    });
    pool.Stop();
    release.join();
    EXPECT_FALSE(queued_ran->Wait(0)) << "a queued task does not run after Stop";

    pool.Start(window_.Sink());
    EXPECT_TRUE(queued_ran->Wait()) << "the next Start runs it";
}

TEST_F(WorkerPoolTest, StopOnAWorkerIsADeadlockError) {
    WorkerPool pool(quorl::app::SystemListingSource(), 2);
    pool.Start(window_.Sink());
    auto done = std::make_shared<Gate>();
    // Stays 0 if Stop returns without an exception, becomes 1 for the expected deadlock error and
    // 2 for another system error. A worker cannot wait for its own end, so Stop has to refuse here
    // and leave the pool running.
    std::atomic<int> code{0};
    pool.Post([&pool, &code, done] {
        try {
            pool.Stop();
        } catch (const std::system_error& e) {
            code = e.code() == std::errc::resource_deadlock_would_occur ? 1 : 2;
        }
        done->Open();
    });
    ASSERT_TRUE(done->Wait());
    EXPECT_EQ(code.load(), 1);

    // The pool still serves requests afterwards.
    const uint64_t generation = pool.Submit(dir_.Path(), 0, 0, 0);
    ASSERT_TRUE(window_.PumpUntilResults(1));
    EXPECT_EQ(window_.Results().front().generation, generation);
}

}  // namespace
