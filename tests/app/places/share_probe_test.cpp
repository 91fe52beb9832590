// Connections to network shares started for failed listings: one at a time per share, none again
// right after a success, and their answers delivered to the window that was named. The system's
// connection call is replaced by one that answers when the test lets it.

#include "app/places/share_probe.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/places/share_connect.h"
#include "common/owned_payload.h"
#include "common/unique_handle.h"
#include "tests/support/message_pump.h"

namespace quorl {
namespace {

constexpr UINT kShareAnswer = WM_APP + 88;

// The connection each test holds until it lets it answer.
common::UniqueKernelHandle g_probe_release;
std::atomic<uint32_t> g_probe_error{0};
std::atomic<int> g_probe_calls{0};
std::vector<ShareConnectResult> g_probe_answers;
// The quiet time's clock, which each test moves by hand.
std::atomic<uint64_t> g_probe_now{1000};

uint64_t ProbeClock() { return g_probe_now.load(); }

uint32_t HeldShareConnect(HWND, const std::wstring&) {
    ++g_probe_calls;
    WaitForSingleObject(g_probe_release.Get(), 20000);
    return g_probe_error.load();
}

LRESULT CALLBACK ShareAnswerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kShareAnswer) {
        if (std::unique_ptr<ShareConnectResult> result = TakeOwnedPayload<ShareConnectResult>(message, lparam)) {
            g_probe_answers.push_back(*result);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class ShareProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &ShareAnswerProc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuorlShareProbeTest";
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        g_probe_release.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        g_probe_error = 0;
        g_probe_calls = 0;
        g_probe_answers.clear();
        g_probe_now = 1000;
        replaced_ = ReplaceShareConnectCall(&HeldShareConnect);
        replaced_clock_ = ReplaceShareConnectClock(&ProbeClock);
    }
    void TearDown() override {
        SetEvent(g_probe_release.Get());
        ReplaceShareConnectCall(replaced_);
        ReplaceShareConnectClock(replaced_clock_);
        if (window_ != nullptr) DestroyWindow(window_);
    }

    // Lets the held connections answer with `error` and waits for `count` answers in all.
    bool Answer(uint32_t error, size_t count) {
        g_probe_error = error;
        SetEvent(g_probe_release.Get());
        const bool arrived = test::PumpMessagesUntil([count] { return g_probe_answers.size() >= count; }, 20000);
        ResetEvent(g_probe_release.Get());
        return arrived;
    }

    HWND window_ = nullptr;
    ShareConnectCall replaced_ = nullptr;
    ShareConnectClock replaced_clock_ = nullptr;
};

TEST_F(ShareProbeTest, OnlyPathsOnAShareWithAWindowToTellStartAConnection) {
    const struct {
        const char* name;
        const wchar_t* path;
        bool with_window;
    } refused[] = {
        {"a drive path", L"C:\\Data", true},
        {"a server without a share", L"\\\\srv", true},
        {"a program location", L"quorl:recycle", true},
        {"no window to report to", L"\\\\srv\\nobody-told", false},
    };
    for (const auto& row : refused) {
        EXPECT_FALSE(StartNetworkShareConnect(nullptr, row.with_window ? window_ : nullptr, kShareAnswer, row.path))
            << row.name;
        EXPECT_FALSE(IsShareConnectPending(row.path)) << row.name;
    }
    EXPECT_EQ(g_probe_calls.load(), 0);
}

TEST_F(ShareProbeTest, OneConnectionPerShareRunsAndItsAnswerReachesTheWindow) {
    const std::wstring folder = L"\\\\?\\UNC\\srv\\held\\deep\\folder";
    ASSERT_TRUE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, folder));
    EXPECT_TRUE(IsShareConnectPending(L"\\\\SRV\\Held")) << "the share, in any letter case";
    EXPECT_FALSE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, L"\\\\Srv\\HELD\\other"))
        << "a second folder of the same share waits for the first connection";
    EXPECT_FALSE(IsShareConnectPending(L"\\\\srv\\other"));

    ASSERT_TRUE(Answer(1326, 1));
    ASSERT_EQ(g_probe_answers.size(), 1u);
    EXPECT_EQ(g_probe_answers[0].share_root, L"\\\\srv\\held");
    EXPECT_EQ(g_probe_answers[0].error, 1326u);
    EXPECT_FALSE(IsShareConnectPending(folder));

    // A refused sign-in may be tried again at once; a share that answered is left alone.
    ASSERT_TRUE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, folder));
    ASSERT_TRUE(Answer(0, 2));
    EXPECT_EQ(g_probe_answers[1].error, 0u);
    EXPECT_FALSE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, folder))
        << "the share that just answered is not asked again";
    EXPECT_EQ(g_probe_calls.load(), 2);
}

TEST_F(ShareProbeTest, ASuccessKeepsTheShareQuietForFifteenSeconds) {
    // Two navigations on one share while its prompt is open: one connection.
    ASSERT_TRUE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, L"\\\\nas\\media\\a"));
    EXPECT_FALSE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, L"\\\\NAS\\Media\\b"));
    g_probe_now = 50000;
    ASSERT_TRUE(Answer(0, 1));
    EXPECT_EQ(g_probe_calls.load(), 1) << "one thread for both navigations";
    EXPECT_EQ(g_probe_answers[0].share_root, L"\\\\nas\\media") << "in the case of the first navigation";

    const struct {
        uint64_t now;
        bool starts;
    } ticks[] = {{50000, false}, {50001, false}, {64999, false}, {65000, true}};
    for (const auto& tick : ticks) {
        g_probe_now = tick.now;
        const bool started = StartNetworkShareConnect(nullptr, window_, kShareAnswer, L"\\\\nas\\Media\\c");
        EXPECT_EQ(started, tick.starts) << tick.now;
        EXPECT_EQ(IsShareConnectPending(L"\\\\nas\\media"), tick.starts) << tick.now;
    }
    // A failed connection starts no quiet time: the user may sign in again at once.
    ASSERT_TRUE(Answer(1326, 2));
    EXPECT_TRUE(StartNetworkShareConnect(nullptr, window_, kShareAnswer, L"\\\\nas\\Media"));
    ASSERT_TRUE(Answer(1326, 3));
    EXPECT_EQ(g_probe_calls.load(), 3);
}

}  // namespace
}  // namespace quorl
