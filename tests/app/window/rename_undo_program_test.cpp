// quorl.exe over a folder of one file, driven by the keyboard as a person would: F2, a new name and
// Enter rename the file on disk, and Ctrl+Z renames it back. What is checked is the folder itself.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/app/program_waits.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using test::Child;
using test::LogHolds;
using test::WaitForFolder;
using test::WaitForWindow;

HWND ShownEdit(HWND window) {
    for (HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr); edit != nullptr;
         edit = FindWindowExW(window, edit, L"Edit", nullptr)) {
        if (IsWindowVisible(edit)) return edit;
    }
    return nullptr;
}

std::wstring EditText(HWND edit) {
    wchar_t text[260] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(edit, WM_GETTEXT, 260, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

TEST(RenameUndoProgram, F2RenamesTheFileOnDiskAndCtrlZRenamesItBack) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "contents"));
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::ListedWindowInFront(child, window));

    test::PressKey(VK_HOME);
    test::PressKey(VK_F2);
    HWND edit = nullptr;
    ASSERT_TRUE(WaitForWindow(child, [&] { return (edit = ShownEdit(window)) != nullptr; })) << "F2 opened no edit";
    // F2 selects the name without its extension, which the typed letter replaces.
    test::PressKey('B');
    ASSERT_TRUE(WaitForWindow(child, [&] { return EditText(edit) == L"b.txt"; })) << "the edit holds the new name";
    test::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForFolder(child, dir.Path(), [&] { return test::FilesIn(dir.Path()) == std::vector<std::wstring>{L"b.txt"}; }))
        << "Enter did not rename a.txt to b.txt on disk";

    test::PressKey('Z', {VK_CONTROL});
    EXPECT_TRUE(WaitForFolder(child, dir.Path(), [&] { return test::FilesIn(dir.Path()) == std::vector<std::wstring>{L"a.txt"}; }))
        << "Ctrl+Z did not rename b.txt back to a.txt";
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"a.txt"), bytes));
    EXPECT_EQ(bytes, "contents");

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
