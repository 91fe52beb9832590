// The administrator-permission question a runner waits on: what the status shows while it waits,
// which answers reach it and what the status says after.

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_test_access.h"

namespace quorl::ops {
namespace {

// Runs one question on a thread of its own and waits, woken by the manager's notify callback, until
// the status shows it.
class AskedQuestion {
public:
    // The question blocks its caller until it is answered, so it runs on a second thread. The task
    // and the item are copied into the lambda, because that thread may outlast the constructor's
    // arguments; the manager is captured by reference and must outlive this object.
    AskedQuestion(OpsManager& manager, HANDLE changed, uint64_t task, const std::wstring& item) : manager_(manager) {
        answer_ = std::async(std::launch::async, [&manager, task, item] {
            return OpsManagerTestAccess::WaitForAuthorization(manager, task, L"Access is denied", item);
        });
        const uint64_t until = GetTickCount64() + 20000;
        // The status names the item once the question is recorded; each question here has its own.
        while (manager_.GetStatus().currentItem != item && GetTickCount64() < until) {
            // The event resets itself after one wait and stays set when it is signalled with
            // nobody waiting, so a change between the status check and this wait is not lost.
            WaitForSingleObject(changed, static_cast<DWORD>(until - GetTickCount64()));
        }
    }
    bool Answered() { return answer_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Blocks until the runner has its choice. The call takes the value out of the future, so it
    // works once per question.
    AuthorizationChoice Choice() { return answer_.get(); }

private:
    OpsManager& manager_;
    // A future from std::async waits for its thread when destroyed, so a question left unanswered
    // would hold up the end of the test.
    std::future<AuthorizationChoice> answer_;
};

TEST(AuthorizationQuestionTest, OnlyTheAnswerForTheAskingTaskReachesItAndTheStatusFollows) {
    ui::SetUiLanguage(L"en-US");
    const common::UniqueKernelHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    OpsManager manager;
    // The callback keeps only the raw handle; the event is declared before the manager and so is
    // destroyed after it.
    manager.Start([event = changed.Get()] { SetEvent(event); });

    AskedQuestion allowed(manager, changed.Get(), 7, L"report.docx");
    OpStatus asking = manager.GetStatus();
    ASSERT_EQ(asking.authorizationState, 2u);
    EXPECT_TRUE(asking.permissionPromptShown);
    EXPECT_FALSE(asking.cancellable);
    EXPECT_EQ(asking.phase, static_cast<uint32_t>(kPhaseRunning));
    EXPECT_EQ(asking.title, L"Administrator permission required");
    EXPECT_EQ(asking.message, L"Access is denied");
    EXPECT_EQ(asking.currentItem, L"report.docx");

    manager.AnswerAuthorization(8, true);
    EXPECT_FALSE(allowed.Answered()) << "an answer for another task is ignored";
    manager.AnswerAuthorization(7, true);
    EXPECT_EQ(allowed.Choice(), kAuthorizationRetry);
    EXPECT_TRUE(manager.GetStatus().runningElevated);

    // A new item name is needed: the last question's name may still stand in the status and would
    // end the constructor's wait too early.
    AskedQuestion declined(manager, changed.Get(), 9, L"notes.txt");
    ASSERT_EQ(manager.GetStatus().authorizationState, 2u);
    manager.AnswerAuthorization(9, false);
    EXPECT_EQ(declined.Choice(), kAuthorizationSkip);
    const OpStatus after = manager.GetStatus();
    EXPECT_EQ(after.authorizationState, 0u);
    EXPECT_FALSE(after.permissionPromptShown);
    EXPECT_FALSE(after.runningElevated);

    manager.AnswerAuthorization(9, true);
    EXPECT_EQ(manager.GetStatus().authorizationState, 0u) << "an answer after the question ended changes nothing";
    manager.Stop();
}

TEST(AuthorizationQuestionTest, OnlyTheFirstAnswerCountsAndACancelWinsOverAnAnswer) {
    ui::SetUiLanguage(L"en-US");
    const common::UniqueKernelHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    OpsManager manager;
    manager.Start([event = changed.Get()] { SetEvent(event); });

    AskedQuestion twice(manager, changed.Get(), 3, L"first.txt");
    // Both answers are sent before the choice is read, so the refusal has to stick even if the
    // runner has not yet woken when the second one arrives.
    manager.AnswerAuthorization(3, false);
    manager.AnswerAuthorization(3, true);
    EXPECT_EQ(twice.Choice(), kAuthorizationSkip) << "the second answer is ignored";

    OpsManagerTestAccess::MarkRunning(manager, true);
    AskedQuestion cancelled(manager, changed.Get(), 4, L"second.txt");
    // The cancel comes first and the approval after it; the runner must still report no answer
    // rather than a retry.
    manager.CancelCurrent();
    manager.AnswerAuthorization(4, true);
    EXPECT_EQ(cancelled.Choice(), kAuthorizationNoAnswer);
    const OpStatus after = manager.GetStatus();
    EXPECT_EQ(after.authorizationState, 0u);
    EXPECT_FALSE(after.permissionPromptShown);
    EXPECT_FALSE(after.runningElevated);
    OpsManagerTestAccess::MarkRunning(manager, false);
    manager.Stop();
}

}  // namespace
}  // namespace quorl::ops
