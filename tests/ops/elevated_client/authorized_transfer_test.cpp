// A copy or move queued on the operations manager whose destination the user may not write goes to
// the elevated helper, and the helper's progress, conflict questions and result come back through
// the manager's own status, prompt and results, as for a transfer that runs here. When permission
// is not obtained the user retries, skips items or cancels. Runs as quorl.exe beside the stand-in
// quorl_elevated.exe, which answers by the destination's last folder name.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/ops_manager.h"
#include "tests/ops/elevated_client/authorized_run_driver.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

using test_support::AuthorizedRunDriver;
using test_support::MakeRequest;
using test_support::PermissionAnswer;

// The manager's default text, expected both after a declined Windows prompt and after a helper
// refusal that brings no text of its own.
constexpr wchar_t kNotGrantedText[] = L"Administrator permission was not granted. Retry or skip this item.";

// Each test gets its own driver and temporary tree. The destination picks the road: the driver's
// access probe refuses anything in or below "locked", which sends the request to the helper, while
// "open" gets the real answer of the file system and runs in this process.
class AuthorizedTransferTest : public testing::Test {
protected:
    // The driver is a member and made its folders in its constructor, so src exists by the time
    // these files are written.
    void SetUp() override {
        ASSERT_TRUE(test::WriteBytes(Path(L"src\\a.txt"), "a"));
        ASSERT_TRUE(test::WriteBytes(Path(L"src\\b.txt"), "b"));
        ASSERT_TRUE(test::WriteBytes(Path(L"src\\c.txt"), "c"));
    }

    std::wstring Path(const wchar_t* child) const { return driver_.Path(child); }

    // Both scripts default to empty, and the driver cancels when a script runs out. A question
    // that a test did not expect therefore ends the run as unfinished instead of leaving it
    // waiting.
    OperationResult Copy(std::vector<std::wstring> sources, const std::wstring& dest, std::vector<uint32_t> choices = {},
                         std::vector<PermissionAnswer> answers = {}) {
        return driver_.Run(MakeRequest(OpType::Copy, std::move(sources), dest), std::move(choices), std::move(answers));
    }

    // The pairs the runs recorded, in order.
    std::vector<std::wstring> Targets() {
        // Taking the records is expected to empty the manager's list: the move test calls this
        // once per row and looks for that row's pair alone. A test that needs the records twice
        // has to keep its own copy.
        std::vector<std::wstring> targets;
        for (const AffectedPathRecord& record : driver_.Records()) {
            targets.insert(targets.end(), record.targets.begin(), record.targets.end());
        }
        return targets;
    }

    // The stand-in's progress (200 bytes, half done) reached the status, counted in bytes as the
    // window shows speed and time left from.
    bool SawHelperProgress() {
        // The driver keeps every status since it was built and never clears the list, so this
        // answers for all runs of the test so far, not just the last one.
        for (const OpStatus& status : driver_.Statuses()) {
            if (status.active && status.phase == kPhaseRunning && status.percent == 50 && status.bytesTotal == 200 &&
                status.progressUnit == kUnitBytes) {
                return true;
            }
        }
        return false;
    }

    // Parents come before their children, because CreateDirectoryW makes a single level and the
    // driver does not check its result.
    AuthorizedRunDriver driver_{{L"src", L"open", L"open\\plain", L"locked", L"locked\\plain", L"locked\\conflict",
                                 L"locked\\moves", L"locked\\refused", L"locked\\refusedquiet", L"locked\\midway"}};
};

TEST_F(AuthorizedTransferTest, ACopyIntoAFolderTheUserMayNotWriteIsTheHelpersAndReportsAsIfItRanHere) {
    const std::wstring dest = Path(L"locked\\plain");
    // No answers are scripted, so this run has to get through without a conflict or permission
    // question.
    const OperationResult result = Copy({Path(L"src\\a.txt"), Path(L"src\\b.txt")}, dest);
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(result.removedSources.empty()) << "a copy leaves its sources where they are";
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.title, L"File operation completed");
    // State 0 means that no authorization is in progress. The tests below see 1 while permission
    // is being requested and 2 for a question or the retry chosen from it.
    EXPECT_EQ(status.authorizationState, 0u);
    EXPECT_EQ(status.itemsDone, 2u) << "the helper's count";
    EXPECT_TRUE(SawHelperProgress()) << "the helper's progress was not relayed";
    EXPECT_TRUE(driver_.permissions.empty());
    // One target per source, in the order of the request, each built from the destination and the
    // source's leaf name.
    EXPECT_EQ(Targets(), (std::vector<std::wstring>{dest + L"\\a.txt", dest + L"\\b.txt"}));
    // The stand-in writes nothing: nothing of the copy ran in this process.
    EXPECT_FALSE(test::FileExists(dest + L"\\a.txt"));
    EXPECT_TRUE(driver_.manager.CanUndo()) << "the helper's copy is undoable like one made here";
}

TEST_F(AuthorizedTransferTest, ACopyIntoAFolderTheUserMayWriteRunsHere) {
    const std::wstring dest = Path(L"open\\plain");
    const OperationResult result = Copy({Path(L"src\\a.txt")}, dest);
    EXPECT_TRUE(result.finished);
    // The file copied here holds one byte, so a total of 200 bytes could not come from this run's
    // own progress.
    EXPECT_FALSE(SawHelperProgress());
    EXPECT_EQ(driver_.Launches(), 0);
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(dest + L"\\a.txt", bytes));
    EXPECT_EQ(bytes, "a");
}

TEST_F(AuthorizedTransferTest, OnlyASourceTheHelperReallyMovedAwayCountsAsMovedAway) {
    const struct {
        const char* name;
        const wchar_t* dest;
        bool movedAway;
    } rows[] = {
        {"the helper moved it", L"locked\\moves", true},
        {"the helper reported it but it is still there", L"locked\\plain", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Written again for each row, since the first row's move takes the file away and the
        // second needs a source that exists.
        ASSERT_TRUE(test::WriteBytes(Path(L"src\\m.txt"), "m"));
        const std::wstring source = Path(L"src\\m.txt");
        const OperationResult result = driver_.Run(MakeRequest(OpType::Move, {source}, Path(row.dest)));
        EXPECT_TRUE(result.finished);
        // The list follows what is on disk after the run, not what the helper reported. In the
        // second row the move counts as finished and its pair is recorded, yet the source is still
        // there and must not be listed as removed.
        EXPECT_EQ(result.removedSources, row.movedAway ? std::vector<std::wstring>{source} : std::vector<std::wstring>{});
        EXPECT_EQ(Targets(), std::vector<std::wstring>{Path(row.dest) + L"\\m.txt"}) << "recorded for refresh and undo";
        EXPECT_EQ(test::FileExists(source), !row.movedAway);
    }
}

TEST_F(AuthorizedTransferTest, TheHelpersConflictQuestionIsTheManagersPromptAndItsAnswerGoesBack) {
    const struct {
        const char* name;
        uint32_t choice;
        bool finished;
        const wchar_t* title;
    } rows[] = {
        {"replace", kConflictReplace, true, L"File operation completed"},
        {"skip", kConflictSkip, true, L"File operation completed"},
        {"cancel", kConflictCancel, false, L"Canceled"},
        {"the cancel button while the question waits", test_support::kCancelButton, false, L"Canceled"},
    };
    const std::wstring dest = Path(L"locked\\conflict");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The driver appends to this list, so without clearing it the check for exactly one
        // question would fail from the second row on.
        driver_.conflicts.clear();
        // For three rows the choice goes back through AnswerPrompt. kCancelButton is a value of
        // the driver alone: it calls CancelCurrent instead, so the manager has to end a waiting
        // question without an answer.
        const OperationResult result = Copy({Path(L"src\\a.txt")}, dest, {row.choice});
        EXPECT_EQ(result.finished, row.finished);
        ASSERT_EQ(driver_.conflicts.size(), 1u) << "the helper's question was not asked";
        const ConflictItemInfo& asked = driver_.conflicts[0];
        EXPECT_EQ(asked.sequence, result.taskSeq) << "the question names the manager's task";
        EXPECT_EQ(asked.sourcePath, Path(L"src\\a.txt"));
        EXPECT_EQ(asked.targetPath, dest + L"\\a.txt");
        // The request has one source and the test makes no a.txt in the destination, so a folder
        // as target and two conflicts ahead are details of the helper's question that must arrive
        // unchanged.
        EXPECT_TRUE(asked.targetIsFolder);
        EXPECT_EQ(asked.conflictsAhead, 2u);
        const OpStatus status = driver_.manager.GetStatus();
        // A canceled run has no phase of its own. It ends in kPhaseFailed like an error, and the
        // title and message tell the two apart.
        EXPECT_EQ(status.phase, row.finished ? kPhaseFinished : kPhaseFailed);
        EXPECT_EQ(status.title, row.title);
        if (!row.finished) {
            EXPECT_EQ(status.message, L"Canceled");
        }
    }
    // The wait is over before a run returns, so it has to be found in the kept statuses. These
    // span all four rows, and one match is enough.
    bool sawWait = false;
    for (const OpStatus& status : driver_.Statuses()) {
        sawWait = sawWait || (status.phase == kPhaseConflict &&
                              status.title == L"Waiting for file conflicts to be resolved" &&
                              status.currentItem == Path(L"src\\a.txt"));
    }
    EXPECT_TRUE(sawWait) << "the status did not show the wait for an answer";
}

TEST_F(AuthorizedTransferTest, ADeclinedWindowsPromptAsksAndSkippingEverySourceEndsWithoutAnotherAttempt) {
    // The first launch fails with ERROR_CANCELLED before ShellExecuteExW is reached, which is how
    // a declined prompt looks to the session.
    driver_.DeclineLaunches(1);
    const std::wstring dest = Path(L"locked\\plain");
    // The decline raises a question about a.txt. Skipping it moves the question on to b.txt, and
    // skipping that leaves nothing to send, so the run ends as finished with one launch and no
    // records.
    const OperationResult result = Copy({Path(L"src\\a.txt"), Path(L"src\\b.txt")}, dest, {},
                                        {PermissionAnswer::kSkip, PermissionAnswer::kSkip});
    ASSERT_EQ(driver_.permissions.size(), 2u);
    EXPECT_EQ(driver_.permissions[0].message, kNotGrantedText);
    EXPECT_EQ(driver_.permissions[0].item, Path(L"src\\a.txt"));
    EXPECT_EQ(driver_.permissions[1].message, kNotGrantedText) << "the same text for the next source";
    EXPECT_EQ(driver_.permissions[1].item, Path(L"src\\b.txt"));
    EXPECT_EQ(driver_.Launches(), 1) << "skips make no new attempt";
    EXPECT_TRUE(result.finished);
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    // A run in which every source was skipped still counts as finished, but has its own title so
    // that it does not claim a completed operation.
    EXPECT_EQ(status.title, L"Selected items skipped");
    EXPECT_EQ(status.authorizationState, 0u);
    EXPECT_FALSE(status.permissionPromptShown);
    EXPECT_TRUE(Targets().empty());
    bool sawQuestion = false;
    for (const OpStatus& seen : driver_.Statuses()) {
        // State 2 alone is not enough to recognise the question, because a chosen retry shows the
        // same state with runningElevated set.
        sawQuestion = sawQuestion || (seen.authorizationState == 2 && seen.permissionPromptShown &&
                                      seen.title == L"Administrator permission required" && !seen.cancellable);
    }
    EXPECT_TRUE(sawQuestion);
}

TEST_F(AuthorizedTransferTest, ARetryAfterASkipSendsOnlyTheSourcesThatRemain) {
    driver_.DeclineLaunches(1);
    const std::wstring dest = Path(L"locked\\plain");
    // Launch one is declined and the question names a.txt, which is skipped. The question for
    // b.txt is answered with a retry, so launch two goes through and carries b.txt and c.txt. That
    // makes two questions, two launches and two recorded pairs.
    const OperationResult result = Copy({Path(L"src\\a.txt"), Path(L"src\\b.txt"), Path(L"src\\c.txt")}, dest, {},
                                        {PermissionAnswer::kSkip, PermissionAnswer::kRetry});
    EXPECT_EQ(driver_.permissions.size(), 2u);
    EXPECT_EQ(driver_.Launches(), 2);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(Targets(), (std::vector<std::wstring>{dest + L"\\b.txt", dest + L"\\c.txt"}));
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.title, L"File operation completed");
    // Both states pass quickly and are gone from the final status, so they are looked for in the
    // list that the notify callback filled.
    bool sawRetrying = false;
    bool sawRequesting = false;
    for (const OpStatus& seen : driver_.Statuses()) {
        sawRetrying = sawRetrying || (seen.authorizationState == 2 && seen.runningElevated);
        sawRequesting = sawRequesting ||
                        (seen.authorizationState == 1 && seen.title == L"Requesting administrator permission…");
    }
    EXPECT_TRUE(sawRetrying) << "the chosen retry shows until the next update";
    EXPECT_TRUE(sawRequesting) << "the Windows prompt's time shows as requesting";
}

// Here the launch succeeds and the helper itself refuses. As nothing was changed yet, the manager
// asks as it does after a declined prompt, showing the helper's text if there is one.
TEST_F(AuthorizedTransferTest, ARefusalBeforeAnythingChangedAsksWithItsOwnTextOrTheDefault) {
    const struct {
        const wchar_t* dest;
        const wchar_t* text;
    } rows[] = {
        {L"locked\\refused", L"refused by the helper"},
        {L"locked\\refusedquiet", kNotGrantedText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.dest)));
        // The driver adds to this list on each run, and the checks below expect the single
        // question of this row.
        driver_.permissions.clear();
        const OperationResult result = Copy({Path(L"src\\a.txt")}, Path(row.dest), {}, {PermissionAnswer::kCancel});
        ASSERT_EQ(driver_.permissions.size(), 1u);
        EXPECT_EQ(driver_.permissions[0].message, row.text);
        EXPECT_FALSE(result.finished);
        const OpStatus status = driver_.manager.GetStatus();
        EXPECT_EQ(status.phase, kPhaseFailed);
        EXPECT_EQ(status.title, L"Canceled") << "a cancel while the question waits";
        EXPECT_EQ(status.message, L"Canceled");
        EXPECT_FALSE(status.permissionPromptShown);
    }
}

TEST_F(AuthorizedTransferTest, AFailureAfterTheHelperChangedSomethingIsNotAskedAboutAndRefreshesBothSides) {
    const std::wstring dest = Path(L"locked\\midway");
    const std::vector<std::wstring> sources = {Path(L"src\\a.txt"), Path(L"src\\b.txt")};
    // No answer is scripted. If the manager did ask, the question would show up in the driver's
    // permissions, which must stay empty.
    const OperationResult result = Copy(sources, dest);
    EXPECT_TRUE(driver_.permissions.empty());
    EXPECT_FALSE(result.finished);
    const OpStatus status = driver_.manager.GetStatus();
    EXPECT_EQ(status.phase, kPhaseFailed);
    EXPECT_EQ(status.title, L"File operation failed");
    EXPECT_EQ(status.message, L"access denied mid-way");
    EXPECT_EQ(status.itemsDone, 1u) << "without helper progress, the pairs done";
    // Two records with different jobs are expected. The first names both sources and the
    // destination folder itself, so that both places are refreshed whatever state they are in. The
    // second is the exact pair that was done, a.txt to its target; b.txt has no pair because it
    // was never finished.
    const std::vector<AffectedPathRecord> records = driver_.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sources, sources) << "both sides refresh";
    EXPECT_EQ(records[0].targets, std::vector<std::wstring>{dest});
    EXPECT_TRUE(records[0].done);
    EXPECT_EQ(records[1].sources, std::vector<std::wstring>{sources[0]}) << "the pair that was done";
    EXPECT_EQ(records[1].targets, std::vector<std::wstring>{dest + L"\\a.txt"});
}

// A copy running here that meets a refusal on its second source hands only what is left to the
// helper: the first is neither copied twice nor forgotten.
TEST_F(AuthorizedTransferTest, ARefusalHereSendsOnlyTheUnfinishedSourcesToTheHelper) {
    const std::wstring dest = Path(L"open\\plain");
    const std::wstring refused = Path(L"src\\b.txt");
    // Once the first file is copied the second becomes a folder, which a file copy may not open:
    // the system answers access denied, as for a file the user may not read.
    bool swapped = false;
    // The driver calls this on the worker's thread before the run goes on, so the swap is complete
    // before the copy gets to the second source.
    driver_.watch = [&](const OpStatus& status) {
        // While a copy runs, currentItem is the bare leaf name, unlike the full path shown during
        // a question. Waiting for itemsDone to be 1 makes sure that a.txt is finished and not
        // merely started.
        if (swapped || status.currentItem != L"a.txt" || status.itemsDone != 1) return;
        swapped = ::DeleteFileW(refused.c_str()) && ::CreateDirectoryW(refused.c_str(), nullptr);
    };

    const OperationResult result = Copy({Path(L"src\\a.txt"), refused, Path(L"src\\c.txt")}, dest);
    // Without the swap the whole copy would succeed in this process and the checks below would say
    // nothing about the hand-over, so the test stops here.
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(driver_.Launches(), 1);
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(dest + L"\\a.txt", bytes)) << "the first source was copied here";
    EXPECT_EQ(bytes, "a");
    EXPECT_FALSE(test::FileExists(dest + L"\\c.txt")) << "the rest went to the helper, which writes nothing";
    const std::vector<AffectedPathRecord> records = driver_.Records();
    ASSERT_EQ(records.size(), 1u) << "one record, one undo step";
    // The pair finished here and the two finished by the helper are joined in the order of the
    // request.
    EXPECT_EQ(records[0].sources, (std::vector<std::wstring>{Path(L"src\\a.txt"), refused, Path(L"src\\c.txt")}));
    EXPECT_EQ(records[0].targets, (std::vector<std::wstring>{dest + L"\\a.txt", dest + L"\\b.txt", dest + L"\\c.txt"}));
    EXPECT_EQ(driver_.manager.GetStatus().title, L"File operation completed");
}

// What the stand-in was asked, one "<destination>|<source>|...|name=<name>" per request, and clears
// the list. The stand-in writes it for as long as the variable names the file.
class RequestLog {
public:
    // Must be built before the run that launches the helper, because a process receives its copy
    // of the environment when it starts.
    explicit RequestLog(std::wstring path) : path_(std::move(path)) {
        ::SetEnvironmentVariableW(L"QUORL_TEST_STANDIN_LOG", path_.c_str());
    }
    // A null value removes the variable, so helpers started by later tests in this process do not
    // log.
    ~RequestLog() { ::SetEnvironmentVariableW(L"QUORL_TEST_STANDIN_LOG", nullptr); }
    // A copy's destructor would remove the variable while the original still expects requests to
    // be logged.
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // A missing file means that nothing was logged and gives an empty list. Deleting the file
    // after reading makes the next call return newer requests alone.
    std::vector<std::wstring> Take() {
        std::string bytes;
        std::vector<std::wstring> lines;
        if (!test::ReadBytes(path_, bytes)) return lines;
        ::DeleteFileW(path_.c_str());
        // The file holds raw wchar_t units without a byte order mark being handled, so the length
        // is the byte count divided by the unit size: 16 bytes give 8 characters.
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        size_t start = 0;
        // A line counts once its newline is there, and text after the last newline is dropped. For
        // "x\ny\n" the loop takes x, moves start to 2, takes y, moves start to 4 and then finds no
        // further newline.
        for (size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

private:
    std::wstring path_;
};

// Makes src\pack with a.txt, b.txt and sub\d.txt; once a.txt is copied, b.txt becomes a folder,
// which a file copy may not open, so that the run here meets a refusal inside the folder.
class FolderBegunHere {
public:
    explicit FolderBegunHere(AuthorizedRunDriver& driver)
        : pack(driver.Path(L"src\\pack")), refused(driver.Path(L"src\\pack\\b.txt")) {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow. A failed step is reported, but the construction goes on.
        EXPECT_TRUE(::CreateDirectoryW(pack.c_str(), nullptr));
        EXPECT_TRUE(::CreateDirectoryW((pack + L"\\sub").c_str(), nullptr));
        EXPECT_TRUE(test::WriteBytes(pack + L"\\a.txt", "a"));
        EXPECT_TRUE(test::WriteBytes(refused, "b"));
        EXPECT_TRUE(test::WriteBytes(pack + L"\\sub\\d.txt", "d"));
        // The callback keeps this object's address, so the object has to stay alive and in place
        // for as long as the driver runs requests.
        driver.watch = [this](const OpStatus& status) {
            // Two items are done at this point, not one as for a plain file, because the folder
            // counts as well as a.txt.
            if (swapped || status.currentItem != L"a.txt" || status.itemsDone != 2) return;
            swapped = ::DeleteFileW(refused.c_str()) && ::CreateDirectoryW(refused.c_str(), nullptr);
        };
    }

    const std::wstring pack;
    const std::wstring refused;
    bool swapped = false;
};

// A folder the copy here had begun is not sent again whole: the helper gets what of it is missing,
// into the folder made here, and the other source into the destination; the record is one pair
// per source, as when all of it ran here.
TEST_F(AuthorizedTransferTest, AFolderBegunHereSendsOnlyItsMissingItemsAndStaysOneRecord) {
    RequestLog log(Path(L"requests.log"));
    FolderBegunHere folder(driver_);
    const std::wstring dest = Path(L"open\\plain");
    // The copy makes pack in the destination and fills in a.txt, then meets the refusal at b.txt.
    // What remains is b.txt and the untouched sub, which belong inside the new pack, and c.txt,
    // which belongs beside it. These are two destinations, hence two requests.
    const OperationResult result = Copy({folder.pack, Path(L"src\\c.txt")}, dest);
    ASSERT_TRUE(folder.swapped);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(driver_.Launches(), 1) << "one session for both requests";
    EXPECT_TRUE(test::FileExists(dest + L"\\pack\\a.txt")) << "copied here before the refusal";
    // The contents of pack go first, then the other source. sub is sent as a whole folder because
    // nothing in it was begun here. The name stays empty, as no item is to be renamed.
    EXPECT_EQ(log.Take(), (std::vector<std::wstring>{
                              dest + L"\\pack|" + folder.refused + L"|" + folder.pack + L"\\sub|name=",
                              dest + L"|" + Path(L"src\\c.txt") + L"|name=",
                          }));
    const std::vector<AffectedPathRecord> records = driver_.Records();
    ASSERT_EQ(records.size(), 1u);
    // The split into two requests must not show here. pack did not exist in the destination
    // before, so a single pair for the folder covers everything in it, whoever copied it.
    EXPECT_EQ(records[0].sources, (std::vector<std::wstring>{folder.pack, Path(L"src\\c.txt")}));
    EXPECT_EQ(records[0].targets, (std::vector<std::wstring>{dest + L"\\pack", dest + L"\\c.txt"}));
    EXPECT_EQ(driver_.manager.GetStatus().title, L"File operation completed");
}

// A move merging into a folder that was there, begun here and finished by the helper: the helper
// moves only what was left, the emptied source folder goes, and each pair is recorded, as for a
// merge that all ran here.
TEST_F(AuthorizedTransferTest, AMoveBegunHereLeavesNoEmptySourceFolderAndRecordsWhatWentIntoTheMerge) {
    RequestLog log(Path(L"requests.log"));
    FolderBegunHere folder(driver_);
    const std::wstring dest = Path(L"open\\moves");
    // This folder is not in the fixture's list, so the test makes it. It lies outside "locked", so
    // the move begins in this process.
    ASSERT_TRUE(::CreateDirectoryW(dest.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((dest + L"\\pack").c_str(), nullptr)) << "the folder merged into";
    // No choices are scripted, so merging into the existing pack must not raise a conflict
    // question; the driver would cancel the run on one.
    const OperationResult result = driver_.Run(MakeRequest(OpType::Move, {folder.pack}, dest));
    ASSERT_TRUE(folder.swapped);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(log.Take(), (std::vector<std::wstring>{dest + L"\\pack|" + folder.refused + L"|" + folder.pack +
                                                     L"\\sub|name="}));
    EXPECT_TRUE(test::FileExists(dest + L"\\pack\\a.txt"));
    EXPECT_TRUE(test::FileExists(dest + L"\\pack\\sub\\d.txt"));
    // The helper was sent the items inside pack and never pack itself, so removing the emptied
    // folder is left to the manager.
    EXPECT_EQ(::GetFileAttributesW(folder.pack.c_str()), INVALID_FILE_ATTRIBUTES) << "the emptied source folder";
    // This names the source as it was requested, not the items inside it that were moved one by
    // one.
    EXPECT_EQ(result.removedSources, std::vector<std::wstring>{folder.pack});
    const std::vector<AffectedPathRecord> records = driver_.Records();
    ASSERT_EQ(records.size(), 1u);
    // The target pack was there before, so a pair for the whole folder would also claim what it
    // already held. The record lists each item that went in instead: a.txt moved here, then b.txt
    // and sub moved by the helper.
    EXPECT_EQ(records[0].sources,
              (std::vector<std::wstring>{folder.pack + L"\\a.txt", folder.refused, folder.pack + L"\\sub"}));
    EXPECT_EQ(records[0].targets, (std::vector<std::wstring>{dest + L"\\pack\\a.txt", dest + L"\\pack\\b.txt",
                                                             dest + L"\\pack\\sub"}));
}

}  // namespace
}  // namespace quorl::ops
