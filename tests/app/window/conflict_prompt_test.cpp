// A name conflict of a copy that the window's operation manager runs: the operation-events message
// opens the conflict window over the window that shows the operations, and the answer chosen there
// carries on the copy; a window that does not show the operations asks nothing.

#include "app/window/conflict_prompt.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"
#include "tests/app/first_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/conflict_window.h"

namespace quorl {
namespace {

// What the thread's conflict windows met: how many were made, over which owner, and the key each
// was sent as soon as it existed.
struct ConflictWindowWatch {
    int made = 0;
    HWND owner = nullptr;
    WPARAM key = 0;
    // When set, an operation-events message is posted to it before the key.
    HWND eventsTo = nullptr;
};
ConflictWindowWatch* watch = nullptr;

LRESULT CALLBACK AnswerEachConflictWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && watch != nullptr) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[64]{};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) == ui::kConflictWindowClass) {
            ++watch->made;
            watch->owner = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent;
            if (watch->eventsTo != nullptr) PostMessageW(watch->eventsTo, AppMessage::OperationEvents, 0, 0);
            // Taken by the window's own loop once it runs, as the keyboard's Alt+letter would be.
            PostMessageW(window, WM_SYSKEYDOWN, watch->key, (LPARAM{1} << 29) | 1);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ConflictPromptTest : public test::FirstWindowTest {
protected:
    void SetUp() override {
        test::FirstWindowTest::SetUp();
        watch = &watch_;
        hook_ = SetWindowsHookExW(WH_CBT, AnswerEachConflictWindow, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook_, nullptr);
    }
    void TearDown() override {
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
        watch = nullptr;
        test::FirstWindowTest::TearDown();
    }

    // Copies in\a.txt ("new") into out, which holds a.txt ("old").
    uint64_t StartCopyIntoTakenName(const test::TempDir& dir) {
        EXPECT_TRUE(CreateDirectoryW(dir.Child(L"in").c_str(), nullptr));
        EXPECT_TRUE(CreateDirectoryW(dir.Child(L"out").c_str(), nullptr));
        EXPECT_TRUE(test::WriteBytes(dir.Child(L"in\\a.txt"), "new"));
        EXPECT_TRUE(test::WriteBytes(dir.Child(L"out\\a.txt"), "old"));
        ops::OpRequest request;
        request.type = ops::OpType::Copy;
        request.sources = {dir.Child(L"in\\a.txt")};
        request.dest = dir.Child(L"out");
        const uint64_t id = first_->ops.Enqueue(request);
        EXPECT_NE(id, 0u);
        return id;
    }

    // Handles the thread's messages until the condition holds; false after 20 s.
    static bool PumpUntil(const std::function<bool()>& condition) {
        const ULONGLONG deadline = GetTickCount64() + 20000;
        for (;;) {
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (condition()) return true;
            if (GetTickCount64() >= deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
    }

    // The status once the operation has ended.
    ops::OpStatus WaitForEnd(uint64_t id) {
        ops::OpStatus status;
        EXPECT_TRUE(PumpUntil([&] {
            status = first_->ops.GetStatus();
            return status.taskSeq == id && (status.phase == ops::kPhaseFinished || status.phase == ops::kPhaseFailed);
        }));
        return status;
    }

    static std::string Read(const test::TempDir& dir, const std::wstring& name) {
        std::string bytes;
        return test::ReadBytes(dir.Child(name), bytes) ? bytes : std::string("<missing>");
    }

    ConflictWindowWatch watch_;
    HHOOK hook_ = nullptr;
};

TEST_F(ConflictPromptTest, KeepBothChosenInTheWindowCopiesBesideTheExistingFile) {
    ASSERT_EQ(first_->ops.ownerWindow.load(), first_->hwnd);
    test::TempDir dir;
    watch_.key = 'K';
    // While the window is up, the events that arrive meanwhile are handled and open no second one.
    watch_.eventsTo = first_->hwnd;
    const ops::OpStatus status = WaitForEnd(StartCopyIntoTakenName(dir));
    EXPECT_EQ(status.phase, ops::kPhaseFinished) << std::string(status.message.begin(), status.message.end());
    EXPECT_EQ(watch_.made, 1) << "one question, one window";
    EXPECT_EQ(watch_.owner, first_->hwnd) << "over the window that shows the operations";
    EXPECT_EQ(Read(dir, L"out\\a.txt"), "old");
    EXPECT_EQ(Read(dir, L"out\\a - Copy.txt"), "new");
    EXPECT_FALSE(first_->ops.GetPendingPrompt().second);
    EXPECT_TRUE(IsWindowEnabled(first_->hwnd));
}

TEST_F(ConflictPromptTest, OnlyTheWindowThatShowsTheOperationsAsksTheQuestion) {
    // The operations are shown elsewhere: their events go to a window that does nothing with them.
    const HWND elsewhere = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(elsewhere, nullptr);
    first_->ops.ownerWindow = elsewhere;
    test::TempDir dir;
    watch_.key = 'S';
    const uint64_t id = StartCopyIntoTakenName(dir);
    ASSERT_TRUE(PumpUntil([&] { return first_->ops.GetPendingPrompt().second; }));
    AskPendingConflict(*first_);
    EXPECT_EQ(watch_.made, 0) << "a window that does not show the operations leaves the question";
    EXPECT_TRUE(first_->ops.GetPendingPrompt().second);

    first_->ops.ownerWindow = first_->hwnd;
    AskPendingConflict(*first_);
    EXPECT_EQ(watch_.made, 1);
    const ops::OpStatus status = WaitForEnd(id);
    EXPECT_EQ(status.phase, ops::kPhaseFinished);
    EXPECT_EQ(Read(dir, L"out\\a.txt"), "old") << "skipped";
    EXPECT_EQ(Read(dir, L"out\\a - Copy.txt"), "<missing>");
    // Without a question nothing opens.
    AskPendingConflict(*first_);
    EXPECT_EQ(watch_.made, 1);
    DestroyWindow(elsewhere);
}

}  // namespace
}  // namespace quorl
