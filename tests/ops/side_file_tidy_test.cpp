/*
 * Checks the steps of clearing up side files: reading a process id and the original name out of a
 * side name, deciding whether that process is gone, and tidying a real folder. Children started
 * suspended supply ids that are running or, once ended, no longer in use. File times matter as
 * much as ids, because an id can be handed to a new process, so files are stamped relative to the
 * clock. The last test joins the steps.
 */
#include "ops/side_file_tidy.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// A suspended copy of this test program: a process of a known id that runs and does nothing.
class SuspendedChild {
public:
    SuspendedChild() {
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        // CreateProcessW may write into its command line, so it gets the buffer of a non-const
        // string.
        std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        // Suspended from the start, the child never reaches its own main, so it runs no tests and
        // stays until End. If the start fails, id_ stays 0 and End has nothing to do.
        if (CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                           &startup, &info)) {
            process_.Reset(info.hProcess);
            common::UniqueKernelHandle thread(info.hThread);
            id_ = info.dwProcessId;
        }
    }
    ~SuspendedChild() { End(); }
    SuspendedChild(const SuspendedChild&) = delete;
    SuspendedChild& operator=(const SuspendedChild&) = delete;

    uint32_t Id() const { return id_; }
    // Ends the child and lets go of it, so that its id names no process.
    void End() {
        if (!process_) return;
        TerminateProcess(process_.Get(), 1);
        // TerminateProcess can return before the process is fully gone, hence the wait. An open
        // handle would still keep the id in use, so it is let go last.
        WaitForSingleObject(process_.Get(), 20000);
        process_.Reset();
    }

private:
    common::UniqueKernelHandle process_;
    uint32_t id_ = 0;
};

uint64_t Now() {
    FILETIME now{};
    // FILETIME counts 100 ns ticks in UTC, the unit file times use too, so the two compare
    // directly.
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Sets both times of a file to `value`.
bool StampFile(const std::wstring& path, uint64_t value) {
    const common::UniqueKernelHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return false;
    FILETIME time{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    // Creation and last write time are set; the null leaves the last access time alone.
    return SetFileTime(file.Get(), &time, nullptr, &time) != FALSE;
}

// 3600 s times 10,000,000 ticks of 100 ns.
constexpr uint64_t kHour = 36000000000ull;

TEST(SideFileTidyTest, SideNamesGiveTheirProcessAndTheNameBefore) {
    struct Row {
        const wchar_t* name;
        const wchar_t* marker;
        uint32_t pid;
        const wchar_t* stem;
    };
    // A pid of 0 with an empty stem means the name is refused. The number must be followed by a
    // dash and more, must not be 0 and must fit 32 bits: 99999999999 is above 4294967295.
    // Something must also stand before the marker, so .quorl-copy-1-2 fails.
    const Row rows[] = {
        {L"a.bin.quorl-copy-4242-12-3", L".quorl-copy-", 4242, L"a.bin"},
        {L"a.bin.quorl-copy-4242-12-3-2", L".quorl-copy-", 4242, L"a.bin"},
        {L"X.quorl-backup-77-5-1", L".quorl-backup-", 77, L"X"},
        {L"a.bin.quorl-copy-", L".quorl-copy-", 0, L""},
        {L"a.bin.quorl-copy-4242", L".quorl-copy-", 0, L""},
        {L"a.bin.quorl-copy-x-1", L".quorl-copy-", 0, L""},
        {L".quorl-copy-1-2", L".quorl-copy-", 0, L""},
        {L"a.bin.quorl-copy-0-1", L".quorl-copy-", 0, L""},
        {L"a.bin.quorl-copy-99999999999-1", L".quorl-copy-", 0, L""},
        {L"plain.txt", L".quorl-backup-", 0, L""},
    };
    for (const Row& row : rows) {
        std::wstring stem;
        EXPECT_EQ(SideNameProcess(row.name, row.marker, &stem), row.pid) << row.name;
        EXPECT_EQ(stem, row.stem) << row.name;
    }
}

TEST(SideFileTidyTest, AProcessIsGoneWhenNoneRunsOrItStartedAfterTheFile) {
    SuspendedChild live;
    ASSERT_NE(live.Id(), 0u);
    EXPECT_FALSE(SideFileOwnerGone(live.Id(), Now() + kHour)) << "the file was written after it started";
    // A day before the child started, its id can only have belonged to an earlier process, so the
    // writer is gone though the id is running.
    EXPECT_TRUE(SideFileOwnerGone(live.Id(), Now() - 24 * kHour)) << "it started after the file was written";
    // Time 0 lies before any process start, so by age alone the owner would count as gone; the own
    // id has to win over that.
    EXPECT_FALSE(SideFileOwnerGone(GetCurrentProcessId(), 0)) << "this process's own side files are never touched";
    EXPECT_FALSE(SideFileOwnerGone(0, 0));
    SuspendedChild ended;
    const uint32_t gone = ended.Id();
    ended.End();
    EXPECT_TRUE(SideFileOwnerGone(gone, Now()));
}

TEST(SideFileTidyTest, TheTidyStepRestoresBackupsAndDeletesCopiesOfGoneProcessesOnly) {
    test::TempDir folder;
    SuspendedChild ended;
    const std::wstring dead = std::to_wstring(ended.Id());
    ended.End();
    SuspendedChild live;
    const std::wstring running = std::to_wstring(live.Id());
    const std::wstring own = std::to_wstring(GetCurrentProcessId());

    const std::wstring deadCopy = folder.Child(L"a.bin.quorl-copy-" + dead + L"-12-3");
    const std::wstring deadBackup = folder.Child(L"b.txt.quorl-backup-" + dead + L"-5-1");
    // c.txt is written below, so this backup has no free name to go back to.
    const std::wstring shadowedBackup = folder.Child(L"c.txt.quorl-backup-" + dead + L"-5-2");
    const std::wstring folderBackup = folder.Child(L"Photos.quorl-backup-" + dead + L"-6-1");
    const std::wstring liveCopy = folder.Child(L"d.bin.quorl-copy-" + running + L"-1-1");
    const std::wstring ownCopy = folder.Child(L"e.bin.quorl-copy-" + own + L"-1-1");
    const std::wstring oldCopy = folder.Child(L"f.bin.quorl-copy-" + running + L"-2-1");
    const std::wstring plain = folder.Child(L"g.quorl-copy-notes.txt");
    for (const std::wstring& path : {deadCopy, deadBackup, shadowedBackup, liveCopy, ownCopy, oldCopy, plain}) {
        ASSERT_TRUE(test::WriteBytes(path, "side"));
    }
    ASSERT_TRUE(test::WriteBytes(folder.Child(L"c.txt"), "new"));
    ASSERT_TRUE(CreateDirectoryW(folderBackup.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(folderBackup + L"\\inside.jpg", "img"));
    // Written a day before the live process started: another process of a reused id wrote it.
    ASSERT_TRUE(StampFile(oldCopy, Now() - 24 * kHour));
    ASSERT_TRUE(StampFile(liveCopy, Now() + kHour));

    const TidyCounts counts = TidySideFiles(folder.Path());
    // Deleted are deadCopy and oldCopy; restored are deadBackup, as b.txt, and folderBackup, as
    // Photos. shadowedBackup counts in neither.
    EXPECT_EQ(counts.deleted, 2u);
    EXPECT_EQ(counts.restored, 2u);
    EXPECT_FALSE(test::FileExists(deadCopy));
    EXPECT_FALSE(test::FileExists(oldCopy));
    EXPECT_FALSE(test::FileExists(deadBackup));
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(folder.Child(L"b.txt"), bytes));
    EXPECT_EQ(bytes, "side") << "the backup is the original again";
    EXPECT_TRUE(test::FileExists(folder.Child(L"Photos\\inside.jpg"))) << "a folder backup goes back whole";
    EXPECT_TRUE(test::FileExists(shadowedBackup)) << "its original exists again";
    ASSERT_TRUE(test::ReadBytes(folder.Child(L"c.txt"), bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_TRUE(test::FileExists(liveCopy)) << "a running process's copy";
    EXPECT_TRUE(test::FileExists(ownCopy));
    EXPECT_TRUE(test::FileExists(plain)) << "no process id in the name";

    // A second pass meets the same four leftovers and must leave them again, so the step can be
    // repeated.
    const TidyCounts again = TidySideFiles(folder.Path());
    EXPECT_EQ(again.deleted + again.restored, 0u);
    EXPECT_EQ(TidySideFiles(folder.Child(L"missing")).deleted, 0u);
}

}  // namespace
}  // namespace quorl::ops
