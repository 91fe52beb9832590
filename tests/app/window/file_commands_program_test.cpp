// quorl.exe over a folder of the test's, driven by the keys a person presses: Del sends a file to
// the Recycle Bin, Shift+Del asks "Delete permanently" and deletes for good once answered,
// Ctrl+Shift+N makes "New folder" and selects it (F2 then renames it), and Ctrl+C puts the selected
// file on the clipboard as a file list; F2 onto a name that is taken renames nothing and says
// "Cannot rename" once. What is checked is the folder, the clipboard and the runtime log.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/app/program_waits.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/support/synthesised_input.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "app/window/app_messages.h"
#include "common/unique_handle.h"
#include "ops/op_request.h"

namespace quorl {
namespace {

using test::Child;
using test::FilesIn;
using test::WaitForFolder;
using test::WaitForWindow;

struct FoundConfirm {
    DWORD pid = 0;
    HWND window = nullptr;
};

// The shown question window of the child, once it is open.
HWND ChildConfirmWindow(const Child& child) {
    FoundConfirm found{child.Pid(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* found = reinterpret_cast<FoundConfirm*>(context);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            if (pid != found->pid || std::wstring(name) != L"QuorlConfirmWindow" || !IsWindowVisible(window)) return TRUE;
            found->window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

// The text of the main window's shown edit (the inline rename); empty while none is shown.
std::wstring ShownEditText(HWND window) {
    for (HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr); edit != nullptr;
         edit = FindWindowExW(window, edit, L"Edit", nullptr)) {
        if (IsWindowVisible(edit)) return WindowText(edit);
    }
    return std::wstring();
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The CF_HDROP paths and the "Preferred DropEffect" on the clipboard now.
std::pair<std::vector<std::wstring>, DWORD> ClipboardFileList() {
    std::pair<std::vector<std::wstring>, DWORD> list{{}, 0};
    if (!OpenClipboard(nullptr)) return list;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        const UINT count = DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring path(DragQueryFileW(static_cast<HDROP>(drop), i, nullptr, 0) + 1, L'\0');
            path.resize(DragQueryFileW(static_cast<HDROP>(drop), i, path.data(), static_cast<UINT>(path.size())));
            list.first.push_back(path);
        }
    }
    if (HANDLE effect = GetClipboardData(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT))) {
        if (const auto* value = static_cast<const DWORD*>(GlobalLock(effect))) {
            list.second = *value;
            GlobalUnlock(effect);
        }
    }
    CloseClipboard();
    return list;
}

using Names = std::vector<std::wstring>;

// Whether Wine's desktop trash, which stands for the Recycle Bin there, records the item among its
// deleted ones. The record names the item by its Unix path, whose last two parts are the test
// folder's own unique name and the item's.
bool WineTrashHolds(const std::wstring& folder, const std::wstring& name) {
    const std::wstring data = test::WineFolderOfVariable(L"XDG_DATA_HOME");
    const size_t slash = folder.find_last_of(L'\\');
    if (data.empty() || slash == std::wstring::npos) return false;
    std::string expected;
    for (const wchar_t c : L"/" + folder.substr(slash + 1) + L"/" + name + L"\n") expected.push_back(static_cast<char>(c));
    const std::wstring info = data + L"\\Trash\\info";
    WIN32_FIND_DATAW found{};
    common::UniqueFind find(FindFirstFileW((info + L"\\*.trashinfo").c_str(), &found));
    if (!find) return false;
    do {
        std::string text;
        if (test::ReadBytes(info + L"\\" + found.cFileName, text) && text.find(expected) != std::string::npos) return true;
    } while (FindNextFileW(find.Get(), &found));
    return false;
}

TEST(FileCommandsProgram, DeleteNewFolderAndCopyByTheKeysActOnTheFolder) {
    // Under Wine the Recycle Bin is the desktop trash, which takes items only once its folders exist.
    test::EnsureWineDesktopTrash();
    test::TempDir dir;
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt", L"d.txt"}) {
        ASSERT_TRUE(test::WriteBytes(dir.Child(name), "contents"));
    }
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::ListedWindowInFront(child, window));
    const auto sorted_files = [&] {
        Names names = FilesIn(dir.Path());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto files_are = [&](const Names& names) {
        return WaitForFolder(child, dir.Path(), [&] { return sorted_files() == names; });
    };

    test::PressKey(VK_HOME);
    test::PressKey(VK_DELETE);
    ASSERT_TRUE(files_are({L"b.txt", L"c.txt", L"d.txt"})) << "Del did not take a.txt away";
    if (test::IsRunningUnderWine()) {
        // The item leaves the folder and its record joins the trash as two steps, which the test
        // may see between.
        EXPECT_TRUE(WaitForWindow(child, [&] { return WineTrashHolds(dir.Path(), L"a.txt"); }))
            << "a.txt is not in the Recycle Bin";
    }

    const size_t listed = test::LogCount(child, test::kListingApplied);
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::LogCount(child, test::kListingApplied) > listed; }))
        << "the folder was not listed again after the delete";
    test::PressKey(VK_HOME);
    test::PressKey(VK_DELETE, {VK_SHIFT});
    HWND question = nullptr;
    ASSERT_TRUE(WaitForWindow(child, [&] { return (question = ChildConfirmWindow(child)) != nullptr; }))
        << "Shift+Del asked nothing";
    EXPECT_EQ(WindowText(question), L"Delete permanently");
    EXPECT_EQ(sorted_files(), (Names{L"b.txt", L"c.txt", L"d.txt"})) << "nothing goes before the answer";
    // The question's first button, the one Enter gives, deletes.
    PostMessageW(question, WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(files_are({L"c.txt", L"d.txt"})) << "the confirmed Shift+Del did not delete b.txt";
    if (test::IsRunningUnderWine()) {
        EXPECT_FALSE(WineTrashHolds(dir.Path(), L"b.txt")) << "b.txt went to the Recycle Bin";
    }

    const uint64_t selected = test::RowsSelectedForOperations(child);
    test::PressKey('N', {VK_CONTROL, VK_SHIFT});
    ASSERT_TRUE(WaitForFolder(
        child, dir.Path(), [&] { return IsFolder(dir.Child(L"New folder")); }, FILE_NOTIFY_CHANGE_DIR_NAME))
        << "Ctrl+Shift+N made no \"New folder\"";
    // The new folder becomes the selected row once a listing after its creation shows it, which the
    // runtime log tells; a listing before that (the folder's watch) still shows the old selection.
    ASSERT_TRUE(WaitForWindow(child, [&] { return test::RowsSelectedForOperations(child) > selected; }))
        << "no listing selected the new folder";
    EXPECT_EQ(test::RowsSelectedForOperations(child), selected + 1) << "more than the new folder was selected";
    test::PressKey(VK_F2);
    std::wstring edited;
    ASSERT_TRUE(WaitForWindow(child, [&] { return !(edited = ShownEditText(window)).empty(); })) << "F2 opened no edit";
    ASSERT_EQ(edited, L"New folder") << "F2 after Ctrl+Shift+N did not edit the new folder's name";
    test::PressKey('X');
    test::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForFolder(
        child, dir.Path(), [&] { return IsFolder(dir.Child(L"X")) && !IsFolder(dir.Child(L"New folder")); },
        FILE_NOTIFY_CHANGE_DIR_NAME))
        << "the selected new folder was not the one renamed";

    test::PressKey(VK_END);
    test::PressKey('C', {VK_CONTROL});
    std::pair<Names, DWORD> list;
    ASSERT_TRUE(WaitForWindow(child, [&] {
        list = ClipboardFileList();
        return !list.first.empty();
    })) << "Ctrl+C put no file list on the clipboard";
    EXPECT_EQ(list.first, Names{dir.Child(L"d.txt")});
    EXPECT_EQ(list.second, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(sorted_files(), (Names{L"c.txt", L"d.txt"})) << "a copy leaves the files";

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
}

// The string-table ids of the failed rename's toast: "Cannot rename", "An item with this name
// already exists in this folder. Choose a different name."
constexpr uint64_t kCannotRename = 1712;
constexpr uint64_t kNameTaken = 1753;

TEST(FileCommandsProgram, RenamingOntoATakenNameSaysCannotRenameOnceAndChangesNothing) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "first"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b.txt"), "second"));
    Child child(L"--test-instance \"" + dir.Path() + L"\"");
    ASSERT_TRUE(child.Started());
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::ListedWindowInFront(child, window));
    const auto failures = [&] { return test::LoggedEvents(child, "file_operation_failure_shown"); };

    test::PressKey(VK_HOME);
    test::PressKey(VK_F2);
    std::wstring edited;
    ASSERT_TRUE(WaitForWindow(child, [&] { return !(edited = ShownEditText(window)).empty(); })) << "F2 opened no edit";
    ASSERT_EQ(edited, L"a.txt");
    // F2 selects the name without its extension, which the typed letter replaces.
    test::PressKey('B');
    ASSERT_TRUE(WaitForWindow(child, [&] { return ShownEditText(window) == L"b.txt"; })) << "the edit holds the new name";
    test::PressKey(VK_RETURN);

    ASSERT_TRUE(WaitForWindow(child, [&] { return !failures().empty(); })) << "the failed rename showed nothing";
    const std::vector<test::EventLine> shown = failures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Field("title_string"), kCannotRename);
    EXPECT_EQ(shown[0].Field("message_string"), kNameTaken);
    EXPECT_EQ(shown[0].Field("type"), uint64_t{ops::OpType::Rename});
    // Every further look at the operations' state presents the same outcome again; it must not say
    // it twice. The window's timer does this on its own, a notice of the operations on demand.
    for (int i = 0; i < 3; ++i) {
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window, AppMessage::OperationEvents, 0, 0, SMTO_NORMAL, 30000, &answer));
    }
    Names files = FilesIn(dir.Path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Names{L"a.txt", L"b.txt"})) << "the failed rename changed the folder";
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"a.txt"), bytes));
    EXPECT_EQ(bytes, "first");
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"b.txt"), bytes));
    EXPECT_EQ(bytes, "second");

    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
    // Read once the program has ended: no tick of its timer is still to come.
    EXPECT_EQ(failures().size(), 1u) << "\"Cannot rename\" was said more than once";
}

}  // namespace
}  // namespace quorl
