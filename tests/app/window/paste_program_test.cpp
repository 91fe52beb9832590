// quorl.exe over a folder of the test's, driven by the keys a person presses: two files copied with
// Ctrl+C and pasted with Ctrl+V into the folder "out" are there and are the selected rows, and
// Ctrl+Z takes the copies away again; cut with Ctrl+X and pasted, they move, and the clipboard can
// paste that cut nowhere else. A copy pasted onto a name that is there asks in the conflict window,
// whose Alt+K keeps both and selects the copy. What is checked is the folders, the clipboard and the
// runtime log's account of the rows that the pastes selected; Ctrl+Shift+C, which copies the paths
// of the selected rows, names them.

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

// The text on the clipboard now; empty when it holds none.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Waits until the child's panes have selected `rows` more rows for the items of file operations
// than `before`; false when they selected fewer, or other rows too, by the end of the wait.
bool OperationRowsSelected(const Child& child, uint64_t before, uint64_t rows) {
    const bool reached =
        WaitForWindow(child, [&] { return test::RowsSelectedForOperations(child) >= before + rows; });
    return reached && test::RowsSelectedForOperations(child) == before + rows;
}

// The paths of the selected rows, as Ctrl+Shift+C puts them on the clipboard: one line each.
std::wstring SelectedPathsByCtrlShiftC(const Child& child) {
    const DWORD before = GetClipboardSequenceNumber();
    test::PressKey('C', {VK_CONTROL, VK_SHIFT});
    std::wstring text;
    WaitForWindow(child, [&] {
        return GetClipboardSequenceNumber() != before && IsClipboardFormatAvailable(CF_UNICODETEXT) &&
               !(text = ClipboardText()).empty();
    });
    return text;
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
    const uint64_t selected = test::RowsSelectedForOperations(child);
    test::PressKey('V', {VK_CONTROL});
    ASSERT_TRUE(files_in(out, {L"a.txt", L"b.txt"})) << "Ctrl+V pasted no copies";
    EXPECT_EQ(SortedFiles(dir.Path()), (Names{L"a.txt", L"b.txt"})) << "a copy leaves the files";
    ASSERT_TRUE(OperationRowsSelected(child, selected, 2))
        << "the listing after the paste did not select the two copies: "
        << test::RowsSelectedForOperations(child) - selected << " rows were";
    EXPECT_EQ(SelectedPathsByCtrlShiftC(child), out + L"\\a.txt\r\n" + out + L"\\b.txt")
        << "the selected rows are not the two copies";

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
    const uint64_t selected = test::RowsSelectedForOperations(child);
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
    // The conflict window had the focus; the main window takes the keys again.
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == window; }));
    ASSERT_TRUE(OperationRowsSelected(child, selected, 1))
        << "the listing after the paste did not select the one copy: "
        << test::RowsSelectedForOperations(child) - selected << " rows were";
    EXPECT_EQ(SelectedPathsByCtrlShiftC(child), out + L"\\a - Copy.txt")
        << "the selected row is not the copy that kept both names";

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
