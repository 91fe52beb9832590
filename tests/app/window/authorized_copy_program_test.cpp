// quorl.exe with its administrator road forced (QUORL_TEST_FORCE_AUTHORIZED, honoured by a test
// instance only): a copy given by the keys goes to the real quorl_elevated beside the program, the
// helper's name conflict comes back as the conflict window over the main window, and Keep both, pressed
// there as a person would, ends with both files in the target folder; while the helper copies, the
// progress window shows. What is checked is the folder,
// the helper's process and the program's runtime log.

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/app/program_child.h"
#include "tests/app/program_copy_steps.h"
#include "tests/app/program_waits.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using test::Child;
using test::LogCount;
using test::ShownWindowOf;
using test::WaitForFolder;
using test::WaitForWindow;

// The process ids of the running quorl_elevated.exe whose parent is `parent`.
std::vector<DWORD> HelpersOf(DWORD parent) {
    std::vector<DWORD> helpers;
    const common::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.Get() == INVALID_HANDLE_VALUE) return helpers;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"quorl_elevated.exe") == 0 && entry.th32ParentProcessID == parent) {
            helpers.push_back(entry.th32ProcessID);
        }
    }
    return helpers;
}

TEST(AuthorizedCopyProgram, ACopyGoesThroughTheHelperAndItsConflictIsAnsweredInTheConflictWindow) {
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(out + L"\\a.txt", "old"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "new"));

    const test::ScopedEnvironment forced(L"QUORL_TEST_FORCE_AUTHORIZED", L"1");
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(test::CopyIntoOutByTheKeys(child, window));

    HWND conflict = nullptr;
    ASSERT_TRUE(WaitForWindow(child, [&] { return (conflict = ShownWindowOf(child, L"QuorlFileConflictWindow")) != nullptr; }))
        << "no conflict window came up for the helper's question";
    EXPECT_FALSE(HelpersOf(child.Pid()).empty()) << "the copy did not go to quorl_elevated";
    SetForegroundWindow(conflict);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == conflict; }));
    test::PressKey('K', {VK_MENU});

    ASSERT_TRUE(WaitForFolder(child, out, [&] { return test::FileExists(out + L"\\a - Copy.txt"); }))
        << "Keep both did not write the copy beside the file that was there";
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(out + L"\\a - Copy.txt", bytes));
    EXPECT_EQ(bytes, "new");
    ASSERT_TRUE(test::ReadBytes(out + L"\\a.txt", bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_TRUE(WaitForWindow(child, [&] { return LogCount(child, "\"event\":\"file_transfer_authorized_result\"") >= 1; }))
        << "the program did not record the helper's result";

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

TEST(AuthorizedCopyProgram, AHelperKilledMidCopyEndsTheCopyAsABrokenSessionAndLeavesNoTargetName) {
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::MakeLargeFile(dir.Child(L"zz-large.bin"), 2LL * 1024 * 1024 * 1024));

    // The helper inherits the slowed chunked copy, so that it is killed while it copies.
    const test::ScopedEnvironment forced(L"QUORL_TEST_FORCE_AUTHORIZED", L"1");
    const test::ScopedEnvironment fallback(L"QUORL_TEST_COPY_FALLBACK", L"1");
    const test::ScopedEnvironment delay(L"QUORL_TEST_COPY_CHUNK_DELAY_MS", L"100");
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(test::CopyIntoOutByTheKeys(child, window));

    std::vector<DWORD> helpers;
    ASSERT_TRUE(WaitForWindow(child, [&] { return !(helpers = HelpersOf(child.Pid())).empty(); }))
        << "the copy did not go to quorl_elevated";
    ASSERT_TRUE(WaitForFolder(child, out, [&] { return test::FilesIn(out).size() == 1; }))
        << "the helper wrote nothing into the target folder";
    const common::UniqueKernelHandle helper(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, helpers.front()));
    ASSERT_TRUE(helper);
    ASSERT_TRUE(TerminateProcess(helper.Get(), 9));
    WaitForSingleObject(helper.Get(), 10000);

    // ERROR_BROKEN_PIPE: the session ended before the helper's final result.
    EXPECT_TRUE(WaitForWindow(child, [&] {
        return LogCount(child, "\"event\":\"file_transfer_authorized_result\"") >= 1 &&
               LogCount(child, "\"hresult\":2147942509") >= 1;
    })) << "the copy did not end as a broken session";
    EXPECT_FALSE(test::FileExists(out + L"\\zz-large.bin")) << "the target's name appeared with part of its data";
    // A failed copy opens the progress window on its failure. (Whether it opened earlier, for the
    // moment of the helper's start, depends on when the window read the status: the test's launch
    // stands in for the administrator prompt and ends at once.)
    EXPECT_TRUE(WaitForWindow(child, [&] { return ShownWindowOf(child, L"QuorlFileOperationWindow") != nullptr; }))
        << "no progress window showed the failed copy";

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
