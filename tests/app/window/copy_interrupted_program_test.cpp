// quorl.exe ended in the middle of a large copy, as when the machine loses power or the program is
// killed: the copy is written under a side name, so the target's own name never appears with part
// of the data behind it, and the next start of the program removes the side file it left. The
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
using test::WaitForFolder;
using test::WaitForWindow;

constexpr wchar_t kSourceName[] = L"zz-large.bin";
constexpr wchar_t kSideMark[] = L".quorl-copy-";
constexpr LONGLONG kTwoGiB = 2LL * 1024 * 1024 * 1024;
// Enough written that the copy is well under way when the program ends.
constexpr LONGLONG kWrittenBeforeEnd = 3LL * 1024 * 1024;

// The names in the folder that carry the copy's side mark.
std::vector<std::wstring> SideFiles(const std::wstring& folder) {
    std::vector<std::wstring> found;
    for (const std::wstring& name : FilesIn(folder)) {
        if (name.find(kSideMark) != std::wstring::npos) found.push_back(name);
    }
    return found;
}

std::optional<LONGLONG> SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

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

TEST(CopyInterruptedProgram, AProgramEndedMidCopyLeavesNoTargetNameAndTheNextStartRemovesTheSideFile) {
    const DataFolderFiles data;
    ASSERT_FALSE(data.Folder().empty());
    ASSERT_FALSE(data.HadJournal()) << "an earlier run left its journal in this session's data folder";
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::MakeLargeFile(dir.Child(kSourceName), kTwoGiB));

    {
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
    EXPECT_FALSE(test::FileExists(out + L"\\" + kSourceName)) << "the target's name appeared with part of its data";
    ASSERT_EQ(SideFiles(out).size(), 1u) << "the ended copy left its side file";

    Child next(L"\"" + dir.Path() + L"\"");
    ASSERT_TRUE(next.Started());
    ASSERT_NE(next.FindMainWindow(), nullptr);
    EXPECT_TRUE(WaitForFolder(next, out, [&] { return SideFiles(out).empty(); }))
        << "the next start did not remove the side file";
    EXPECT_TRUE(FilesIn(out).empty());
    const HWND window = next.FindMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(next.Wait(), 0);
}

}  // namespace
}  // namespace quorl
