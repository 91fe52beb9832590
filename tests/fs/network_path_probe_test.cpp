/*
 * Starts probes of network paths against a real hidden window and checks what is posted back to
 * it. Slow, failing and hanging shares are imitated by replacing calls in NetworkPathProbeCalls,
 * so those cases need no network; the others probe a temporary folder or a server that does not
 * exist. Results are window messages, so a test sees them only while its own thread pumps: it
 * starts a probe, pumps until enough final results are in, and then inspects them in arrival
 * order. Early and final results share one vector, and only the final ones are counted by the
 * wait.
 */
#include "fs/network_path_probe.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/owned_payload.h"
#include "common/unique_handle.h"
#include "app/window/app_messages.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::fs::NetworkPathProbeCalls;
using quorl::fs::NetworkPathProbeResult;
using quorl::fs::StartNetworkPathProbe;
using quorl::fs::StartNetworkPathProbeWith;

constexpr UINT kMessage = quorl::AppMessage::NetworkPathProbeResult;

// Every probe of a test must have reported before the test ends; this bounds the wait.
constexpr DWORD kPatienceMs = 60000;

// The WPARAM is kept beside the payload so that a test can check it too. The result is non-null in
// stored entries, because Proc drops a message that yields no payload.
struct Received {
    WPARAM wparam;
    std::unique_ptr<NetworkPathProbeResult> result;
};

// A hidden top-level window with its own message loop that takes over every probe result posted
// to it, as the main window's handler does.
class ProbeWindow {
public:
    ProbeWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ProbeWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlProbeTestWindow";
        RegisterClassW(&wc);  // a second registration fails harmlessly
        // The last argument comes back to Proc in WM_NCCREATE, which is how the static procedure
        // learns which object it serves.
        window_ = CreateWindowExW(0, wc.lpszClassName, L"probe test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, wc.hInstance, this);
    }
    // Windows lets only the creating thread destroy a window, so the object must die on the thread
    // that made it. The members outlive this body, so Proc can still use received_ while
    // DestroyWindow sends its messages.
    ~ProbeWindow() {
        if (window_) DestroyWindow(window_);
    }
    // The window's user data holds this object's address, so a copy would own the same window
    // while messages still went to the first object.
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    HWND Handle() const { return window_; }
    // The vector is live: pumping appends to it and may move its elements, so references to single
    // entries do not survive another wait. Tests may also clear it between cases.
    std::vector<Received>& Results() { return received_; }

    size_t FinalCount() const {
        size_t n = 0;
        for (const Received& r : received_) n += r.result->final ? 1 : 0;
        return n;
    }

    // Runs the message loop until `done` holds or the time is up; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = kPatienceMs) {
        // The 64-bit tick count does not wrap after 49.7 days as the 32-bit one does, so the
        // deadline can be compared directly.
        const ULONGLONG deadline = GetTickCount64() + timeout_ms;
        // The condition is tested before the first wait, so results that are already stored return
        // at once, and again after each time the queue was emptied.
        while (!done()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            // The return value is not needed, since the loop tests both the condition and the
            // deadline again. The check above keeps the difference between 1 and timeout_ms, so
            // the cast loses nothing.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
            MSG msg;
            // The queue must be emptied before the next wait: MsgWaitForMultipleObjects does not
            // wake for messages that were already there at an earlier look. More results than the
            // caller waited for can therefore arrive in one pass.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        return true;
    }

    // Runs the message loop for a while, for checks that nothing arrives.
    void PumpFor(DWORD ms) {
        // The condition never holds, so the loop always runs to its deadline and its false result
        // says nothing.
        PumpUntil([] { return false; }, ms);
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            // The object's address is stored here, in the first message that carries the creation
            // parameters, so that later messages can find it.
            auto* self = static_cast<ProbeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        // This is null for messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO; those fall
        // through to the default procedure.
        auto* self = reinterpret_cast<ProbeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == kMessage && self) {
            auto result = quorl::TakeOwnedPayload<NetworkPathProbeResult>(message, lparam);
            if (result) self->received_.push_back({wparam, std::move(result)});
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HWND window_ = nullptr;
    std::vector<Received> received_;
};

// A query that sleeps and then answers, standing in for a share that answers slowly or not at all.
NetworkPathProbeCalls SleepingQuery(DWORD sleep_ms, BOOL answer) {
    // Only the query is replaced. Thread creation stays the system's, so the probe's real timing
    // and posting are exercised.
    NetworkPathProbeCalls calls = quorl::fs::SystemNetworkPathProbeCalls();
    calls.query = [sleep_ms, answer](const std::wstring&) {
        Sleep(sleep_ms);
        return answer;
    };
    return calls;
}

class NetworkPathProbeTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests may use the handle
    // unchecked.
    void SetUp() override { ASSERT_NE(window_.Handle(), nullptr); }

    // Waits for `finals` final results and returns every result received, in arrival order.
    std::vector<Received>& WaitForFinals(size_t finals) {
        // This cannot be a fatal assertion, because those need a function returning void. After a
        // time-out the vector may be empty, so callers check its size before taking an element.
        // The count covers everything since the last clear, not just results that arrive during
        // this call.
        EXPECT_TRUE(window_.PumpUntil([&] { return window_.FinalCount() >= finals; }))
            << "only " << window_.FinalCount() << " of " << finals << " final results arrived";
        return window_.Results();
    }

    ProbeWindow window_;
};

// Each case breaks one precondition and keeps the other two valid, so a refusal can have only one
// cause.
TEST_F(NetworkPathProbeTest, RefusesIncompleteRequests) {
    quorl::test::TempDir dir;
    struct Case {
        const char* name;
        HWND window;
        std::wstring path;
        uint64_t token;
    };
    const Case cases[] = {
        {"no window", nullptr, dir.Path(), 1},
        {"empty path", window_.Handle(), std::wstring(), 1},
        {"token 0", window_.Handle(), dir.Path(), 0},
    };
    for (const Case& c : cases) EXPECT_FALSE(StartNetworkPathProbe(c.window, kMessage, c.path, c.token)) << c.name;
    // A refused request must also stay silent. A stray result would be seen only by pumping, hence
    // the wait before looking at the vector.
    window_.PumpFor(300);
    EXPECT_TRUE(window_.Results().empty());
}

TEST_F(NetworkPathProbeTest, ExistingFolderIsReachable) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(StartNetworkPathProbe(window_.Handle(), kMessage, dir.Path(), 41));
    auto& results = WaitForFinals(1);
    ASSERT_FALSE(results.empty());
    const Received& last = results.back();
    EXPECT_EQ(last.wparam, 0u);
    EXPECT_EQ(last.result->token, 41u);
    EXPECT_EQ(last.result->path, dir.Path());
    EXPECT_TRUE(last.result->final);
    EXPECT_TRUE(last.result->final_copy);
    // Either state is right, since a busy machine may need longer than the early limit even for a
    // local folder. For the same reason the test takes the last result and does not demand that it
    // be the only one.
    EXPECT_TRUE(last.result->state == quorl::fs::kProbeReachable || last.result->state == quorl::fs::kProbeReachableSlow)
        << last.result->state;
}

TEST_F(NetworkPathProbeTest, MissingPathIsUnreachable) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(StartNetworkPathProbe(window_.Handle(), kMessage, dir.Child(L"missing\\deeper"), 7));
    auto& results = WaitForFinals(1);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().result->state, quorl::fs::kProbeUnreachable);
    EXPECT_EQ(results.back().result->token, 7u);
}

TEST_F(NetworkPathProbeTest, UnknownServerIsUnreachable) {
    // Without such a server the redirector fails at once or after its own time-out; the early
    // result covers the latter, the final one comes in every case.
    const std::wstring path = L"\\\\quorl-no-such-server.invalid\\share\\folder";
    ASSERT_TRUE(StartNetworkPathProbe(window_.Handle(), kMessage, path, 9));
    auto& results = WaitForFinals(1);
    ASSERT_FALSE(results.empty());
    for (const Received& r : results) {
        EXPECT_EQ(r.result->path, path);
        EXPECT_EQ(r.result->state, quorl::fs::kProbeUnreachable);
    }
    EXPECT_TRUE(results.back().result->final);
    EXPECT_LE(results.size(), 2u);
}

// The sleeps lie on both sides of the 1.5 s limit. A query of 100 ms gives the final result alone;
// one of 2000 ms gives an early result first and the final one about half a second later.
TEST_F(NetworkPathProbeTest, ReportsByHowLongTheQueryTook) {
    struct Case {
        const char* name;
        DWORD sleep_ms;
        BOOL answer;
        bool early;
        uint32_t final_state;
    };
    const Case cases[] = {
        {"answers in 100 ms", 100, TRUE, false, quorl::fs::kProbeReachable},
        {"answers in 2 s", 2000, TRUE, true, quorl::fs::kProbeReachableSlow},
        {"fails in 100 ms", 100, FALSE, false, quorl::fs::kProbeUnreachable},
        {"fails in 2 s", 2000, FALSE, true, quorl::fs::kProbeUnreachable},
    };
    uint64_t token = 100;
    for (const Case& c : cases) {
        // Without this, the previous case's final result would satisfy the next wait at once.
        window_.Results().clear();
        ++token;
        ASSERT_TRUE(StartNetworkPathProbeWith(SleepingQuery(c.sleep_ms, c.answer), window_.Handle(), kMessage,
                                              L"\\\\server\\share", token))
            << c.name;
        auto& results = WaitForFinals(1);
        // The check is fatal because front() and back() are used below.
        ASSERT_EQ(results.size(), c.early ? 2u : 1u) << c.name;
        if (c.early) {
            const NetworkPathProbeResult& early = *results.front().result;
            EXPECT_FALSE(early.final) << c.name;
            EXPECT_FALSE(early.final_copy) << c.name;
            // A query still running is reported as unreachable even if it later succeeds: the case
            // of 2 s with TRUE goes from unreachable to reachable but slow.
            EXPECT_EQ(early.state, quorl::fs::kProbeUnreachable) << c.name;
            EXPECT_EQ(early.token, token) << c.name;
            // The probe waited out its 1.5 s (tick counts may be one tick short).
            EXPECT_GE(early.duration_ms, quorl::fs::kProbeEarlyResultMs - 32) << c.name;
        }
        const NetworkPathProbeResult& last = *results.back().result;
        EXPECT_TRUE(last.final) << c.name;
        EXPECT_TRUE(last.final_copy) << c.name;
        EXPECT_EQ(last.token, token) << c.name;
        EXPECT_EQ(last.state, c.final_state) << c.name;
        // The tolerance is added on the left, so that no subtraction can go below zero in unsigned
        // arithmetic. A sleep of 100 ms passes from 68 ms upwards.
        EXPECT_GE(last.duration_ms + 32, c.sleep_ms) << c.name << ": the final duration is the query's";
    }
}

TEST_F(NetworkPathProbeTest, QueryThreadThatCannotStartGivesOnlyAFinalFailure) {
    NetworkPathProbeCalls calls = SleepingQuery(0, TRUE);
    // The counter is atomic because a query would run on another thread than the test.
    std::atomic<int> queried{0};
    calls.query = [&queried](const std::wstring&) {
        ++queried;
        return TRUE;
    };
    // A null handle is what CreateThread returns on failure. The request itself is still accepted,
    // so the failure has to arrive as a message, with a duration of 0 and no early result.
    calls.start_query_thread = [](LPTHREAD_START_ROUTINE, void*) -> HANDLE { return nullptr; };
    ASSERT_TRUE(StartNetworkPathProbeWith(calls, window_.Handle(), kMessage, L"\\\\server\\share", 5));
    auto& results = WaitForFinals(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result->state, quorl::fs::kProbeUnreachable);
    EXPECT_EQ(results[0].result->duration_ms, 0u);
    EXPECT_TRUE(results[0].result->final);
    EXPECT_EQ(queried.load(), 0);
}

TEST_F(NetworkPathProbeTest, NinthProbeWaitsForAPlace) {
    // Eight queries hang on a gate until the test opens it.
    quorl::common::UniqueKernelHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(gate);
    // However the test ends, the hanging queries are let go before the gate is closed.
    struct OpenGate {
        HANDLE gate;
        ~OpenGate() { SetEvent(gate); }
    } open_gate{gate.Get()};
    NetworkPathProbeCalls calls = quorl::fs::SystemNetworkPathProbeCalls();
    const HANDLE gate_handle = gate.Get();
    calls.query = [gate_handle](const std::wstring&) {
        WaitForSingleObject(gate_handle, kPatienceMs);
        return TRUE;
    };
    for (uint64_t token = 1; token <= 8; ++token) {
        ASSERT_TRUE(StartNetworkPathProbeWith(calls, window_.Handle(), kMessage, L"\\\\server\\share", token))
            << "probe " << token;
    }
    // The ninth request is not queued: it returns false and has to be made again. Both entry
    // points are refused, which shows that they share one limit.
    EXPECT_FALSE(StartNetworkPathProbeWith(SleepingQuery(0, TRUE), window_.Handle(), kMessage, L"\\\\server\\share", 9));
    EXPECT_FALSE(StartNetworkPathProbe(window_.Handle(), kMessage, L"C:\\", 9));

    SetEvent(gate.Get());
    WaitForFinals(1);
    // A final result is posted only after its probe gave its place back.
    EXPECT_TRUE(StartNetworkPathProbeWith(SleepingQuery(0, TRUE), window_.Handle(), kMessage, L"\\\\server\\share", 9));
    // The nine finals include the one already waited for. Early results may lie among them,
    // because the queries can hang past the limit, so the loop below looks only at final ones and
    // marks them by token; index 0 stays unused.
    auto& results = WaitForFinals(9);
    std::vector<bool> seen(10, false);
    for (const Received& r : results) {
        if (r.result->final && r.result->token < seen.size()) seen[r.result->token] = true;
    }
    for (uint64_t token = 1; token <= 9; ++token) EXPECT_TRUE(seen[token]) << "final result of probe " << token;
}

}  // namespace
