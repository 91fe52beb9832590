// quorl.exe ended in the middle of a large copy, as when the machine loses power or the program is
// killed: the copy is written under a side name, so the target's own name never appears with part
// of the data behind it, and the next start of the program removes the side file it left. The
// program runs as a person starts it (no test switch), so that it keeps its operation journal in its
// data folder; the test runs in a session of its own, whose data folder no other program uses
// meanwhile, and removes the files the runs added there.

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "tests/app/program_child.h"
#include "tests/app/program_waits.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using test::Child;
using test::FilesIn;
using test::LogCount;
using test::WaitForFolder;
using test::WaitForWindow;

constexpr wchar_t kSourceName[] = L"zz-large.bin";
constexpr wchar_t kSideMark[] = L".quorl-copy-";
constexpr LONGLONG kTwoGiB = 2LL * 1024 * 1024 * 1024;
// Enough written that the copy is well under way when the program ends.
constexpr LONGLONG kWrittenBeforeEnd = 3LL * 1024 * 1024;

// A file of `size` bytes that takes no room where the file system keeps holes.
bool MakeLargeFile(const std::wstring& path, LONGLONG size) {
    const common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD returned = 0;
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = size;
    return SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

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

// Brings the child's window to the front and waits until it is there.
bool BringToFront(const Child& child, HWND window) {
    SetForegroundWindow(window);
    return WaitForWindow(child, [&] { return GetForegroundWindow() == window; });
}

// Waits until the child has shown `count` listings in all.
bool WaitForListings(const Child& child, size_t count) {
    return WaitForWindow(child, [&] { return LogCount(child, test::kListingApplied) >= count; });
}

TEST(CopyInterruptedProgram, AProgramEndedMidCopyLeavesNoTargetNameAndTheNextStartRemovesTheSideFile) {
    const DataFolderFiles data;
    ASSERT_FALSE(data.Folder().empty());
    ASSERT_FALSE(data.HadJournal()) << "an earlier run left its journal in this session's data folder";
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(MakeLargeFile(dir.Child(kSourceName), kTwoGiB));

    {
        // The chunked copy, slowed, so that the program is ended while the copy is under way.
        const test::ScopedEnvironment fallback(L"QUORL_TEST_COPY_FALLBACK", L"1");
        const test::ScopedEnvironment delay(L"QUORL_TEST_COPY_CHUNK_DELAY_MS", L"100");
        Child child(L"\"" + dir.Path() + L"\"");
        ASSERT_TRUE(child.Started());
        const HWND window = child.FindMainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitForListings(child, 1)) << "the folder was never listed";
        ASSERT_TRUE(BringToFront(child, window));

        // Two panes side by side, both over the folder; the second goes into "out" (the folder is
        // listed first) and becomes the target pane.
        test::PressKey('2', {VK_CONTROL, VK_MENU});
        ASSERT_TRUE(WaitForListings(child, 2)) << "Ctrl+Alt+2 showed no second pane";
        test::PressKey(VK_F6);
        test::PressKey(VK_HOME);
        test::PressKey(VK_RETURN);
        ASSERT_TRUE(WaitForListings(child, 3)) << "Enter on \"out\" did not open it";
        test::PressKey('D', {VK_CONTROL, VK_MENU});
        // Back in the first pane, the large file (listed last) is copied into the target pane's folder.
        test::PressKey(VK_F6);
        test::PressKey(VK_END);
        test::PressKey('C', {VK_CONTROL, VK_MENU});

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
