// The questions the window asks about file operations: "File in use" after a failure on files that
// other programs hold open, and at start-up whether the operations a previous run left unfinished
// are retried. The question windows are answered by keys posted to them as soon as they exist.

#include "app/commands/operation_prompts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/commands/operation_results.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "ops/lock_holders.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"
#include "tests/app/first_window_fixture.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/ops_worker_hold.h"
#include "tests/support/temp_dir.h"
#include "tests/ops/holding_child.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {
namespace {

// What the thread's confirm windows met: their captions and owners, and the keys each is sent as
// soon as it exists (WM_CLOSE when `close` is set).
struct ConfirmWatch {
    // One entry for each confirm window created while the watch is set, so its size is also the
    // number of questions asked.
    std::vector<std::wstring> captions;
    HWND owner = nullptr;
    // Posted in this order, so {VK_TAB, VK_RETURN} first moves the focus and then presses the
    // button it reached.
    std::vector<WPARAM> keys;
    bool close = false;
    // Closed before the keys are sent: the file the test itself held open.
    HANDLE release = INVALID_HANDLE_VALUE;
};
// A hook procedure gets no context argument, so it finds the current watch here. Null makes the
// hook ignore every window. There is room for one watch, so two ConfirmAnswers must not be alive
// at once.
ConfirmWatch* confirm_watch = nullptr;

// Runs inside the creation of each window on the hooked thread, before CreateWindowExW returns to
// its caller. Windows of other classes pass through untouched, so the main window and its controls
// never receive the keys.
LRESULT CALLBACK AnswerConfirmWindows(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && confirm_watch != nullptr) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[64]{};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) == ui::kConfirmWindowClass) {
            const CREATESTRUCTW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
            // A window may be created without a name, and a std::wstring must not be built from a
            // null pointer. Such a window still counts, as an empty caption.
            confirm_watch->captions.emplace_back(create->lpszName != nullptr ? create->lpszName : L"");
            confirm_watch->owner = create->hwndParent;
            // Runs at the first confirm window only. Resetting the handle tells the test that it
            // is already closed, so its own cleanup does not close it a second time.
            if (confirm_watch->release != INVALID_HANDLE_VALUE) {
                CloseHandle(confirm_watch->release);
                confirm_watch->release = INVALID_HANDLE_VALUE;
            }
            // Posted rather than sent, because the window is still being created. The messages
            // wait in the thread's queue until a message loop takes them, so the keys are there
            // before the question can wait for input.
            for (const WPARAM key : confirm_watch->keys) PostMessageW(window, WM_KEYDOWN, key, 1);
            if (confirm_watch->close) PostMessageW(window, WM_CLOSE, 0, 0);
        }
    }
    // A nonzero result from a WH_CBT hook would stop the window from being created, so this
    // procedure returns only what the next hook says.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Installs the hook for one scope and for the calling thread only, so a prompt has to be shown on
// the thread that made this object. It keeps a pointer to the watch: declare the watch first, so
// that it is destroyed last.
class ConfirmAnswers {
public:
    explicit ConfirmAnswers(ConfirmWatch& watch)
        : hook_(SetWindowsHookExW(WH_CBT, AnswerConfirmWindows, nullptr, GetCurrentThreadId())) {
        confirm_watch = &watch;
    }
    ~ConfirmAnswers() {
        confirm_watch = nullptr;
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    }
    // A copy would remove the same hook twice and clear the watch while the other object still
    // needs it.
    ConfirmAnswers(const ConfirmAnswers&) = delete;
    ConfirmAnswers& operator=(const ConfirmAnswers&) = delete;
    // Tests assert this before they show a question: without the hook no key would be posted, and
    // the question would wait for a person to answer it.
    bool Hooked() const { return hook_ != nullptr; }

private:
    HHOOK hook_;
};

ops::LockHolder Holder(const wchar_t* application, const wchar_t* program, uint32_t id, bool canEnd) {
    ops::LockHolder holder;
    holder.applicationName = application;
    holder.programName = program;
    holder.processId = id;
    holder.canEnd = canEnd;
    return holder;
}

// Both specs are built from the same status, in which each holder has canEnd set. Only the second
// argument differs, so it is the argument and not the holders' own flags that picks between ending
// the process and trying again.
TEST(FileInUseSpecTest, HoldersThatCanAllEndOfferToEndThemAndOneThatCannotOffersTryAgain) {
    // The expected texts below are the en-US ones, so the language is fixed before a spec is
    // built.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    ops::OpStatus status;
    status.phase = ops::kPhaseFailed;
    status.taskSeq = 3;
    status.lockHolderText = L"C:\\work\\report.docx";
    // The first holder has an application name, which goes before the program and PID in brackets.
    // The second has none, so its line starts with the program name: "viewer.exe (PID 77)".
    status.lockHolders = {Holder(L"Notes - Editor", L"editor.exe", 4312, true),
                          Holder(L"", L"viewer.exe", 77, true)};

    const ui::ConfirmDialogSpec both = BuildFileInUseSpec(status, true);
    EXPECT_EQ(both.title, L"File in use");
    EXPECT_EQ(both.message, L"\u201Creport.docx\u201D is open in the following program, so the action can't be completed:");
    EXPECT_EQ(both.detail_lines,
              (std::vector<std::wstring>{L"Notes - Editor (editor.exe, PID 4312)", L"viewer.exe (PID 77)"}));
    EXPECT_EQ(both.detail_glyph, L"\uECAA");
    EXPECT_EQ(both.primary_label, L"End process and retry");
    EXPECT_EQ(both.secondary_label, L"Cancel");
    EXPECT_EQ(both.footnote, L"Ending the process discards any unsaved work in it.");
    EXPECT_TRUE(both.destructive);
    EXPECT_EQ(both.tone, 4);
    // Button 1 is the primary one, so Enter alone agrees; the prompt tests below rely on this when
    // they post just VK_RETURN.
    EXPECT_EQ(both.default_button, 1u);

    const ui::ConfirmDialogSpec blocked = BuildFileInUseSpec(status, false);
    EXPECT_EQ(blocked.primary_label, L"Try again");
    EXPECT_EQ(blocked.footnote, L"Close the file in that program, then try again.");
    EXPECT_FALSE(blocked.destructive);
    EXPECT_EQ(blocked.tone, 3);
    EXPECT_EQ(blocked.detail_lines.size(), 2u);
}

// Both kinds of slash separate. A path that ends in a separator has nothing after it, so the whole
// text is shown instead of an empty name.
TEST(FileInUseSpecTest, TheItemNameIsWhatFollowsTheLastSeparator) {
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const struct {
        std::wstring text;
        std::wstring name;
    } rows[] = {
        {L"C:\\work\\report.docx", L"report.docx"},
        {L"\\\\srv\\share/notes.txt", L"notes.txt"},
        {L"report.docx", L"report.docx"},
        {L"C:\\work\\", L"C:\\work\\"},
        {L"", L""},
    };
    for (const auto& row : rows) {
        ops::OpStatus status;
        status.lockHolderText = row.text;
        const std::wstring message = BuildFileInUseSpec(status, false).message;
        // The message opens with the quoted name, so cutting it before the closing quote leaves
        // the opening quote and the name. For "\\srv\share/notes.txt" that is “notes.txt. Without
        // a closing quote the whole message would be compared and the row would fail.
        EXPECT_EQ(message.substr(0, message.find(L"\u201D")), L"\u201C" + row.name)
            << std::string(row.text.begin(), row.text.end());
    }
}

// The sentence has no singular form, so a count of 1 also reads "operations". The largest 64-bit
// value shows that the count is printed unsigned and in full. When both notes apply, the one on
// permanent deletions comes first and a line break separates them.
TEST(UnfinishedOperationsSpecTest, TheQuestionCountsTheOperationsAndNotesWhatIsNotRetried) {
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const struct {
        const char* name;
        uint64_t count;
        bool permanent;
        bool duplicates;
        std::wstring message;
        std::wstring footnote;
    } rows[] = {
        {"three operations", 3, false, false,
         L"Found 3 unfinished file operations from the previous session.\n\nRetry the items that can be safely "
         L"recovered?",
         L""},
        {"a permanent delete under way", 3, true, false,
         L"Found 3 unfinished file operations from the previous session.\n\nRetry the items that can be safely "
         L"recovered?",
         L"Permanent deletions with uncertain status will not be retried."},
        {"a duplicate cleanup", 1, false, true,
         L"Found 1 unfinished file operations from the previous session.\n\nRetry the items that can be safely "
         L"recovered?",
         L"Duplicate cleanup will not be resumed. Please scan again."},
        {"both notes, one line each", 18446744073709551615ULL, true, true,
         L"Found 18446744073709551615 unfinished file operations from the previous session.\n\nRetry the items "
         L"that can be safely recovered?",
         L"Permanent deletions with uncertain status will not be retried.\nDuplicate cleanup will not be resumed. "
         L"Please scan again."},
    };
    for (const auto& row : rows) {
        const ui::ConfirmDialogSpec spec = BuildUnfinishedOperationsSpec(row.count, row.permanent, row.duplicates);
        EXPECT_EQ(spec.title, L"Quorl file operation recovery") << row.name;
        EXPECT_EQ(spec.message, row.message) << row.name;
        EXPECT_EQ(spec.footnote, row.footnote) << row.name;
        EXPECT_EQ(spec.primary_label, L"Retry") << row.name;
        EXPECT_EQ(spec.secondary_label, L"Discard") << row.name;
        EXPECT_EQ(spec.tone, 3) << row.name;
        EXPECT_EQ(spec.icon_glyph, L"\uE777") << row.name;
        // With the focus on Discard, an Enter pressed without reading retries nothing.
        EXPECT_EQ(spec.default_button, 0u) << row.name << ": Discard has the focus";
        EXPECT_FALSE(spec.destructive) << row.name;
    }
}

TEST(UnfinishedOperationsPromptTest, OnlyRetryRetriesAndEveryOtherAnswerDiscards) {
    // Without WS_VISIBLE this window never appears; it only serves as the owner that the question
    // must be given.
    const HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    const struct {
        const char* name;
        std::vector<WPARAM> keys;
        bool close;
        bool retry;
    } rows[] = {
        {"Retry, reached by Tab", {VK_TAB, VK_RETURN}, false, true},
        {"Enter on the focused Discard", {VK_RETURN}, false, false},
        {"Esc", {VK_ESCAPE}, false, false},
        {"the window closed", {}, true, false},
    };
    // Each row gets a fresh watch and hook, so the count of captions below covers this row's
    // question alone.
    for (const auto& row : rows) {
        ConfirmWatch watch;
        watch.keys = row.keys;
        watch.close = row.close;
        const ConfirmAnswers answers(watch);
        ASSERT_TRUE(answers.Hooked());
        // The answer is already queued when the question starts to handle messages. In the first
        // row Tab moves from Discard to Retry and Enter presses it; in the second, Enter alone
        // presses Discard.
        EXPECT_EQ(PromptUnfinishedOperations(owner, 3, false, false), row.retry) << row.name;
        ASSERT_EQ(watch.captions.size(), 1u) << row.name;
        EXPECT_EQ(watch.captions[0], L"Quorl file operation recovery") << row.name;
        EXPECT_EQ(watch.owner, owner) << row.name;
    }
    DestroyWindow(owner);
}

class FileInUsePromptTest : public test::FirstWindowTest {};

TEST_F(FileInUsePromptTest, TheFailedMoveIsAskedAboutOnceAndQueuedAgainOnlyWhenTheUserAgrees) {
    ASSERT_NE(first_->hwnd, nullptr);
    const struct {
        const char* name;
        // The numbers differ because a failure is asked about once per task: with the same number,
        // the second row could pass for a failure already dealt with.
        uint64_t task;
        WPARAM key;
        size_t queued;
    } rows[] = {
        {"End process and retry", 41, VK_RETURN, 1},
        {"Cancel", 42, VK_ESCAPE, 0},
    };
    for (const auto& row : rows) {
        test::TempDir dir;
        const std::wstring file = dir.Child(L"report.docx");
        ASSERT_TRUE(test::WriteBytes(file, "in use"));
        const test::HoldingChild holder;
        // Without a running child there would be no process to report as the holder.
        ASSERT_NE(holder.id, 0u);
        // The worker is held, so that a retry stays in the queue where the test reads it.
        const test::OpsWorkerHold hold(first_->ops);
        ASSERT_TRUE(hold.held);
        ops::OpRequest failed;
        failed.type = ops::OpType::Move;
        failed.sources = {file};
        failed.dest = dir.Child(L"out");
        // No move runs here; the failure is handed to the manager directly. 0x80070020 is the
        // HRESULT form of Win32 error 32, a sharing violation, which matches the message text.
        const ops::LockReport report = ops::OpsManagerTestSeam::RecordLockHolders(
            first_->ops, failed, row.task, HRESULT(0x80070020), L"The process cannot access the file | " + file);
        ASSERT_EQ(report.holders.size(), 1u) << row.name;

        ops::OpStatus status;
        status.phase = ops::kPhaseFailed;
        status.operationType = ops::OpType::Move;
        // The same number as in the recorded failure, which ties this status to the request that
        // may be queued again.
        status.taskSeq = row.task;
        status.message = L"The process cannot access the file | " + file;
        status.lockHolderText = file;
        status.lockHolders = report.holders;
        // Replaces the whole published status, so nothing from the previous row remains in it.
        first_->ops.Update([&status](ops::OpStatus& published) { published = status; });

        ConfirmWatch watch;
        watch.keys = {row.key};
        const ConfirmAnswers answers(watch);
        ASSERT_TRUE(answers.Hooked());
        // The timer's presentation asks nothing; the operation events do, once.
        ShowOperationResult(*first_, false);
        EXPECT_TRUE(watch.captions.empty()) << row.name;
        ShowOperationResult(*first_, true);
        // Same task, same status: the second call must not ask again, whether the first answer was
        // to retry or to cancel.
        ShowOperationResult(*first_, true);
        ASSERT_EQ(watch.captions.size(), 1u) << row.name;
        EXPECT_EQ(watch.captions[0], L"File in use") << row.name;
        EXPECT_EQ(watch.owner, first_->hwnd) << row.name;
        // The question takes the place of the progress window, which may not even have been
        // created yet, hence the null check.
        EXPECT_FALSE(first_->operationWindow && first_->operationWindow->IsVisible()) << row.name;

        const std::vector<ops::QueueEntry> queued = first_->ops.QueuedRequests();
        ASSERT_EQ(queued.size(), row.queued) << row.name;
        if (!queued.empty()) {
            EXPECT_TRUE(queued[0].request.retry) << row.name;
            ASSERT_EQ(queued[0].request.lockHolders.size(), 1u) << row.name << ": the holder is ended first";
            EXPECT_EQ(queued[0].request.lockHolders[0].processId, holder.id) << row.name;
            // Must happen while the worker is still held. The hold ends with this pass of the
            // loop, and the worker could then start the retry while the child and the directory
            // are being torn down.
            ops::OpsManagerTestSeam::DropQueuedRequests(first_->ops);
        }
    }
}

// Handles the thread's messages until the condition holds; false after 20 s.
bool PumpMessagesUntil(const std::function<bool()>& condition) {
    // The deadline is checked only between rounds of messages. A question opened by a dispatched
    // message runs inside that dispatch, so the time it takes is not cut short here.
    const ULONGLONG deadline = GetTickCount64() + 20000;
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Tested before the deadline, so a condition that comes true in the last round still
        // counts.
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        // Wakes at once for a new message, and otherwise after 100 ms, because a change on disk
        // posts no message and has to be polled for.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

// The whole path with a running worker: the move fails on the open file, the failure reaches the
// window as messages, the question is answered with Enter, the child is ended and the queued retry
// moves the file.
TEST_F(FileInUsePromptTest, AMoveStoppedByAFileInUseEndsTheHolderAndMovesWhenTheUserAgrees) {
    ASSERT_NE(first_->hwnd, nullptr);
    test::TempDir dir;
    const std::wstring file = dir.Child(L"report.docx");
    ASSERT_TRUE(test::WriteBytes(file, "in use"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"out").c_str(), nullptr));
    const test::HoldingChild holder;
    ASSERT_NE(holder.id, 0u);
    // Held open without delete sharing, the file can be neither renamed nor removed.
    ConfirmWatch watch;
    // This handle belongs to the test process, so ending the child does not free the file. The
    // hook closes it when the question appears; otherwise the retry would fail in the same way as
    // the first attempt.
    watch.release = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(watch.release, INVALID_HANDLE_VALUE);
    watch.keys = {VK_RETURN};
    // In place before the move is queued, since the question can come up as soon as messages are
    // pumped.
    const ConfirmAnswers answers(watch);
    ASSERT_TRUE(answers.Hooked());

    ops::OpRequest move;
    move.type = ops::OpType::Move;
    move.sources = {file};
    move.dest = dir.Child(L"out");
    ASSERT_NE(first_->ops.Enqueue(move), 0u);
    const std::wstring moved = dir.Child(L"out\\report.docx");
    // Both halves are needed: a file that exists at the target while the source is still there has
    // not been moved completely.
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return GetFileAttributesW(moved.c_str()) != INVALID_FILE_ATTRIBUTES &&
               GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES;
    }))
        << "the move was not retried: " << std::string(first_->ops.GetStatus().message.begin(),
                                                        first_->ops.GetStatus().message.end());
    // Still open only if no question appeared. Closed before the assertion below can leave the
    // test, so that the handle does not outlive it and keep the file in the temporary directory
    // locked.
    if (watch.release != INVALID_HANDLE_VALUE) CloseHandle(watch.release);
    ASSERT_EQ(watch.captions.size(), 1u);
    EXPECT_EQ(watch.captions[0], L"File in use");
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(holder.Ended()) << "the holder the user agreed to end was ended before the retry";
}

}  // namespace
}  // namespace quorl
