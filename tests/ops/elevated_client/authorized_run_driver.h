#pragma once

// Runs requests through an operations manager whose authorized road leads to the stand-in helper
// beside this program. The manager's session launches the helper through a seam that can answer
// like a declined Windows prompt; the manager's access probe refuses everything in or below the
// tree's "locked" folder, since the tests run as an administrator whom no folder refuses. Each run
// answers the conflict questions and the permission questions it meets from scripts given to it,
// and keeps every status the notify callback saw.

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ops/elevated_client/elevated_session.h"
#include "ops/elevated_client/requires_elevation.h"
#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_test_access.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops::test_support {

// What the test says to a permission question.
enum class PermissionAnswer { kRetry, kSkip, kCancel };

// A conflict "choice" that presses the window's Cancel button instead of answering.
inline constexpr uint32_t kCancelButton = 100;

// A permission question as the status showed it.
struct AskedPermission {
    std::wstring message;
    std::wstring item;
};

class AuthorizedRunDriver {
public:
    explicit AuthorizedRunDriver(const std::vector<const wchar_t*>& folders) {
        ui::SetUiLanguage(L"en-US");
        for (const wchar_t* folder : folders) ::CreateDirectoryW(tree_.Child(folder).c_str(), nullptr);
        manager.SetAccessProbe([locked = Path(L"locked")](const std::wstring& path, DWORD access) -> DWORD {
            if (path == locked || path.starts_with(locked + L"\\")) return ERROR_ACCESS_DENIED;
            return OpenWithAccess(path, access);
        });
        manager.SetElevatedSession(&session_);
        manager.Start([this] { Record(); });
    }
    ~AuthorizedRunDriver() {
        manager.Stop();
        session_.Shutdown();
    }
    AuthorizedRunDriver(const AuthorizedRunDriver&) = delete;
    AuthorizedRunDriver& operator=(const AuthorizedRunDriver&) = delete;

    std::wstring Path(const wchar_t* child) const { return tree_.Child(child); }

    // The next `count` launches of the helper fail as a declined Windows prompt does.
    void DeclineLaunches(int count) {
        std::lock_guard lock(mutex_);
        declines_ = count;
    }
    int Launches() {
        std::lock_guard lock(mutex_);
        return launches_;
    }

    // Queues the request and waits for its result, answering conflict questions with the next
    // choice (cancel when none is left) and permission questions with the next answer (cancel
    // when none is left).
    OperationResult Run(OpRequest request, std::vector<uint32_t> choices = {},
                        std::vector<PermissionAnswer> answers = {}) {
        const uint64_t seq = manager.Enqueue(std::move(request));
        EXPECT_NE(seq, 0u);
        size_t nextChoice = 0;
        size_t nextAnswer = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            for (OperationResult& result : manager.TakeOperationResults()) {
                if (result.taskSeq == seq) return result;
            }
            const auto [prompt, pending] = manager.GetPendingPrompt();
            if (pending && (conflicts.empty() || conflicts.back().promptId != prompt.promptId)) {
                conflicts.push_back(prompt);
                const uint32_t choice = nextChoice < choices.size() ? choices[nextChoice++] : kConflictCancel;
                if (choice == kCancelButton) {
                    lock.unlock();
                    manager.CancelCurrent();
                    lock.lock();
                } else {
                    manager.AnswerPrompt(prompt.promptId, choice, false);
                }
                continue;
            }
            if (OpsManagerTestAccess::QuestionWaits(manager)) {
                // The worker marks the question as waiting before it shows it in the status: the
                // question is read from the status that showed it.
                if (!changed_.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return questionsShown_.size() > questionsTaken_; })) {
                    ADD_FAILURE() << "a waiting question never showed in the status";
                    return {};
                }
                const OpStatus& status = questionsShown_[questionsTaken_++];
                permissions.push_back({status.message, status.currentItem});
                const PermissionAnswer answer =
                    nextAnswer < answers.size() ? answers[nextAnswer++] : PermissionAnswer::kCancel;
                lock.unlock();
                if (answer == PermissionAnswer::kCancel) {
                    manager.CancelCurrent();
                } else {
                    manager.AnswerAuthorization(seq, answer == PermissionAnswer::kRetry);
                }
                lock.lock();
                // The worker takes the answer before it asks again.
                changed_.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return !OpsManagerTestAccess::QuestionWaits(manager); });
                continue;
            }
            if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return notices_ != seen_; })) {
                ADD_FAILURE() << "no result within 20 s";
                return {};
            }
            seen_ = notices_;
        }
    }

    // Every affected-path record the runs left, oldest first.
    std::vector<AffectedPathRecord> Records() { return manager.TakeOperationPaths(); }

    std::vector<OpStatus> Statuses() {
        std::lock_guard lock(mutex_);
        return statuses_;
    }

    OpsManager manager;
    // Called with each status on the thread that changed it (the worker's, for a run), before the
    // run goes on; set before a run.
    std::function<void(const OpStatus&)> watch;
    std::vector<ConflictItemInfo> conflicts;
    std::vector<AskedPermission> permissions;

private:
    BOOL Launch(SHELLEXECUTEINFOW* info) {
        {
            std::lock_guard lock(mutex_);
            ++launches_;
            if (declines_ > 0) {
                --declines_;
                ::SetLastError(ERROR_CANCELLED);
                return FALSE;
            }
        }
        return ::ShellExecuteExW(info);
    }

    void Record() {
        const OpStatus status = manager.GetStatus();
        if (watch) watch(status);
        {
            std::lock_guard lock(mutex_);
            statuses_.push_back(status);
            ++notices_;
            // A permission question is shown from the status that starts asking until its answer
            // lets the helper run or takes the question away.
            const bool asking =
                status.authorizationState == 2 && status.permissionPromptShown && !status.runningElevated;
            if (asking && !asking_) questionsShown_.push_back(status);
            asking_ = asking;
        }
        changed_.notify_all();
    }

    test::TempDir tree_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int declines_ = 0;
    int launches_ = 0;
    uint64_t notices_ = 0;
    uint64_t seen_ = 0;
    std::vector<OpStatus> statuses_;
    bool asking_ = false;
    std::vector<OpStatus> questionsShown_;  // the status that showed each permission question
    size_t questionsTaken_ = 0;             // of them, the ones a run has answered
    ElevatedSession session_{[this](SHELLEXECUTEINFOW* info) { return Launch(info); }};
};

inline OpRequest MakeRequest(uint32_t type, std::vector<std::wstring> sources, const std::wstring& dest = {}) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = dest;
    return request;
}

}  // namespace quorl::ops::test_support
