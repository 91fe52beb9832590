/*
 * Checks how an operation that failed on a file in use is explained and retried. HoldingChild
 * names its own process in QUORL_TEST_LOCK_HOLDERS, and the lookup then reports that process as
 * the holder. RecordLockHolders keeps the failed request under its task number,
 * RetryLockedOperation queues it once, and PrepareLockRetry ends the holders, drops vanished
 * sources and says whether the request should still run. The tests reach the first and last of
 * these through OpsManagerTestSeam, so they can check each step by itself.
 */
#include "ops/lock_holders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/ops_worker_hold.h"
#include "tests/support/temp_dir.h"
#include "tests/ops/holding_child.h"

namespace quorl::ops {
namespace {

TEST(LockHoldersTest, AHolderIsDescribedByItsNamesAndItsId) {
    // The application name leads and the program name goes into the brackets, unless it is the
    // same text in another case: EDITOR.EXE with editor.exe gives one name, in the application's
    // spelling.
    const struct {
        const char* name;
        std::wstring application, program;
        uint32_t id;
        std::wstring expected;
    } rows[] = {
        {"both names", L"Notes - Editor", L"editor.exe", 4312, L"Notes - Editor (editor.exe, PID 4312)"},
        {"the program name alone", L"", L"editor.exe", 4312, L"editor.exe (PID 4312)"},
        {"the same name in another case", L"EDITOR.EXE", L"editor.exe", 7, L"EDITOR.EXE (PID 7)"},
        {"the application name alone", L"Notes", L"", 9, L"Notes (PID 9)"},
        {"no name", L"", L"", 12, L"PID 12"},
    };
    for (const auto& row : rows) {
        LockHolder holder;
        holder.applicationName = row.application;
        holder.programName = row.program;
        holder.processId = row.id;
        EXPECT_EQ(DescribeLockHolder(holder), row.expected) << row.name;
    }
}

OpRequest Request(uint32_t type, std::vector<std::wstring> sources) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = L"C:\\elsewhere";
    return request;
}

TEST(LockHoldersTest, AHolderIsFoundForTheFileTheFailureNamesAndEndedByTheRetry) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"report.docx");
    ASSERT_TRUE(test::WriteBytes(file, "in use"));
    test::HoldingChild child;
    ASSERT_NE(child.id, 0u);

    OpsManager manager;
    // The worker is held, so that the retry stays queued where the test runs its lock step itself.
    const test::OpsWorkerHold hold(manager);
    ASSERT_TRUE(hold.held);
    const OpRequest failed = Request(OpType::Move, {file});
    const std::wstring message = L"The process cannot access the file | " + file;
    // 0x80070020 is the HRESULT for ERROR_SHARING_VIOLATION. The message names the file after " |
    // ", and 41 is the task number that the retry must give.
    const LockReport report = OpsManagerTestSeam::RecordLockHolders(manager, failed, 41, HRESULT(0x80070020), message);
    EXPECT_EQ(report.path, file);
    ASSERT_EQ(report.holders.size(), 1u);
    EXPECT_EQ(report.holders[0].processId, child.id);
    EXPECT_EQ(report.holders[0].programName, L"cmd.exe");
    EXPECT_TRUE(report.holders[0].canEnd) << "a program of another folder may be ended";

    // The retry takes the stored request with the holders the user agreed to end.
    EXPECT_FALSE(manager.RetryLockedOperation(40, true)) << "another task's retry";
    // The refusal for task 40 did not use up the record, so 41 still finds it; this call takes it,
    // and the next one finds nothing.
    ASSERT_TRUE(manager.RetryLockedOperation(41, true));
    EXPECT_FALSE(manager.RetryLockedOperation(41, true)) << "taken once";
    std::vector<QueueEntry> queued = manager.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    OpRequest retry = queued[0].request;
    EXPECT_TRUE(retry.retry);
    ASSERT_EQ(retry.lockHolders.size(), 1u);

    // Queuing the retry ends nothing by itself; the holder goes only in the lock step below.
    EXPECT_FALSE(child.Ended());
    EXPECT_TRUE(OpsManagerTestSeam::PrepareLockRetry(manager, retry, queued[0].sequence));
    EXPECT_TRUE(child.WaitEnded()) << "the holder was ended before the request runs again";
    EXPECT_TRUE(retry.lockHolders.empty());
    EXPECT_EQ(retry.sources, (std::vector<std::wstring>{file}));
    const OpStatus status = manager.GetStatus();
    EXPECT_EQ(status.title, L"Ending the processes that are using the files…");
    EXPECT_TRUE(status.active);
}

TEST(LockHoldersTest, WhatTheRetryMustNotEndIsLeftAlone) {
    test::HoldingChild child;
    ASSERT_NE(child.id, 0u);
    // The child does not have this file open: it is found through the environment variable that
    // HoldingChild set. With an empty second argument no folder counts as the program's own.
    const std::vector<LockHolder> found = FindLockHolders({L"C:\\any.txt"}, L"");
    ASSERT_EQ(found.size(), 1u);

    const struct {
        const char* name;
        bool canEnd;
        bool reused;
        uint32_t outcome;
    } rows[] = {
        {"not offered for ending", false, false, kProcessNothingToEnd},
        {"its id now belongs to another process", true, true, kProcessAlreadyGone},
    };
    for (const auto& row : rows) {
        LockHolder holder = found[0];
        holder.canEnd = row.canEnd;
        // Flips the lowest bit of the start time, so the ID and the start time no longer match one
        // process. The ID alone is not enough, since Windows can give it to a new process after
        // the old one ends.
        if (row.reused) holder.startTime.dwLowDateTime ^= 1;
        // Starts at a value other than 0, so the check below shows that EndProcess wrote to it.
        uint32_t error = 99;
        EXPECT_EQ(holder.EndProcess(1000, &error), row.outcome) << row.name;
        EXPECT_EQ(error, 0u) << row.name;
        EXPECT_FALSE(child.Ended()) << row.name;
    }
    // A holder whose program is in this program's own folder is listed but never offered.
    wchar_t systemFolder[MAX_PATH] = {};
    GetSystemDirectoryW(systemFolder, MAX_PATH);
    // HoldingChild runs cmd.exe from the system folder, so passing that folder, with its closing
    // backslash, makes the child count as one of the program's own.
    const std::vector<LockHolder> own = FindLockHolders({L"C:\\any.txt"}, std::wstring(systemFolder) + L"\\");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].canEnd);
    // The variable still names the child here, so the empty answer comes from the empty file list.
    EXPECT_TRUE(FindLockHolders({}, L"").empty()) << "no files, no question";
}

TEST(LockHoldersTest, AHolderWhoseImageCannotBeReadIsNeverOffered) {
    // An id that names no process: its image cannot be read.
    SetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", L"4294967292");
    const std::vector<LockHolder> found = FindLockHolders({L"C:\\any.txt"}, L"");
    // Cleared before the assertions, as a failed ASSERT leaves the test at once and the variable
    // would then reach later tests in this process.
    SetEnvironmentVariableW(L"QUORL_TEST_LOCK_HOLDERS", nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].programName.empty());
    EXPECT_FALSE(found[0].canEnd);
    EXPECT_EQ(DescribeLockHolder(found[0]), L"PID 4294967292");
}

TEST(LockHoldersTest, FailuresOfOtherKindsExplainNothingAndEmptyTheRetry) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"a.txt");
    ASSERT_TRUE(test::WriteBytes(file, "a"));
    test::HoldingChild child;
    OpsManager manager;
    manager.Start();
    const OpRequest failed = Request(OpType::Copy, {file});
    ASSERT_EQ(OpsManagerTestSeam::RecordLockHolders(manager, failed, 5, HRESULT(0x80070020), L"x | a.txt").holders.size(),
              1u)
        << "a leaf name in the message finds the source";
    // The file is the same and the holder is still named, but 0x80070003 is the HRESULT for
    // ERROR_PATH_NOT_FOUND, which is not a file in use.
    const LockReport other =
        OpsManagerTestSeam::RecordLockHolders(manager, failed, 6, HRESULT(0x80070003), L"not found | " + file);
    EXPECT_TRUE(other.holders.empty());
    EXPECT_TRUE(other.path.empty());
    EXPECT_FALSE(manager.RetryLockedOperation(5, true)) << "the earlier retry was dropped";
    // The error is a sharing violation again and the holder is still named, so the NewFolder type
    // alone decides.
    const LockReport rename =
        OpsManagerTestSeam::RecordLockHolders(manager, Request(OpType::NewFolder, {file}), 7, HRESULT(0x80070020), file);
    EXPECT_TRUE(rename.holders.empty()) << "only copies, moves, deletes and renames are explained";
}

// Sources that vanished before the retry were neither moved nor deleted by it: the user is told
// they are missing, not that the operation completed.
TEST(LockHoldersTest, ARetryWhoseSourcesVanishedReportsThemMissing) {
    test::TempDir dir;
    const std::wstring kept = dir.Child(L"kept.txt");
    ASSERT_TRUE(test::WriteBytes(kept, "k"));
    const std::wstring gone = dir.Child(L"gone.txt");
    OpsManager manager;

    // `runs` is what PrepareLockRetry returns and `left` is the sources afterwards. For {gone,
    // kept} the move drops gone and runs with {kept}; for {gone} nothing is left and it does not
    // run. The copy goes on unchanged.
    const struct {
        const char* name;
        uint32_t type;
        std::vector<std::wstring> sources;
        bool runs;
        std::vector<std::wstring> left;
    } rows[] = {
        {"a move with one source left runs with it", OpType::Move, {gone, kept}, true, {kept}},
        {"a copy keeps its sources", OpType::Copy, {gone}, true, {gone}},
        {"a delete of vanished items does not run", OpType::Delete, {gone}, false, {}},
        {"a move of vanished items does not run", OpType::Move, {gone}, false, {}},
    };
    uint64_t seq = 100;
    for (const auto& row : rows) {
        OpRequest request = Request(row.type, row.sources);
        // Set by hand here, while a queued retry gets it through RetryLockedOperation. lockHolders
        // stays empty, so there is no process to end.
        request.retry = true;
        const uint64_t before = manager.GetStatus().outcomeCounter;
        EXPECT_EQ(OpsManagerTestSeam::PrepareLockRetry(manager, request, ++seq), row.runs) << row.name;
        EXPECT_EQ(request.sources, row.left) << row.name;
        if (row.runs) continue;
        const OpStatus status = manager.GetStatus();
        EXPECT_EQ(status.phase, static_cast<uint32_t>(kPhaseFailed)) << row.name;
        EXPECT_EQ(status.taskSeq, seq) << row.name;
        EXPECT_EQ(status.outcomeCounter, before + 1) << row.name;
        EXPECT_FALSE(status.active) << row.name;
        EXPECT_EQ(status.title.find(L"completed"), std::wstring::npos) << row.name;
        // The missing path follows " | ", the form in which the failure messages above name a
        // file.
        EXPECT_NE(status.message.find(L" | " + gone), std::wstring::npos) << row.name;
    }
}

}  // namespace
}  // namespace quorl::ops
