// The wait for a BitLocker drive to be unlocked: which paths start one, one wait per drive, and the
// answer the window gets for a drive that opens, a prompt that cannot start and a drive that fails
// otherwise. The prompt, the process list and the drive are replaced by the test's own.

#include "app/places/bitlocker_unlock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/owned_payload.h"
#include "common/unique_handle.h"
#include "tests/support/message_pump.h"

namespace quorl {
namespace {

constexpr UINT kUnlockAnswer = WM_APP + 75;

// SetUp makes this a manual-reset event, so once a test sets it every later read passes straight
// through until the next SetUp replaces it.
common::UniqueKernelHandle g_drive_release;
std::atomic<int> g_prompt_launches{0};
std::atomic<bool> g_prompt_starts{true};
std::atomic<bool> g_prompt_already_open{false};
std::atomic<DWORD> g_drive_error{0};
// A plain string, unlike the atomics around it: the launch writes it, and the test reads it only
// after the answer of that wait has arrived.
std::wstring g_prompted_root;
// Filled by the window procedure, which Windows runs on the thread that made the window. That is
// the test's own thread, so the vector needs no lock.
std::vector<BitLockerUnlockResult> g_unlock_answers;

// Stands in for starting the prompt: it counts the call and keeps the root it was given. The
// handle parameter is left untouched, so a wait here gets no process to watch even when the launch
// reports success.
bool FixturePromptLaunch(HWND, const std::wstring& drive_root, common::UniqueKernelHandle&) {
    ++g_prompt_launches;
    g_prompted_root = drive_root;
    return g_prompt_starts.load();
}

bool FixturePromptOpen() { return g_prompt_already_open.load(); }

// The drive answers once the test lets it.
DWORD FixtureDriveRead(const std::wstring&) {
    // The limit keeps a wait from hanging when a test stops early. The result is ignored, so after
    // 20 seconds the read answers as if it had been released.
    WaitForSingleObject(g_drive_release.Get(), 20000);
    return g_drive_error.load();
}

LRESULT CALLBACK UnlockAnswerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kUnlockAnswer) {
        // The message carries ownership of the result. The unique_ptr frees it at the end of this
        // block, so the vector keeps a copy.
        if (std::unique_ptr<BitLockerUnlockResult> result = TakeOwnedPayload<BitLockerUnlockResult>(message, lparam)) {
            g_unlock_answers.push_back(*result);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class BitLockerUnlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &UnlockAnswerProc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuorlBitLockerUnlockTest";
        // The result is ignored because the class outlives each test: from the second SetUp in the
        // same process the call fails as already registered and the first registration serves. The
        // assertion on the window catches a real failure.
        RegisterClassW(&window_class);
        // A message-only window is not shown and gets no broadcasts, but posted messages such as
        // kUnlockAnswer still reach its procedure.
        window_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        // Manual reset and not signalled: a drive read blocks from the start of each test until
        // the test sets the event.
        g_drive_release.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        g_prompt_launches = 0;
        g_prompt_starts = true;
        g_prompt_already_open = false;
        g_drive_error = 0;
        g_prompted_root.clear();
        g_unlock_answers.clear();
        // The clock and the pause keep the values the struct gives them; only the test on its own
        // clock replaces those two.
        BitLockerUnlockCalls calls;
        calls.launch = &FixturePromptLaunch;
        calls.prompt_open = &FixturePromptOpen;
        calls.read_drive = &FixtureDriveRead;
        replaced_ = ReplaceBitLockerUnlockCalls(calls);
    }
    void TearDown() override {
        // Set before the calls are put back and the window goes, so that a read still blocked by
        // an early failure can return.
        SetEvent(g_drive_release.Get());
        ReplaceBitLockerUnlockCalls(replaced_);
        if (window_ != nullptr) DestroyWindow(window_);
    }

    bool AwaitAnswers(size_t count) {
        // Counts all answers since SetUp, so a test with several waits must ask for a running
        // total and not for one each time.
        return test::PumpMessagesUntil([count] { return g_unlock_answers.size() >= count; }, 20000);
    }

    HWND window_ = nullptr;
    BitLockerUnlockCalls replaced_;
};

TEST_F(BitLockerUnlockTest, OnlyPathsOnADriveLetterWithAWindowToTellStartAWait) {
    // Each row has a single reason to be refused. The last one has a proper drive path, so only
    // the missing window can be the cause.
    const struct {
        const char* name;
        const wchar_t* path;
        bool with_window;
    } refused[] = {
        {"a network path", L"\\\\srv\\share\\x", true},
        {"a network path in extended form", L"\\\\?\\UNC\\srv\\share", true},
        {"a program location", L"quorl:recycle", true},
        {"This PC", L"", true},
        {"no window to report to", L"Q:\\", false},
    };
    for (const auto& row : refused) {
        EXPECT_FALSE(StartBitLockerUnlock(nullptr, row.with_window ? window_ : nullptr, kUnlockAnswer, row.path))
            << row.name;
    }
    EXPECT_EQ(g_prompt_launches.load(), 0);
}

TEST_F(BitLockerUnlockTest, OneWaitPerDriveOpensOnePromptAndReportsTheUnlock) {
    // The event is still unset, so the read of D: is blocked and this wait is surely running when
    // the second start is tried. Setting the event earlier would let the first wait end and the
    // second one begin.
    ASSERT_TRUE(StartBitLockerUnlock(nullptr, window_, kUnlockAnswer, L"d:\\reports\\2026"));
    EXPECT_FALSE(StartBitLockerUnlock(nullptr, window_, kUnlockAnswer, L"\\\\?\\D:\\other"))
        << "the same drive in another form waits for the first prompt";
    g_drive_error = 0;
    SetEvent(g_drive_release.Get());
    ASSERT_TRUE(AwaitAnswers(1));
    EXPECT_EQ(g_unlock_answers[0].drive_root, L"D:\\");
    EXPECT_TRUE(g_unlock_answers[0].unlocked);
    EXPECT_EQ(g_prompt_launches.load(), 1);
    EXPECT_EQ(g_prompted_root, L"D:\\");
}

TEST_F(BitLockerUnlockTest, APromptThatCannotStartOrADriveThatFailsOtherwiseReportsStillLocked) {
    // Each row has its own letter, so a start cannot be refused because of another row's wait. The
    // first row leaves the drive readable (error 0) and still expects "locked": a prompt that
    // fails to start settles the answer by itself.
    const struct {
        const char* name;
        const wchar_t* path;
        bool prompt_starts;
        bool prompt_already_open;
        DWORD drive_error;
        int launches;
    } rows[] = {
        {"no prompt could start", L"E:\\", false, false, 0, 1},
        {"the drive went away", L"F:\\x", true, false, ERROR_NOT_READY, 1},
        {"an open prompt is followed, not opened again", L"G:\\", true, true, ERROR_NOT_READY, 0},
    };
    size_t answers = 0;
    for (const auto& row : rows) {
        g_prompt_launches = 0;
        g_prompt_starts = row.prompt_starts;
        g_prompt_already_open = row.prompt_already_open;
        g_drive_error = row.drive_error;
        // Opened before the start, so the read returns the row's error at once. The event stays
        // set for the remaining rows.
        SetEvent(g_drive_release.Get());
        ASSERT_TRUE(StartBitLockerUnlock(nullptr, window_, kUnlockAnswer, row.path)) << row.name;
        ASSERT_TRUE(AwaitAnswers(++answers)) << row.name;
        EXPECT_FALSE(g_unlock_answers.back().unlocked) << row.name;
        EXPECT_EQ(g_prompt_launches.load(), row.launches) << row.name;
    }
    // The prompt state and drive error are still those of the last row, so only the start and the
    // arrival of an answer are checked, not its content.
    ASSERT_TRUE(StartBitLockerUnlock(nullptr, window_, kUnlockAnswer, L"E:\\"))
        << "a drive whose wait ended can be asked for again";
    ASSERT_TRUE(AwaitAnswers(++answers));
}

// A wait on the test's own clock: the pause moves the clock on, and the prompt closes and the drive
// opens at the ticks a case names.
std::atomic<uint64_t> g_clock{0};
std::atomic<uint64_t> g_prompt_closes_at{0};
std::atomic<uint64_t> g_drive_opens_at{0};

uint64_t FixtureClock() { return g_clock.load(); }
// Moves the clock without sleeping, which lets the 30-minute case finish at once.
void FixturePause(DWORD milliseconds) { g_clock += milliseconds; }
// At the closing tick itself the prompt already counts as closed, so a closing time equal to the
// start means no prompt is open at all.
bool FixturePromptOpenUntilItCloses() { return g_clock.load() < g_prompt_closes_at.load(); }
DWORD FixtureTimedDriveRead(const std::wstring&) {
    return g_clock.load() >= g_drive_opens_at.load() ? 0 : kLockedVolumeError;
}

TEST_F(BitLockerUnlockTest, APromptClosedOnALockedDriveEndsTheWaitAfterItsGrace) {
    constexpr uint64_t kStart = 100000;
    constexpr uint64_t kNever = ~0ull;
    const struct {
        const char* name;
        uint64_t prompt_closes_at;
        uint64_t drive_opens_at;
        // The expected times are compared exactly. A prompt closing at 2000 on a locked drive ends
        // the wait at 2000 + 1600 = 3600, while a drive opening at 3200 is still inside that grace
        // and ends it there. A change to the grace, the 30-minute limit or the pause steps shows
        // up here.
        bool unlocked;
        // The clock when the answer came, from the start.
        uint64_t ended_after;
    } rows[] = {
        {"locked, then readable while the prompt is open", kStart + 4000, kStart + 1200, true, 1200},
        {"the prompt closed and the drive stayed locked", kStart + 2000, kNever, false, 2000 + 1600},
        {"readable within the grace after the prompt closed", kStart + 2000, kStart + 3200, true, 3200},
        {"locked from the start with no prompt left", kStart, kNever, false, 1600},
        {"a prompt left open for 30 minutes", kNever, kNever, false, 1800000},
    };
    size_t answers = 0;
    for (const auto& row : rows) {
        BitLockerUnlockCalls calls;
        calls.launch = &FixturePromptLaunch;
        calls.prompt_open = &FixturePromptOpenUntilItCloses;
        calls.read_drive = &FixtureTimedDriveRead;
        calls.now_ms = &FixtureClock;
        calls.pause_ms = &FixturePause;
        // The returned calls are dropped on purpose of order: replaced_ already holds the ones
        // from before SetUp, and TearDown restores those.
        ReplaceBitLockerUnlockCalls(calls);
        // The clock goes back only after the previous row's answer has come. All rows use H:, so
        // this also relies on a wait being over once its answer is delivered.
        g_clock = kStart;
        g_prompt_closes_at = row.prompt_closes_at;
        g_drive_opens_at = row.drive_opens_at;
        // The prompt of the test is already open, so none is launched.
        ASSERT_TRUE(StartBitLockerUnlock(nullptr, window_, kUnlockAnswer, L"H:\\")) << row.name;
        ASSERT_TRUE(AwaitAnswers(++answers)) << row.name;
        EXPECT_EQ(g_unlock_answers.back().unlocked, row.unlocked) << row.name;
        EXPECT_EQ(g_clock.load() - kStart, row.ended_after) << row.name;
    }
    // No row resets the counter, so this is the sum over all five. Only the fourth row begins with
    // 100000 < 100000, which is false, and so finds no open prompt.
    EXPECT_EQ(g_prompt_launches.load(), 1) << "only the prompt that had closed before the start is launched";
}

}  // namespace
}  // namespace quorl
