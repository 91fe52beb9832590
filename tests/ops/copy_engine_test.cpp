/*
 * Runs real copies and moves in temporary folders and checks the files left behind, the questions
 * asked and the final status. TransferDriver runs one transfer on its own thread; the manager's
 * notify callback wakes the test thread, which answers, pauses or cancels. Run covers a whole
 * transfer with a list of answers, while Begin, WaitForStatus and End let the paused tests act in
 * the middle. A driver serves one transfer, because its ended flag is not reset. The tree is
 * declared before the driver, so the transfer's thread is joined before the tree is destroyed.
 */
#include "ops/copy_engine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/ui_language.h"
#include "ops/transfer_names.h"
#include "tests/ops/ops_manager_runner_access.h"
#include "tests/ops/transfer_tree.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// Begin runs the transfer under this number and FirstSideName gets it too, so a test can work out
// the side name that the engine tries first.
constexpr uint64_t kSeq = 7;

struct Answer {
    uint32_t choice;
    bool applyToAll;
};

// One manager that runs one transfer on a thread of its own, with the test answering its questions
// and pausing or cancelling it as a window would. Every wait is on the manager's notify callback.
class TransferDriver {
public:
    // The tests compare titles and messages as English text, so the language is set before the
    // manager starts.
    TransferDriver() {
        ui::SetUiLanguage(L"en-US");
        manager_.Start([this] { Wake(); }, false);
    }
    // A thread still joinable when destroyed ends the process, so it is joined here. The manager's
    // callback uses the mutex and the condition variable, which are destroyed before manager_, so
    // Stop runs while they still exist.
    ~TransferDriver() {
        if (thread_.joinable()) thread_.join();
        manager_.Stop();
    }

    void Begin(OpRequest request) {
        thread_ = std::thread([this, request] {
            OpsManagerRunnerAccess::RunTransfer(manager_, request, kSeq);
            {
                // Set under the mutex, so a waiter cannot check the flag, find it false and then
                // miss the notify that follows.
                std::lock_guard lock(mutex_);
                ended_ = true;
            }
            changed_.notify_all();
        });
    }

    // Runs the request to its end, answering each question with the next answer; the questions
    // asked are kept.
    OpStatus Run(OpRequest request, std::vector<Answer> answers = {}) {
        Begin(std::move(request));
        size_t next = 0;
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return ended_ || manager_.GetPendingPrompt().second; });
            if (ended_) break;
            const ConflictItemInfo prompt = manager_.GetPendingPrompt().first;
            // Released before answering: Wake takes this mutex, and any callback that AnswerPrompt
            // made on this thread would otherwise lock it twice.
            lock.unlock();
            prompts.push_back(prompt);
            // With the answers used up, a further question is cancelled, so an unexpected one
            // shows as a failed run and not as a hang.
            const Answer answer = next < answers.size() ? answers[next++] : Answer{kConflictCancel, false};
            manager_.AnswerPrompt(prompt.promptId, answer.choice, answer.applyToAll);
            // The question stays pending until the engine took the answer.
            std::unique_lock wait(mutex_);
            // The next question may replace this one before the test wakes, so a different id also
            // counts as taken. Without this wait the loop could see the old question again and
            // answer it twice.
            changed_.wait(wait, [&] {
                const auto pending = manager_.GetPendingPrompt();
                return ended_ || !pending.second || pending.first.promptId != prompt.promptId;
            });
        }
        End();
        return manager_.GetStatus();
    }

    // Returns when the condition holds or the run has ended, so callers still check the state they
    // need. The status is read again at each wake, and a state that comes and goes between two
    // wakes can be missed.
    void WaitForStatus(const std::function<bool(const OpStatus&)>& condition) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || condition(manager_.GetStatus()); });
    }
    OpStatus End() {
        if (thread_.joinable()) thread_.join();
        return manager_.GetStatus();
    }

    OpsManager& Manager() { return manager_; }
    std::vector<ConflictItemInfo> prompts;

private:
    // The empty lock matters. A waiter holds the mutex from testing its condition until it sleeps,
    // so taking the mutex once puts the notify either before the test or after the sleep began.
    // Without it the notify could fall between the two and be lost.
    void Wake() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

    OpsManager manager_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread thread_;
};

OpRequest Transfer(uint32_t type, std::vector<std::wstring> sources, std::wstring dest, uint32_t policy = kPolicyAsk) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = std::move(dest);
    request.policy = policy;
    return request;
}

// The source is its own target here, so the engine picks a free name itself, with the addition
// before the extension: report.txt becomes report - Copy.txt. The record has to give that name,
// since it differs from the source's.
TEST(CopyEngineTest, ACopyIntoItsOwnFolderTakesACopyNameWithoutAQuestion) {
    test::TransferTree tree;
    tree.Write(L"report.txt", "report");
    TransferDriver driver;
    const OpStatus status = driver.Run(Transfer(OpType::Copy, {tree.Path(L"report.txt")}, tree.Root()));
    EXPECT_EQ(status.phase, kPhaseFinished) << std::string(status.message.begin(), status.message.end());
    EXPECT_TRUE(driver.prompts.empty());
    EXPECT_EQ(tree.Read(L"report - Copy.txt"), "report");
    EXPECT_TRUE(tree.NamesContaining(L"", L".quorl-").empty()) << "no side file is left";
    const auto records = driver.Manager().TakeOperationPaths();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].targets, std::vector<std::wstring>{tree.Path(L"report - Copy.txt")});
}

TEST(CopyEngineTest, ASideFileAnEarlierProcessLeftStaysAndTheCopyTakesTheNextSideName) {
    test::TransferTree tree;
    tree.Write(L"in\\a.txt", "new");
    ASSERT_TRUE(CreateDirectoryW(tree.Path(L"out").c_str(), nullptr));
    // What a process of the same id left at the first side name of this copy's only file.
    const std::wstring left = FirstSideName(tree.Path(L"out\\a.txt"), kCopySidePrefix, kSeq, 0);
    // The file is in the way only if this name matches the engine's own first try, which is why it
    // is built with the kSeq that Begin uses.
    ASSERT_TRUE(test::WriteBytes(left, "left"));
    TransferDriver driver;
    const OpStatus status = driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\a.txt")}, tree.Path(L"out")));
    EXPECT_EQ(status.phase, kPhaseFinished) << std::string(status.message.begin(), status.message.end());
    EXPECT_EQ(tree.Read(L"out\\a.txt"), "new");
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(left, bytes)) << "the file at the taken side name was removed";
    EXPECT_EQ(bytes, "left");
    EXPECT_EQ(tree.NamesContaining(L"out", L".quorl-").size(), 1u) << "the copy left a side file of its own";
}

TEST(CopyEngineTest, AFileConflictFollowsEachChoice) {
    struct Row {
        const char* name;
        uint32_t choice;
        uint32_t phase;
        std::string target;
        bool copyMade;
    };
    // Keep both leaves the old file and writes a - Copy.txt; cancel is the one choice that ends
    // the run as failed.
    const Row rows[] = {
        {"cancel", kConflictCancel, kPhaseFailed, "old", false},
        {"replace", kConflictReplace, kPhaseFinished, "new", false},
        {"skip", kConflictSkip, kPhaseFinished, "old", false},
        {"keep both", kConflictKeepBoth, kPhaseFinished, "old", true},
    };
    for (const Row& row : rows) {
        test::TransferTree tree;
        tree.Write(L"in\\a.txt", "new");
        tree.Write(L"out\\a.txt", "old");
        TransferDriver driver;
        const OpStatus status =
            driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\a.txt")}, tree.Path(L"out")), {{row.choice, false}});
        ASSERT_EQ(driver.prompts.size(), 1u) << row.name;
        EXPECT_EQ(driver.prompts[0].sourcePath, tree.Path(L"in\\a.txt")) << row.name;
        EXPECT_EQ(driver.prompts[0].targetPath, tree.Path(L"out\\a.txt")) << row.name;
        EXPECT_EQ(driver.prompts[0].sourceSize, 3u) << row.name;
        // Counts the conflict being asked about, so a lone one gives 1.
        EXPECT_EQ(driver.prompts[0].conflictsAhead, 1u) << row.name;
        EXPECT_EQ(status.phase, row.phase) << row.name;
        EXPECT_EQ(tree.Read(L"out\\a.txt"), row.target) << row.name;
        EXPECT_EQ(tree.Exists(L"out\\a - Copy.txt"), row.copyMade) << row.name;
        if (row.copyMade) {
            EXPECT_EQ(tree.Read(L"out\\a - Copy.txt"), "new") << row.name;
        }
        EXPECT_TRUE(tree.NamesContaining(L"out", L".quorl-").empty()) << row.name;
        if (row.choice == kConflictCancel) {
            EXPECT_EQ(status.message, L"Canceled");
            EXPECT_EQ(status.title, L"Copy canceled");
        }
    }
}

// No answers are passed, so a question would be cancelled by Run and fail the row. Two files show
// that the policy holds beyond the first conflict.
TEST(CopyEngineTest, APolicyAnswersEveryConflictWithoutAsking) {
    struct Row {
        const char* name;
        uint32_t policy;
        std::string target;
        bool copyMade;
    };
    const Row rows[] = {
        {"replace", kPolicyReplace, "new", false},
        {"keep both", kPolicyKeepBoth, "old", true},
    };
    for (const Row& row : rows) {
        test::TransferTree tree;
        tree.Write(L"in\\a.txt", "new");
        tree.Write(L"in\\b.txt", "new");
        tree.Write(L"out\\a.txt", "old");
        tree.Write(L"out\\b.txt", "old");
        TransferDriver driver;
        const OpStatus status = driver.Run(
            Transfer(OpType::Copy, {tree.Path(L"in\\a.txt"), tree.Path(L"in\\b.txt")}, tree.Path(L"out"), row.policy));
        EXPECT_EQ(status.phase, kPhaseFinished) << row.name;
        EXPECT_TRUE(driver.prompts.empty()) << row.name;
        for (const wchar_t* leaf : {L"a", L"b"}) {
            EXPECT_EQ(tree.Read(L"out\\" + std::wstring(leaf) + L".txt"), row.target) << row.name;
            EXPECT_EQ(tree.Exists(L"out\\" + std::wstring(leaf) + L" - Copy.txt"), row.copyMade) << row.name;
        }
    }
}

// Three conflicts, two answers: a.txt is asked with 3 ahead and skipped alone, b.txt with 2 ahead
// and replaced for all, and c.txt takes that answer without a question. The count includes the
// current conflict, and the first answer must not spread to b.txt.
TEST(CopyEngineTest, ApplyToAllAnswersTheRestOfTheRun) {
    test::TransferTree tree;
    for (const wchar_t* leaf : {L"a.txt", L"b.txt", L"c.txt"}) {
        tree.Write(L"in\\" + std::wstring(leaf), "new");
        tree.Write(L"out\\" + std::wstring(leaf), "old");
    }
    TransferDriver driver;
    const OpStatus status = driver.Run(
        Transfer(OpType::Copy, {tree.Path(L"in\\a.txt"), tree.Path(L"in\\b.txt"), tree.Path(L"in\\c.txt")},
                 tree.Path(L"out")),
        {{kConflictSkip, false}, {kConflictReplace, true}});
    EXPECT_EQ(status.phase, kPhaseFinished);
    ASSERT_EQ(driver.prompts.size(), 2u);
    EXPECT_EQ(driver.prompts[0].conflictsAhead, 3u);
    EXPECT_EQ(driver.prompts[1].conflictsAhead, 2u);
    EXPECT_EQ(tree.Read(L"out\\a.txt"), "old");
    EXPECT_EQ(tree.Read(L"out\\b.txt"), "new");
    EXPECT_EQ(tree.Read(L"out\\c.txt"), "new");
}

// Both sides have a folder A, and two folders under one name are no conflict. Of the files only
// same.txt exists on both sides; other.txt has no source and must survive the merge.
TEST(CopyEngineTest, FoldersMergeUnaskedAndAskFileByFile) {
    test::TransferTree tree;
    tree.Write(L"in\\A\\same.txt", "new");
    tree.Write(L"in\\A\\sub\\fresh.txt", "fresh");
    tree.Write(L"out\\A\\same.txt", "old");
    tree.Write(L"out\\A\\other.txt", "other");
    TransferDriver driver;
    const OpStatus status =
        driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\A")}, tree.Path(L"out")), {{kConflictReplace, false}});
    EXPECT_EQ(status.phase, kPhaseFinished);
    ASSERT_EQ(driver.prompts.size(), 1u) << "only the file is asked about";
    EXPECT_EQ(driver.prompts[0].targetPath, tree.Path(L"out\\A\\same.txt"));
    EXPECT_EQ(tree.Read(L"out\\A\\same.txt"), "new");
    EXPECT_EQ(tree.Read(L"out\\A\\other.txt"), "other");
    EXPECT_EQ(tree.Read(L"out\\A\\sub\\fresh.txt"), "fresh");
}

// A file blocks the folder's name, so this is a conflict of different types. The new name given to
// the folder must also apply to the paths below it, or one.txt would be aimed inside the file
// out\A.
TEST(CopyEngineTest, KeepBothOnAFolderTakesItsDescendantsAlong) {
    test::TransferTree tree;
    tree.Write(L"in\\A\\one.txt", "1");
    tree.Write(L"in\\A\\sub\\two.txt", "2");
    tree.Write(L"out\\A", "a file in the way");
    TransferDriver driver;
    const OpStatus status =
        driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\A")}, tree.Path(L"out")), {{kConflictKeepBoth, false}});
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(tree.Read(L"out\\A"), "a file in the way");
    EXPECT_EQ(tree.Read(L"out\\A - Copy\\one.txt"), "1");
    EXPECT_EQ(tree.Read(L"out\\A - Copy\\sub\\two.txt"), "2");
}

// One skip covers A and both files under it. For a move this also means that A keeps its contents
// and is not removed, while b.txt is still moved and leaves the source.
TEST(CopyEngineTest, ASkippedFolderSkipsEverythingBelowIt) {
    for (const uint32_t type : {OpType::Copy, OpType::Move}) {
        test::TransferTree tree;
        tree.Write(L"in\\A\\one.txt", "1");
        tree.Write(L"in\\A\\sub\\two.txt", "2");
        tree.Write(L"in\\b.txt", "b");
        tree.Write(L"out\\A", "file");
        TransferDriver driver;
        const OpStatus status = driver.Run(Transfer(type, {tree.Path(L"in\\A"), tree.Path(L"in\\b.txt")}, tree.Path(L"out")),
                                           {{kConflictSkip, false}});
        EXPECT_EQ(status.phase, kPhaseFinished) << type;
        EXPECT_TRUE(status.message.empty()) << type << " the source folder stays without an error";
        EXPECT_EQ(driver.prompts.size(), 1u) << type;
        EXPECT_EQ(tree.Read(L"out\\A"), "file") << type;
        EXPECT_EQ(tree.Read(L"out\\b.txt"), "b") << type;
        EXPECT_TRUE(tree.Exists(L"in\\A\\sub\\two.txt")) << type;
        EXPECT_EQ(tree.Exists(L"in\\b.txt"), type == OpType::Copy) << type;
    }
}

// A file cannot overwrite a folder in one step, so a copy moves the folder aside under a side name
// and deletes it or puts it back at the end.
TEST(CopyEngineTest, AFileOverAFolderGoesThroughABackup) {
    // Replaced and done: the folder's backup is gone.
    {
        test::TransferTree tree;
        tree.Write(L"in\\A", "file");
        tree.Write(L"out\\A\\inside.txt", "inside");
        TransferDriver driver;
        const OpStatus status =
            driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\A")}, tree.Path(L"out")), {{kConflictReplace, false}});
        EXPECT_EQ(status.phase, kPhaseFinished);
        EXPECT_EQ(tree.Read(L"out\\A"), "file");
        EXPECT_TRUE(tree.NamesContaining(L"out", L".quorl-").empty());
    }
    // Cancelled at the next question: the folder comes back, and the copy under its name is dropped
    // from the records.
    {
        // A is replaced before b.txt is asked about, so the backup still exists when the cancel
        // comes. The engine must then remove the new file A, put the folder back under its name
        // and forget the record.
        test::TransferTree tree;
        tree.Write(L"in\\A", "file");
        tree.Write(L"in\\b.txt", "new");
        tree.Write(L"out\\A\\inside.txt", "inside");
        tree.Write(L"out\\b.txt", "old");
        TransferDriver driver;
        const OpStatus status = driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\A"), tree.Path(L"in\\b.txt")},
                                                    tree.Path(L"out")),
                                           {{kConflictReplace, false}, {kConflictCancel, false}});
        EXPECT_EQ(status.phase, kPhaseFailed);
        EXPECT_EQ(status.message, L"Canceled");
        EXPECT_EQ(tree.Read(L"out\\A\\inside.txt"), "inside");
        EXPECT_TRUE(tree.NamesContaining(L"out", L".quorl-").empty());
        EXPECT_TRUE(driver.Manager().TakeOperationPaths().empty());
    }
    // A Move refuses and changes nothing.
    {
        test::TransferTree tree;
        tree.Write(L"in\\A", "file");
        tree.Write(L"out\\A\\inside.txt", "inside");
        TransferDriver driver;
        const OpStatus status =
            driver.Run(Transfer(OpType::Move, {tree.Path(L"in\\A")}, tree.Path(L"out")), {{kConflictReplace, false}});
        EXPECT_EQ(status.phase, kPhaseFailed);
        EXPECT_EQ(status.message,
                  L"Cannot atomically replace a target of a different type or a reparse point while moving: " +
                      tree.Path(L"out\\A"));
        EXPECT_EQ(tree.Read(L"in\\A"), "file");
        EXPECT_EQ(tree.Read(L"out\\A\\inside.txt"), "inside");
    }
}

TEST(CopyEngineTest, AFolderLinkAtTheTargetIsAConflictNeverWrittenThrough) {
    for (const uint32_t choice : {kConflictSkip, kConflictReplace}) {
        test::TransferTree tree;
        tree.Write(L"in\\A\\x.txt", "x");
        tree.Folder(L"elsewhere");
        tree.Folder(L"out");
        CreateSymbolicLinkW(tree.Path(L"out\\A").c_str(), tree.Path(L"elsewhere").c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        // The attributes decide whether a link exists, as the call's own result is no proof.
        // Without a link the test would exercise a plain folder and mean nothing, so it is
        // skipped.
        const DWORD attributes = GetFileAttributesW(tree.Path(L"out\\A").c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            GTEST_SKIP() << "this system made no folder link (Wine reports success and makes none)";
        }
        TransferDriver driver;
        const OpStatus status = driver.Run(Transfer(OpType::Copy, {tree.Path(L"in\\A")}, tree.Path(L"out")), {{choice, false}});
        EXPECT_EQ(status.phase, kPhaseFinished) << choice;
        EXPECT_EQ(driver.prompts.size(), 1u) << choice << ": asked, not merged";
        EXPECT_FALSE(tree.Exists(L"elsewhere\\x.txt")) << choice << ": nothing is written through the link";
        if (choice == kConflictReplace) {
            // GetFileAttributesW reports on a link itself and does not follow it. A missing path
            // gives INVALID_FILE_ATTRIBUTES, which has every bit set, so the check fails for that
            // too.
            const DWORD replaced = GetFileAttributesW(tree.Path(L"out\\A").c_str());
            EXPECT_EQ(replaced & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link itself was moved aside";
            EXPECT_EQ(tree.Read(L"out\\A\\x.txt"), "x");
            EXPECT_TRUE(tree.IsFolder(L"elsewhere")) << "removing the link's backup leaves what it pointed to";
        }
    }
}

TEST(CopyEngineTest, AFolderIntoItselfIsRefused) {
    test::TransferTree tree;
    tree.Write(L"a\\sub\\x.txt", "x");
    TransferDriver driver;
    // The target lies below the source, so a copy would keep meeting its own output; the request
    // fails as a whole, and the message names the source.
    const OpStatus status = driver.Run(Transfer(OpType::Copy, {tree.Path(L"a")}, tree.Path(L"a\\sub")));
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.message, L"Cannot copy or move a folder into itself: " + tree.Path(L"a"));
    EXPECT_EQ(status.title, L"Copy failed");
}

// Only the move of one source to a valid name passes. With two sources both would take the same
// name. con.txt is refused because Windows reserves CON with an extension too.
TEST(CopyEngineTest, AnExplicitNameNeedsAMoveOfOneSourceAndAValidLeaf) {
    struct Row {
        const char* name;
        uint32_t type;
        int sources;
        std::wstring leaf;
        bool accepted;
    };
    const Row rows[] = {
        {"one-source copy", OpType::Copy, 1, L"renamed.txt", false},
        {"one-source move", OpType::Move, 1, L"renamed.txt", true},
        {"two-source copy", OpType::Copy, 2, L"renamed.txt", false},
        {"two-source move", OpType::Move, 2, L"renamed.txt", false},
        {"a reserved name", OpType::Move, 1, L"con.txt", false},
        {"a separator", OpType::Copy, 1, L"a\\b", false},
    };
    for (const Row& row : rows) {
        test::TransferTree tree;
        tree.Write(L"in\\a.txt", "a");
        tree.Write(L"in\\b.txt", "b");
        tree.Folder(L"out");
        std::vector<std::wstring> sources = {tree.Path(L"in\\a.txt")};
        if (row.sources == 2) sources.push_back(tree.Path(L"in\\b.txt"));
        OpRequest request = Transfer(row.type, sources, tree.Path(L"out"));
        request.name = row.leaf;
        TransferDriver driver;
        const OpStatus status = driver.Run(request);
        EXPECT_EQ(status.phase, row.accepted ? kPhaseFinished : kPhaseFailed) << row.name;
        EXPECT_EQ(tree.Exists(L"out\\renamed.txt"), row.accepted) << row.name;
        if (!row.accepted) {
            EXPECT_EQ(status.message, L"The move destination name is invalid") << row.name;
        }
    }
}

// The records and the undo entry name the moved folder itself, not the file inside it, so one path
// stands for the whole tree.
TEST(CopyEngineTest, AMoveRenamesAndRecordsWhatItMoved) {
    test::TransferTree tree;
    tree.Write(L"in\\A\\one.txt", "1");
    tree.Folder(L"out");
    TransferDriver driver;
    OpRequest request = Transfer(OpType::Move, {tree.Path(L"in\\A")}, tree.Path(L"out"));
    const OpStatus status = driver.Run(request);
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.itemsDone, 1u);
    EXPECT_EQ(status.title, DescribeRequest(request) + L" completed");
    EXPECT_EQ(tree.Read(L"out\\A\\one.txt"), "1");
    EXPECT_FALSE(tree.Exists(L"in\\A"));
    const auto records = driver.Manager().TakeOperationPaths();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].targets, std::vector<std::wstring>{tree.Path(L"out\\A")});
    const auto undo = OpsManagerRunnerAccess::UndoHistory(driver.Manager());
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0].type, OpType::Move);
    EXPECT_EQ(undo[0].results, std::vector<std::wstring>{tree.Path(L"out\\A")});
}

// The chunk delay keeps a file's copy running for long enough to pause it part-way; no result
// depends on the delay's length.
// Waits until the first chunk of the copy is reported, so that a pause lands inside the copy.
void WaitUntilCopying(TransferDriver& driver) {
    // The running phase alone is not enough, since it can be shown before a byte is written; the
    // byte count shows that the copy is under way.
    driver.WaitForStatus([](const OpStatus& status) { return status.phase == kPhaseRunning && status.bytesDone > 0; });
}

// The fixture is built afresh for each test, before its body, so both variables are in place
// before the driver and its thread exist.
class PausedCopyTest : public ::testing::Test {
protected:
    test::ScopedEnvironment fallback_{L"QUORL_TEST_COPY_FALLBACK", L"1"};
    test::ScopedEnvironment delay_{L"QUORL_TEST_COPY_CHUNK_DELAY_MS", L"100"};
};

// The order is pause, look, cancel. The test waits for the paused phase before looking, because
// the return of PauseCurrent does not itself prove that the copy has stopped. The cancel must also
// get through to a copy that is paused.
TEST_F(PausedCopyTest, APausedCopyLiesUnderItsSideNameAndCancelDeletesIt) {
    test::TransferTree tree;
    tree.Write(L"in\\big.bin", test::PatternBytes(16 * 1024 * 1024, 4));
    tree.Folder(L"out");
    TransferDriver driver;
    driver.Begin(Transfer(OpType::Copy, {tree.Path(L"in\\big.bin")}, tree.Path(L"out")));
    WaitUntilCopying(driver);
    driver.Manager().PauseCurrent();
    driver.WaitForStatus([](const OpStatus& status) { return status.phase == kPhasePaused; });
    EXPECT_FALSE(tree.Exists(L"out\\big.bin")) << "nothing under the final name before the copy is whole";
    const auto side = tree.NamesContaining(L"out", L"big.bin.quorl-copy-");
    EXPECT_EQ(side.size(), 1u);
    driver.Manager().CancelCurrent();
    const OpStatus status = driver.End();
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.message, L"Canceled");
    EXPECT_TRUE(tree.NamesContaining(L"out", L"").empty()) << "the partial copy is deleted";
}

TEST_F(PausedCopyTest, AResumedCopyIsWhole) {
    test::TransferTree tree;
    // The 3 bytes beyond 8 MiB make the size odd, so it is no multiple of any even chunk size and
    // the copy cannot end on a full chunk.
    const std::string data = test::PatternBytes(8 * 1024 * 1024 + 3, 5);
    tree.Write(L"in\\big.bin", data);
    tree.Folder(L"out");
    TransferDriver driver;
    driver.Begin(Transfer(OpType::Copy, {tree.Path(L"in\\big.bin")}, tree.Path(L"out")));
    WaitUntilCopying(driver);
    driver.Manager().PauseCurrent();
    driver.WaitForStatus([](const OpStatus& status) { return status.phase == kPhasePaused; });
    driver.Manager().ResumeCurrent();
    const OpStatus status = driver.End();
    EXPECT_EQ(status.phase, kPhaseFinished);
    // Compared with == inside EXPECT_TRUE, so that a failure does not print megabytes of data.
    EXPECT_TRUE(tree.Read(L"out\\big.bin") == data) << "the copy is byte for byte the source";
    EXPECT_TRUE(tree.NamesContaining(L"out", L".quorl-").empty());
}

TEST_F(PausedCopyTest, AVerificationMismatchKeepsTheOldTarget) {
    test::TransferTree tree;
    std::string data = test::PatternBytes(8 * 1024 * 1024, 6);
    tree.Write(L"in\\big.bin", data);
    tree.Write(L"out\\big.bin", "old target");
    TransferDriver driver;
    // Set before Begin, so that the transfer's thread does not read it while it is being written.
    // The replace policy keeps the run from stopping at a question, which nobody would answer
    // here.
    driver.Manager().verifyCopies = true;
    driver.Begin(Transfer(OpType::Copy, {tree.Path(L"in\\big.bin")}, tree.Path(L"out"), kPolicyReplace));
    WaitUntilCopying(driver);
    driver.Manager().PauseCurrent();
    driver.WaitForStatus([](const OpStatus& status) { return status.phase == kPhasePaused; });
    // A pause outside the copy would make the later change meaningless: a source altered before it
    // is read would simply be copied as it is.
    ASSERT_EQ(tree.NamesContaining(L"out", L"big.bin.quorl-copy-").size(), 1u) << "paused inside the copy";
    // While paused the source changes at its start, which the copy has already written: the copy
    // no longer matches the source.
    data[0] = static_cast<char>(data[0] ^ 0x5A);
    // XOR with a value other than 0 always changes the byte, and the size stays the same, so
    // comparing sizes would not notice the difference.
    tree.Write(L"in\\big.bin", data);
    driver.Manager().ResumeCurrent();
    const OpStatus status = driver.End();
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.message, L"SHA-256 verification failed | " + tree.Path(L"in\\big.bin"));
    EXPECT_EQ(tree.Read(L"out\\big.bin"), "old target");
    EXPECT_TRUE(tree.NamesContaining(L"out", L".quorl-").empty());
}

}  // namespace
}  // namespace quorl::ops
