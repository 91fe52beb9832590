// Opening a network path: its attributes are asked on a probe thread, and the answer completes the
// open when it reaches the window, on a message-only window with its own message loop. Shell opens
// go to a recorder, so no program is started.

#include "ui/view_model/window_ops/open_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// Tells the timer that ends a fruitless wait apart from other timer messages in the window
// procedure.
constexpr UINT_PTR kGiveUpTimer = 7;

// A server that answers the attribute probe only once the test lets it, noting the thread asked.
struct SlowServer {
    // Guards the members below, which the probe thread and the test thread share.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline std::vector<DWORD> threads;
    static inline std::vector<std::wstring> paths;
    static inline bool released = false;
    // What the probe returns after its release. Reset sets it before a path is opened.
    static inline uint32_t answer = FILE_ATTRIBUTE_NORMAL;

    static uint32_t Probe(const wchar_t* path) {
        std::unique_lock<std::mutex> hold(lock);
        // The thread id is taken inside the probe, so the test can compare it with its own and see
        // who would have been blocked.
        threads.push_back(GetCurrentThreadId());
        paths.push_back(path);
        changed.notify_all();
        changed.wait(hold, [] { return released; });
        return answer;
    }

    // Called before OpenPath in each test. Afterwards a probe may already be running, and clearing
    // the lists would lose its entry.
    static void Reset(uint32_t attributes) {
        std::lock_guard<std::mutex> hold(lock);
        threads.clear();
        paths.clear();
        released = false;
        answer = attributes;
    }

    static void Release() {
        {
            std::lock_guard<std::mutex> hold(lock);
            released = true;
        }
        changed.notify_all();
    }
};

// The window procedure is a plain function with no access to the fixture, so the state and the end
// of the wait pass through these two globals.
AppState* g_state = nullptr;
bool g_answered = false;

LRESULT CALLBACK AnswerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == AppMessage::OpenPathAttributes) {
        // The message carries a pointer that changes hands here. The unique_ptr frees the answer
        // on every way out, even when there is no state left to receive it.
        std::unique_ptr<OpenPathAnswer> answer = TakeOwnedPayload<OpenPathAnswer>(message, lparam);
        if (answer && g_state != nullptr) OnOpenPathAnswer(*g_state, *answer);
        // Set after the answer has been handled, so whoever pumps the messages continues with its
        // effects already in place.
        g_answered = true;
        return 0;
    }
    if (message == WM_TIMER && wparam == kGiveUpTimer) {
        // Ends the wait without an answer. The checks after the pump then decide whether the test
        // fails.
        g_answered = true;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class OpenPathWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = AnswerWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlOpenPathAnswerTest";
        // The class stays registered for the life of the process. From the second test on the call
        // fails because the name exists, and the window is created from the earlier registration.
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
        g_state = &state_;
        g_answered = false;
        test::AddLayoutTab(state_, {L"\\\\?\\C:\\work"});
        SyncActiveTab(state_);
        // Records instead of opening, and returns 0 for success. The list has a lock because the
        // opens are run from a queue while the test waits for them.
        state_.ops.SetShellOpenFunction([this](const std::wstring& path, HWND) -> uint32_t {
            std::lock_guard<std::mutex> hold(openLock_);
            opened_.push_back(path);
            openSignal_.notify_all();
            return 0;
        });
        state_.ops.Start();
        previous_ = ReplaceLaunchAttributeProbe(SlowServer::Probe);
    }

    void TearDown() override {
        // Comes first so that a probe still waiting in the server can end, even when a test left
        // early through a failed ASSERT.
        SlowServer::Release();
        ReplaceLaunchAttributeProbe(previous_);
        state_.ops.Stop();
        // Cleared before the window is destroyed, so an answer that still arrives is freed without
        // touching the state.
        g_state = nullptr;
        state_.hwnd = nullptr;
        if (window_ != nullptr) DestroyWindow(window_);
    }

    // Runs the window's messages until the answer has been handled (or ten seconds passed).
    void PumpUntilAnswered() {
        // GetMessageW blocks while the queue is empty, so a lost answer would hang the test. The
        // timer's message wakes the loop after ten seconds.
        SetTimer(window_, kGiveUpTimer, 10000, nullptr);
        MSG message;
        while (!g_answered && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        KillTimer(window_, kGiveUpTimer);
    }

    bool WaitForProbe() {
        std::unique_lock<std::mutex> hold(SlowServer::lock);
        return SlowServer::changed.wait_for(hold, std::chrono::seconds(10), [] { return !SlowServer::threads.empty(); });
    }

    // What the shell opened once every open queued so far has run.
    std::vector<std::wstring> Opened() {
        // The marker goes through the same queue behind the earlier opens, so once it is recorded
        // they have run too. This lets a test show that nothing was opened without waiting a fixed
        // time.
        state_.ops.QueueOpen(L"end");
        std::unique_lock<std::mutex> hold(openLock_);
        openSignal_.wait_for(hold, std::chrono::seconds(10), [this] { return !opened_.empty() && opened_.back() == L"end"; });
        std::vector<std::wstring> result(opened_.begin(), opened_.end());
        if (!result.empty() && result.back() == L"end") result.pop_back();
        // Emptied for the next call, which then reports just the opens made since this one.
        opened_.clear();
        return result;
    }

    AppState state_;
    HWND window_ = nullptr;
    LaunchAttributeProbe previous_ = nullptr;
    std::mutex openLock_;
    std::condition_variable openSignal_;
    std::vector<std::wstring> opened_;
};

TEST_F(OpenPathWindowTest, ANetworkPathIsAskedOffTheUiThreadAndOpensWhenTheAnswerArrives) {
    SlowServer::Reset(FILE_ATTRIBUTE_NORMAL);
    const std::wstring path = L"\\\\srv\\share\\x";
    // The server does not answer yet, and OpenPath returns all the same.
    OpenPath(state_, path);
    ASSERT_TRUE(WaitForProbe());
    {
        std::lock_guard<std::mutex> hold(SlowServer::lock);
        ASSERT_EQ(SlowServer::threads.size(), 1u);
        EXPECT_NE(SlowServer::threads[0], GetCurrentThreadId()) << "the UI thread asked the server";
        EXPECT_EQ(SlowServer::paths[0], path);
    }
    EXPECT_EQ(Opened(), std::vector<std::wstring>()) << "nothing opens before the answer";
    SlowServer::Release();
    PumpUntilAnswered();
    EXPECT_EQ(Opened(), std::vector<std::wstring>{path});
    // A file opens in its program, so the pane stays on its folder.
    EXPECT_EQ(state_.activePane->path, L"\\\\?\\C:\\work");
    ASSERT_FALSE(state_.places.recent_items.empty());
    EXPECT_EQ(state_.places.recent_items[0].kind, 1);
}

TEST_F(OpenPathWindowTest, TheAnswerIsDroppedWhenThePaneMovedOnMeanwhile) {
    SlowServer::Reset(FILE_ATTRIBUTE_NORMAL);
    OpenPath(state_, L"\\\\srv\\share\\x");
    ASSERT_TRUE(WaitForProbe());
    // Stands for the user going elsewhere between the question and the answer. The late answer
    // then neither opens the file nor adds it to the recent items.
    state_.activePane->path = L"\\\\?\\C:\\elsewhere";
    SlowServer::Release();
    PumpUntilAnswered();
    EXPECT_EQ(Opened(), std::vector<std::wstring>());
    EXPECT_TRUE(state_.places.recent_items.empty());
}

TEST_F(OpenPathWindowTest, AMissingNetworkPathDoesNothing) {
    // The server's answer is that the path does not exist, so the message arrives as usual but
    // must have no effect.
    SlowServer::Reset(INVALID_FILE_ATTRIBUTES);
    OpenPath(state_, L"\\\\srv\\share\\gone.txt");
    SlowServer::Release();
    PumpUntilAnswered();
    EXPECT_EQ(Opened(), std::vector<std::wstring>());
    EXPECT_EQ(state_.activePane->path, L"\\\\?\\C:\\work");
}

}  // namespace
}  // namespace quorl
