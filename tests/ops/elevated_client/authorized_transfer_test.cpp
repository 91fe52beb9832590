// A copy or move queued on the operations manager whose destination the user may not write goes to
// the elevated helper as a whole, and the helper's progress, conflict questions and result come back
// through the manager's own status, prompt and results, as for a transfer that runs here. Runs as
// quorl.exe beside the stand-in quorl_elevated.exe, which answers by the destination's last folder
// name and changes no file; the tests run as an administrator, so the refusal of the destination
// comes from the probe the manager is given.

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ops/elevated_client/elevated_session.h"
#include "ops/elevated_client/requires_elevation.h"
#include "ops/ops_manager.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// A source folder with two files; "locked" refuses every right below it, "open" lets the user
// write.
class AuthorizedTransferTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetUiLanguage(L"en-US");
        for (const wchar_t* folder : {L"src", L"open", L"open\\plain", L"locked", L"locked\\plain", L"locked\\conflict"}) {
            ASSERT_TRUE(CreateDirectoryW(tree_.Child(folder).c_str(), nullptr));
        }
        ASSERT_TRUE(test::WriteBytes(Path(L"src\\a.txt"), "a"));
        ASSERT_TRUE(test::WriteBytes(Path(L"src\\b.txt"), "b"));
        manager_.SetAccessProbe([locked = Path(L"locked")](const std::wstring& path, DWORD access) -> DWORD {
            if (path == locked || path.starts_with(locked + L"\\")) return ERROR_ACCESS_DENIED;
            return OpenWithAccess(path, access);
        });
        manager_.Start([this] { Record(); });
    }
    void TearDown() override {
        manager_.Stop();
        ElevatedSession::Instance().Shutdown();
    }

    std::wstring Path(const wchar_t* child) const { return tree_.Child(child); }

    // Queues the request and waits for its result, answering each conflict question with the next
    // choice (cancel when none is left); the questions asked are kept.
    OperationResult Run(uint32_t type, std::vector<std::wstring> sources, const std::wstring& dest,
                        std::vector<uint32_t> choices = {}) {
        OpRequest request;
        request.type = type;
        request.sources = std::move(sources);
        request.dest = dest;
        const uint64_t seq = manager_.Enqueue(std::move(request));
        EXPECT_NE(seq, 0u);
        size_t next = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            for (OperationResult& result : manager_.TakeOperationResults()) {
                if (result.taskSeq == seq) return result;
            }
            const auto [prompt, pending] = manager_.GetPendingPrompt();
            if (pending && (asked.empty() || asked.back().promptId != prompt.promptId)) {
                asked.push_back(prompt);
                manager_.AnswerPrompt(prompt.promptId, next < choices.size() ? choices[next++] : kConflictCancel, false);
                continue;
            }
            if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return notices_ != seen_; })) {
                ADD_FAILURE() << "no result within 20 s";
                return {};
            }
            seen_ = notices_;
        }
    }

    // The affected paths the run recorded, all requests together.
    std::vector<std::wstring> Targets() {
        std::vector<std::wstring> targets;
        for (const AffectedPathRecord& record : manager_.TakeOperationPaths()) {
            targets.insert(targets.end(), record.targets.begin(), record.targets.end());
        }
        return targets;
    }

    bool SawElevatedProgress() {
        std::lock_guard lock(mutex_);
        for (const OpStatus& status : statuses_) {
            if (status.runningElevated && status.phase == kPhaseRunning && status.percent == 50) return true;
        }
        return false;
    }
    bool SawConflictWait() {
        std::lock_guard lock(mutex_);
        for (const OpStatus& status : statuses_) {
            if (status.phase == kPhaseConflict && status.title == L"Waiting for file conflicts to be resolved" &&
                status.currentItem == L"a.txt") {
                return true;
            }
        }
        return false;
    }

    OpsManager manager_;
    std::vector<ConflictItemInfo> asked;

private:
    void Record() {
        const OpStatus status = manager_.GetStatus();
        {
            std::lock_guard lock(mutex_);
            statuses_.push_back(status);
            ++notices_;
        }
        changed_.notify_all();
    }

    test::TempDir tree_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t notices_ = 0;
    uint64_t seen_ = 0;
    std::vector<OpStatus> statuses_;
};

TEST_F(AuthorizedTransferTest, ACopyIntoAFolderTheUserMayNotWriteIsTheHelpersAndReportsAsIfItRanHere) {
    const std::wstring dest = Path(L"locked\\plain");
    const OperationResult result = Run(OpType::Copy, {Path(L"src\\a.txt"), Path(L"src\\b.txt")}, dest);
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(result.removedSources.empty()) << "a copy leaves its sources where they are";
    const OpStatus status = manager_.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.title, L"Copy a.txt (2 items) → " + dest + L" completed");
    EXPECT_FALSE(status.runningElevated);
    EXPECT_TRUE(SawElevatedProgress()) << "the helper's progress was not relayed";
    EXPECT_EQ(Targets(), (std::vector<std::wstring>{dest + L"\\a.txt", dest + L"\\b.txt"}));
    // The stand-in writes nothing: nothing of the copy ran in this process.
    EXPECT_FALSE(test::FileExists(dest + L"\\a.txt"));
    EXPECT_TRUE(manager_.CanUndo()) << "the helper's copy is undoable like one made here";
}

TEST_F(AuthorizedTransferTest, ACopyIntoAFolderTheUserMayWriteRunsHere) {
    const std::wstring dest = Path(L"open\\plain");
    const OperationResult result = Run(OpType::Copy, {Path(L"src\\a.txt")}, dest);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(SawElevatedProgress());
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(dest + L"\\a.txt", bytes));
    EXPECT_EQ(bytes, "a");
}

TEST_F(AuthorizedTransferTest, AMoveByTheHelperReportsItsSourcesAsMovedAway) {
    const OperationResult result = Run(OpType::Move, {Path(L"src\\a.txt")}, Path(L"locked\\plain"));
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.type, OpType::Move);
    EXPECT_EQ(result.removedSources, std::vector<std::wstring>{Path(L"src\\a.txt")});
    EXPECT_EQ(Targets(), std::vector<std::wstring>{Path(L"locked\\plain\\a.txt")});
}

TEST_F(AuthorizedTransferTest, TheHelpersConflictQuestionIsTheManagersPromptAndItsAnswerGoesBack) {
    const struct {
        const char* name;
        uint32_t choice;
        bool finished;
        const wchar_t* title;
    } rows[] = {
        {"replace", kConflictReplace, true, nullptr},
        {"skip", kConflictSkip, true, nullptr},
        {"cancel", kConflictCancel, false, L"Copy canceled"},
    };
    const std::wstring dest = Path(L"locked\\conflict");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        asked.clear();
        const OperationResult result = Run(OpType::Copy, {Path(L"src\\a.txt")}, dest, {row.choice});
        EXPECT_EQ(result.finished, row.finished);
        ASSERT_EQ(asked.size(), 1u) << "the helper's question was not asked";
        EXPECT_EQ(asked[0].sequence, result.taskSeq) << "the question names the manager's task";
        EXPECT_EQ(asked[0].sourcePath, Path(L"src\\a.txt"));
        EXPECT_EQ(asked[0].targetPath, dest + L"\\a.txt");
        EXPECT_TRUE(asked[0].targetIsFolder);
        EXPECT_EQ(asked[0].conflictsAhead, 2u);
        const OpStatus status = manager_.GetStatus();
        EXPECT_EQ(status.phase, row.finished ? kPhaseFinished : kPhaseFailed);
        if (row.title != nullptr) {
            EXPECT_EQ(status.title, row.title);
        }
    }
    EXPECT_TRUE(SawConflictWait()) << "the status did not show the wait for an answer";
}

}  // namespace
}  // namespace quorl::ops
