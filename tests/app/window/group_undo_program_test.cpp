// quorl.exe over a folder of three files, driven by the keys a person presses: Ctrl+A selects the
// three, Shift+F10 opens the item menu and its entry "New folder with selection", reached with the
// arrow keys, moves them into a new folder; one Ctrl+Z then puts all three back and takes the folder
// away, since the folder's creation and the move share one undo group. What is checked is the
// folder on disk.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/app/program_child.h"
#include "tests/app/program_waits.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Child;
using test::WaitForFolder;
using test::WaitForWindow;

using Names = std::vector<std::wstring>;

constexpr wchar_t kMenuClass[] = L"QuorlFluentMenu";
constexpr wchar_t kNewFolder[] = L"New folder";

// The files and the folders directly in a folder, each sorted by name.
struct FolderContents {
    Names files;
    Names folders;
    bool operator==(const FolderContents&) const = default;
};

FolderContents ContentsOf(const std::wstring& folder) {
    FolderContents contents;
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return contents;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? contents.folders : contents.files).push_back(name);
    } while (FindNextFileW(find.Get(), &data));
    std::sort(contents.files.begin(), contents.files.end());
    std::sort(contents.folders.begin(), contents.folders.end());
    return contents;
}

std::string Describe(const FolderContents& contents) {
    std::string text = "files {";
    for (const std::wstring& name : contents.files) text += " " + test::Narrow(name);
    text += " } folders {";
    for (const std::wstring& name : contents.folders) text += " " + test::Narrow(name);
    return text + " }";
}

TEST(GroupUndoProgram, NewFolderWithSelectionMovesTheFilesInAndOneCtrlZPutsThemBack) {
    // Undoing the new folder sends it to the Recycle Bin, which under Wine is the desktop trash.
    test::EnsureWineDesktopTrash();
    test::TempDir dir;
    const Names files = {L"a.txt", L"b.txt", L"c.txt"};
    for (const std::wstring& name : files) ASSERT_TRUE(test::WriteBytes(dir.Child(name), test::Narrow(name)));
    const std::wstring grouped = dir.Child(kNewFolder);
    const FolderContents before{files, {}};
    const FolderContents after_grouping{{}, {kNewFolder}};
    const FolderContents inside{files, {}};
    const DWORD names = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::ListedWindowInFront(child, window));

    test::PressKey('A', {VK_CONTROL});
    test::PressKey(VK_F10, {VK_SHIFT});
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::ShownWindowOf(child, kMenuClass) != nullptr; }))
        << "Shift+F10 opened no item menu";
    // The menu opened by the keys has its first entry, Open, highlighted; below it Batch rename,
    // which cannot run yet and is passed over, then New folder with selection.
    test::PressKey(VK_DOWN);
    test::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForFolder(child, dir.Path(), [&] {
        return ContentsOf(dir.Path()) == after_grouping && ContentsOf(grouped) == inside;
    }, names)) << "New folder with selection left the folder as " << Describe(ContentsOf(dir.Path()))
               << " and the new folder as " << Describe(ContentsOf(grouped));
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::ShownWindowOf(child, kMenuClass) == nullptr; }))
        << "the item menu stayed open";

    SetForegroundWindow(window);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == window; }));
    test::PressKey('Z', {VK_CONTROL});
    EXPECT_TRUE(WaitForFolder(child, dir.Path(), [&] { return ContentsOf(dir.Path()) == before; }, names))
        << "one Ctrl+Z left the folder as " << Describe(ContentsOf(dir.Path()));
    for (const std::wstring& name : files) {
        std::string bytes;
        EXPECT_TRUE(test::ReadBytes(dir.Child(name), bytes)) << test::Narrow(name);
        EXPECT_EQ(bytes, test::Narrow(name)) << test::Narrow(name);
    }

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
