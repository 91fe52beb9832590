// quorl.exe over a folder of the test's, driven by the keys a person presses: two files copied with
// Ctrl+C and pasted with Ctrl+V into the folder "out" are there, and Ctrl+Z takes the copies away
// again; cut with Ctrl+X and pasted, they move, and the clipboard can paste that cut nowhere else.
// A copy pasted onto a name that is there asks in the conflict window, whose Alt+K keeps both.
// What is checked is the folders and the clipboard.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/app/program_waits.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

using test::Child;
using test::WaitForFolder;
using test::WaitForWindow;
using Names = std::vector<std::wstring>;

Names SortedFiles(const std::wstring& folder) {
    Names names = test::FilesIn(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PasteProgram, CopiedFilesArePastedAndUndoneAndCutFilesMove) {
    // Ctrl+Z sends the copies to the Recycle Bin, which under Wine needs the desktop trash.
    test::EnsureWineDesktopTrash();
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "a"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b.txt"), "b"));
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer));
    const auto listings = [&](size_t count) {
        return WaitForWindow(child, [&] { return test::LogCount(child, test::kListingApplied) >= count; });
    };
    ASSERT_TRUE(listings(1)) << "the folder was never listed";
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == window; }));
    const auto files_in = [&](const std::wstring& folder, const Names& names) {
        return WaitForFolder(child, folder, [&] { return SortedFiles(folder) == names; });
    };
    // "out" is listed first, the two files after it: End and Shift+Up select both, Home and Enter
    // open "out", Backspace comes back.
    const auto select_both_and_open_out = [&](WORD key) {
        test::PressKey(VK_END);
        test::PressKey(VK_UP, {VK_SHIFT});
        test::PressKey(key, {VK_CONTROL});
        const size_t listed = test::LogCount(child, test::kListingApplied);
        test::PressKey(VK_HOME);
        test::PressKey(VK_RETURN);
        return listings(listed + 1);
    };

    ASSERT_TRUE(select_both_and_open_out('C')) << "Enter on \"out\" did not open it";
    test::PressKey('V', {VK_CONTROL});
    ASSERT_TRUE(files_in(out, {L"a.txt", L"b.txt"})) << "Ctrl+V pasted no copies";
    EXPECT_EQ(SortedFiles(dir.Path()), (Names{L"a.txt", L"b.txt"})) << "a copy leaves the files";

    test::PressKey('Z', {VK_CONTROL});
    ASSERT_TRUE(files_in(out, {})) << "Ctrl+Z did not take the copies away";

    const size_t back = test::LogCount(child, test::kListingApplied);
    test::PressKey(VK_BACK);
    ASSERT_TRUE(listings(back + 1)) << "Backspace did not go back";
    ASSERT_TRUE(select_both_and_open_out('X')) << "Enter on \"out\" did not open it";
    test::PressKey('V', {VK_CONTROL});
    ASSERT_TRUE(files_in(out, {L"a.txt", L"b.txt"})) << "Ctrl+V after Ctrl+X moved nothing";
    EXPECT_TRUE(files_in(dir.Path(), {})) << "the cut files stayed";
    EXPECT_TRUE(WaitForWindow(child, [&] { return !IsClipboardFormatAvailable(CF_HDROP); }))
        << "the clipboard still offers the cut that was pasted";

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

TEST(PasteProgram, APasteOntoANameThatIsThereAsksAndKeepBothKeepsBoth) {
    test::TempDir dir;
    const std::wstring out = dir.Child(L"out");
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(out + L"\\a.txt", "old"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "new"));
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::LogCount(child, test::kListingApplied) >= 1; }))
        << "the folder was never listed";
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == window; }));
    // "out" first, a.txt after it: End selects the file, Home and Enter open "out".
    test::PressKey(VK_END);
    test::PressKey('C', {VK_CONTROL});
    const size_t listed = test::LogCount(child, test::kListingApplied);
    test::PressKey(VK_HOME);
    test::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::LogCount(child, test::kListingApplied) > listed; }))
        << "Enter on \"out\" did not open it";
    test::PressKey('V', {VK_CONTROL});

    HWND conflict = nullptr;
    ASSERT_TRUE(WaitForWindow(child, [&] {
        return (conflict = test::ShownWindowOf(child, L"QuorlFileConflictWindow")) != nullptr;
    })) << "no conflict window came up for the name that is there";
    SetForegroundWindow(conflict);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == conflict; }));
    test::PressKey('K', {VK_MENU});
    ASSERT_TRUE(WaitForFolder(child, out, [&] { return SortedFiles(out) == Names{L"a - Copy.txt", L"a.txt"}; }))
        << "Keep both did not write the copy beside the file that was there";
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(out + L"\\a - Copy.txt", bytes));
    EXPECT_EQ(bytes, "new");
    ASSERT_TRUE(test::ReadBytes(out + L"\\a.txt", bytes));
    EXPECT_EQ(bytes, "old");

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
