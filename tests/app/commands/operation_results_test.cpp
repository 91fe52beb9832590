// What a main window shows of the file operations its manager reports: the progress window opens by
// itself only for a permission question or a failed transfer, a finished copy's window closes 600 ms
// after, a window the user opened stays, a cancelled copy closes it without a word, and failed
// renames and new items end in one error toast each.

#include "app/commands/operation_results.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/window/app_state.h"
#include "app/window/main_timer.h"
#include "core/chinese_text.h"
#include "core/ui_language.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"
#include "tests/app/first_window_fixture.h"
#include "ui/popups/operation_window.h"

namespace quorl {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(OperationFailureTextTest, EachFailedNameEditGetsItsTitleAndTheMessageOfItsCause) {
    // The texts come from the program's string table, which a window would otherwise load first.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const struct {
        const char* name;
        uint32_t type;
        std::wstring message;
        std::wstring title;
        std::wstring text;
    } rows[] = {
        {"new folder without write access", ops::OpType::NewFolder, L"Access is denied. | C:\\ro\\New folder",
         L"Cannot create folder", L"You do not have permission to write to this folder."},
        {"new file, Chinese denial", ops::OpType::NewTextDocument, L"拒绝访问。 | C:\\ro\\a.txt", L"Cannot create file",
         L"You do not have permission to write to this folder."},
        {"creation failed outright", ops::OpType::NewFolder, L"create failed", L"Cannot create folder",
         L"You do not have permission to write to this folder."},
        {"rename without access", ops::OpType::Rename, L"没有权限", L"Cannot rename",
         L"You do not have permission to rename this item."},
        {"rename onto a taken name", ops::OpType::Rename, L"The target name already exists", L"Cannot rename",
         L"An item with this name already exists in this folder. Choose a different name."},
        {"batch rename onto a taken name, Chinese", ops::OpType::BatchRename, L"目标名称已存在", L"Cannot rename",
         L"An item with this name already exists in this folder. Choose a different name."},
        {"an invalid name", ops::OpType::Rename, L"Invalid name", L"Cannot rename", L"Invalid name"},
        {"a taken name is matched whole, not in part", ops::OpType::Rename,
         L"The target name already exists | C:\\a", L"Cannot rename", L"The target name already exists | C:\\a"},
        {"any other message as it stands", ops::OpType::NewFolder, L"The disk is full. | D:\\x",
         L"Cannot create folder", L"The disk is full. | D:\\x"},
        {"no message", ops::OpType::Rename, L"", L"Cannot rename", L"The operation failed."},
    };
    for (const auto& row : rows) {
        const OperationFailureText text = DescribeOperationFailure(row.type, row.message);
        EXPECT_EQ(text.title, row.title) << row.name;
        EXPECT_EQ(text.message, row.text) << row.name << ": " << Narrow(text.message);
        // The ids that the runtime log gives name the same texts; a message of the engine's own has
        // none.
        EXPECT_EQ(ui::LocalizedString(text.title_id), text.title) << row.name;
        if (text.message_id != 0) {
            EXPECT_EQ(ui::LocalizedString(text.message_id), text.message) << row.name;
        } else {
            EXPECT_EQ(text.message, ui::TranslateMessageHead(row.message)) << row.name;
        }
    }
}

TEST(OperationFailureTextTest, AStatusMessageMatchesOnlyAWholeLiteral) {
    EXPECT_TRUE(MatchesStatusMessage(L"已取消", L"已取消", L"Canceled"));
    EXPECT_TRUE(MatchesStatusMessage(L"Canceled", L"已取消", L"Canceled"));
    EXPECT_FALSE(MatchesStatusMessage(L"Canceled by the user", L"已取消", L"Canceled"));
    EXPECT_FALSE(MatchesStatusMessage(L"canceled", L"已取消", L"Canceled"));
    EXPECT_FALSE(MatchesStatusMessage(L"", L"已取消", L"Canceled"));
}

class OperationResultsTest : public test::FirstWindowTest {
protected:
    void SetUp() override {
        test::FirstWindowTest::SetUp();
        ASSERT_NE(first_->hwnd, nullptr);
        ASSERT_EQ(first_->ops.ownerWindow.load(), first_->hwnd);
    }

    void Publish(const ops::OpStatus& status) {
        first_->ops.Update([&status](ops::OpStatus& published) { published = status; });
        Pump();
    }

    static ops::OpStatus Running(uint64_t task, uint32_t type = ops::OpType::Copy) {
        ops::OpStatus status;
        status.active = true;
        status.phase = ops::kPhaseRunning;
        status.operationType = type;
        status.taskSeq = task;
        status.title = L"Copying 2 items";
        status.percent = 30;
        return status;
    }
    static ops::OpStatus Ended(uint64_t task, uint32_t phase, std::wstring message,
                               uint32_t type = ops::OpType::Copy) {
        ops::OpStatus status;
        status.phase = phase;
        status.operationType = type;
        status.taskSeq = task;
        status.title = L"Copy";
        status.message = std::move(message);
        return status;
    }

    bool Shows() const { return first_->operationWindow && first_->operationWindow->IsVisible(); }

    // The first tick that saw the finished status is set back by the linger time.
    void LetTheLingerPass() { first_->operationResult.finishedSince -= kFinishedWindowLingerNs; }
};

TEST_F(OperationResultsTest, AnOrdinaryCopyRunsAndEndsWithoutOpeningTheProgressWindow) {
    Publish(Running(5));
    EXPECT_FALSE(Shows());
    EXPECT_EQ(first_->operationResult.lastTask, 5u);
    Publish(Ended(5, ops::kPhaseFinished, L""));
    ShowOperationResult(*first_, false);
    EXPECT_FALSE(Shows());
    EXPECT_FALSE(first_->toast.visible);
}

TEST_F(OperationResultsTest, AWindowOpenedForPermissionClosesSixHundredMillisecondsAfterTheCopyFinished) {
    ops::OpStatus asking = Running(6);
    asking.authorizationState = 2;
    Publish(asking);
    ASSERT_TRUE(Shows()) << "the permission question opens the window";
    EXPECT_NE(GetActiveWindow(), first_->operationWindow->Handle()) << "shown without taking the focus";

    // Presented at once rather than through the posted events, so that no tick of a slow machine
    // lets the linger pass before the window is looked at.
    const ops::OpStatus finished = Ended(6, ops::kPhaseFinished, L"");
    first_->ops.Update([&finished](ops::OpStatus& published) { published = finished; });
    ShowOperationResult(*first_, true);
    EXPECT_TRUE(Shows()) << "still up right after the end";
    ASSERT_NE(first_->operationResult.finishedSince, 0);
    const int64_t first_seen = first_->operationResult.finishedSince;
    ShowOperationResult(*first_, false);
    EXPECT_EQ(first_->operationResult.finishedSince, first_seen) << "the first moment is kept";
    EXPECT_TRUE(Shows());

    LetTheLingerPass();
    // The window's own timer tick presents the status once more.
    RunMainTimerTick(*first_, first_->hwnd);
    EXPECT_FALSE(Shows());
}

TEST_F(OperationResultsTest, AWindowTheUserOpenedStaysUntilTheNextTask) {
    Publish(Running(7));
    ShowOperationWindow(*first_);
    ASSERT_TRUE(Shows());
    EXPECT_TRUE(first_->operationResult.pinned);
    Publish(Ended(7, ops::kPhaseFinished, L""));
    ShowOperationResult(*first_, false);
    first_->operationResult.finishedSince -= 10 * kFinishedWindowLingerNs;
    ShowOperationResult(*first_, false);
    EXPECT_TRUE(Shows()) << "pinned";

    // The next task takes the pin away; its end hides the window again.
    Publish(Running(8));
    EXPECT_FALSE(first_->operationResult.pinned);
    Publish(Ended(8, ops::kPhaseFinished, L""));
    LetTheLingerPass();
    ShowOperationResult(*first_, false);
    EXPECT_FALSE(Shows());
}

TEST_F(OperationResultsTest, ACancelledCopyClosesTheWindowWithoutAToast) {
    for (const wchar_t* cancelled : {L"Canceled", L"已取消"}) {
        const uint64_t task = cancelled[0] == L'C' ? 9 : 10;
        ops::OpStatus asking = Running(task);
        asking.authorizationState = 1;
        Publish(asking);
        ASSERT_TRUE(Shows());
        Publish(Ended(task, ops::kPhaseFailed, cancelled));
        EXPECT_FALSE(Shows()) << Narrow(cancelled);
        EXPECT_FALSE(first_->toast.visible) << Narrow(cancelled);
    }
}

TEST_F(OperationResultsTest, AFailedCopyOpensTheWindowOnItsFailure) {
    Publish(Running(11));
    Publish(Ended(11, ops::kPhaseFailed, L"The disk is full. | D:\\out\\a.bin"));
    ASSERT_TRUE(Shows());
    EXPECT_EQ(first_->operationWindow->Displayed().message, L"The disk is full. | D:\\out\\a.bin");
    EXPECT_FALSE(first_->toast.visible);

    // Closed by the user, the same failure does not come back on the next tick.
    first_->operationWindow->RequestClose();
    EXPECT_EQ(first_->operationResult.handledTask, 11u);
    ShowOperationResult(*first_, false);
    EXPECT_FALSE(Shows());
    ShowOperationResult(*first_, false);
    EXPECT_FALSE(Shows());
}

TEST_F(OperationResultsTest, AFailedRenameOrNewFolderShowsOneErrorToast) {
    const struct {
        const char* name;
        uint64_t task;
        uint32_t type;
        std::wstring message;
        std::wstring title;
        std::wstring text;
    } rows[] = {
        {"rename onto a taken name", 12, ops::OpType::Rename, L"The target name already exists", L"Cannot rename",
         L"An item with this name already exists in this folder. Choose a different name."},
        {"new folder without write access", 13, ops::OpType::NewFolder, L"Access is denied. | C:\\ro\\New folder",
         L"Cannot create folder", L"You do not have permission to write to this folder."},
    };
    for (const auto& row : rows) {
        first_->toast.Hide(first_->hwnd);
        Publish(Running(row.task, row.type));
        Publish(Ended(row.task, ops::kPhaseFailed, row.message, row.type));
        ASSERT_TRUE(first_->toast.visible) << row.name;
        EXPECT_EQ(first_->toast.status, 3) << row.name << ": an error toast";
        EXPECT_EQ(first_->toast.title, row.title) << row.name;
        EXPECT_EQ(first_->toast.message, row.text) << row.name;
        EXPECT_FALSE(Shows()) << row.name << ": no progress window for a name edit";

        // The user closes the toast; later ticks do not repeat it.
        first_->toast.Hide(first_->hwnd);
        ShowOperationResult(*first_, false);
        ShowOperationResult(*first_, true);
        EXPECT_FALSE(first_->toast.visible) << row.name << ": shown once";
    }
}

}  // namespace
}  // namespace quorl
