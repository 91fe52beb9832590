// quorl.exe ended in the middle of a large copy, as when the machine loses power or the program is
// killed: the copy is written under a side name, so the target's own name never appears with part
// of the data behind it, and the next start of the program asks whether the unfinished copy is
// retried: discarded, the side file it left goes; retried, the copy runs again to its end. The
// program runs as a person starts it (no test switch), so that it keeps its operation journal in its
// data folder; the test runs in a session of its own, whose data folder no other program uses
// meanwhile, and removes the files the runs added there.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "tests/app/program_child.h"
#include "tests/app/program_copy_steps.h"
#include "tests/app/program_waits.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using test::Child;
using test::FilesIn;
using test::SideFiles;
using test::SizeOf;
using test::WaitForFolder;
using test::WaitForWindow;

constexpr wchar_t kSourceName[] = L"zz-large.bin";
constexpr LONGLONG kTwoGiB = 2LL * 1024 * 1024 * 1024;
// Enough written that the copy is well under way when the program ends.
constexpr LONGLONG kWrittenBeforeEnd = 3LL * 1024 * 1024;

// The files of the program's data folder that the test's runs added are removed at the end, so the
// session's next program finds the folder as this one did.
class DataFolderFiles {
public:
    DataFolderFiles() : folder_(app::GetUserDataDirectory()), before_(FilesIn(folder_)) {}
    ~DataFolderFiles() {
        if (folder_.empty()) return;
        for (const std::wstring& name : FilesIn(folder_)) {
            if (std::find(before_.begin(), before_.end(), name) == before_.end()) {
                DeleteFileW((folder_ + L"\\" + name).c_str());
            }
        }
    }
    DataFolderFiles(const DataFolderFiles&) = delete;
    DataFolderFiles& operator=(const DataFolderFiles&) = delete;
    const std::wstring& Folder() const { return folder_; }
    bool HadJournal() const {
        return std::find(before_.begin(), before_.end(), L"operations.json") != before_.end();
    }

private:
    std::wstring folder_;
    std::vector<std::wstring> before_;
};

constexpr wchar_t kRecoveryTitle[] = L"Quorl file operation recovery";

// The child's recovery question, once it is shown; null when it does not come within 20 s.
HWND FindRecoveryPrompt(const Child& child) {
    HWND prompt = nullptr;
    WaitForWindow(child, [&] {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, L"QuorlConfirmWindow", kRecoveryTitle)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == child.Pid() && IsWindowVisible(found)) {
                prompt = found;
                return true;
            }
        }
        return false;
    });
    return prompt;
}

// Starts the program over the folder, copies the source into "out" by the keys and ends the program
// while the copy is under way; the side file is left in "out".
void CopyAndEndMidway(const test::TempDir& dir, const DataFolderFiles& data) {
    const std::wstring out = dir.Child(L"out");
    // The chunked copy, slowed, so that the program is ended while the copy is under way.
    const test::ScopedEnvironment fallback(L"QUORL_TEST_COPY_FALLBACK", L"1");
    const test::ScopedEnvironment delay(L"QUORL_TEST_COPY_CHUNK_DELAY_MS", L"100");
    Child child(L"\"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(test::CopyIntoOutByTheKeys(child, window));

    ASSERT_TRUE(WaitForFolder(child, out, [&] { return SideFiles(out).size() == 1; }))
        << "Ctrl+Alt+C started no copy into the target pane's folder";
    const std::wstring side = out + L"\\" + SideFiles(out).front();
    ASSERT_TRUE(WaitForFolder(
        child, out, [&] { return SizeOf(side).value_or(0) >= kWrittenBeforeEnd; },
        FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        << "the copy did not get under way";
    const std::wstring journal = data.Folder() + L"\\operations.json";
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::FileExists(journal); }))
        << "the running copy is not in the journal";

    ASSERT_FALSE(child.Ended(0)) << "the program ended on its own";
    child.Kill();
}

void CloseProgram(Child& child) {
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

TEST(CopyInterruptedProgram, AProgramEndedMidCopyLeavesNoTargetNameAndTheDiscardedCopyLeavesNoSideFile) {
    const DataFolderFiles data;
    ASSERT_FALSE(data.Folder().empty());
    ASSERT_FALSE(data.HadJournal()) << "an earlier run left its journal in this session's data folder";
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::MakeLargeFile(dir.Child(kSourceName), kTwoGiB));

    ASSERT_NO_FATAL_FAILURE(CopyAndEndMidway(dir, data));
    EXPECT_FALSE(test::FileExists(out + L"\\" + kSourceName)) << "the target's name appeared with part of its data";
    ASSERT_EQ(SideFiles(out).size(), 1u) << "the ended copy left its side file";

    Child next(L"\"" + dir.Path() + L"\"");
    ASSERT_TRUE(next.Started());
    // Closing the question discards the unfinished copy.
    const HWND prompt = FindRecoveryPrompt(next);
    ASSERT_NE(prompt, nullptr) << "the next start did not ask about the unfinished copy";
    EXPECT_EQ(SideFiles(out).size(), 1u) << "nothing is tidied before the user answered";
    ASSERT_TRUE(PostMessageW(prompt, WM_CLOSE, 0, 0));
    ASSERT_NE(next.FindMainWindow(), nullptr);
    EXPECT_TRUE(WaitForFolder(next, out, [&] { return SideFiles(out).empty(); }))
        << "the discarded copy's side file stayed";
    EXPECT_TRUE(FilesIn(out).empty());
    EXPECT_TRUE(WaitForWindow(next, [&] { return !test::FileExists(data.Folder() + L"\\operations.json"); }))
        << "the discarded journal stayed";
    ASSERT_NO_FATAL_FAILURE(CloseProgram(next));
}

TEST(CopyInterruptedProgram, RetryAtTheNextStartRunsTheInterruptedCopyToItsEnd) {
    const DataFolderFiles data;
    ASSERT_FALSE(data.Folder().empty());
    ASSERT_FALSE(data.HadJournal()) << "an earlier run left its journal in this session's data folder";
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    // Large enough to be ended midway at the slowed pace, small enough to copy again at once.
    constexpr LONGLONG kSize = 64LL * 1024 * 1024;
    ASSERT_TRUE(test::MakeLargeFile(dir.Child(kSourceName), kSize));

    ASSERT_NO_FATAL_FAILURE(CopyAndEndMidway(dir, data));
    ASSERT_FALSE(test::FileExists(out + L"\\" + kSourceName));

    Child next(L"\"" + dir.Path() + L"\"");
    ASSERT_TRUE(next.Started());
    const HWND prompt = FindRecoveryPrompt(next);
    ASSERT_NE(prompt, nullptr) << "the next start did not ask about the unfinished copy";
    // Discard has the focus; Tab moves it to Retry, Enter presses it.
    ASSERT_TRUE(PostMessageW(prompt, WM_KEYDOWN, VK_TAB, 1));
    ASSERT_TRUE(PostMessageW(prompt, WM_KEYDOWN, VK_RETURN, 1));
    ASSERT_NE(next.FindMainWindow(), nullptr);
    const std::wstring target = out + L"\\" + kSourceName;
    EXPECT_TRUE(WaitForFolder(next, out, [&] { return SizeOf(target).value_or(0) == kSize && SideFiles(out).empty(); }))
        << "the retried copy did not complete";
    EXPECT_EQ(FilesIn(out), std::vector<std::wstring>{kSourceName});
    ASSERT_NO_FATAL_FAILURE(CloseProgram(next));
}

}  // namespace
}  // namespace quorl
