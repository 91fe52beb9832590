/*
 * Puts file lists and text on the real clipboard and compares the raw bytes that come back with
 * the layout the Windows shell expects. ClipboardBytes reads a format, while WideBytes and
 * DwordBytes build the expected bytes. The last test holds the clipboard open on one thread to see
 * an opener on another thread fail. Since the clipboard is shared by the whole session, another
 * program writing to it during a run can disturb the results.
 */
#include "ops/clipboard_files.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorl {
namespace {

// The bytes the clipboard holds in `format`; false when it holds none.
bool ClipboardBytes(UINT format, std::string& bytes) {
    bytes.clear();
    if (!OpenClipboardWithRetry(nullptr)) return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(format)) {
        if (const void* locked = GlobalLock(data)) {
            // Copied by block size, since a file list has NULs between its paths and a string copy
            // would stop early. The handle stays the clipboard's, so it is unlocked but not freed.
            bytes.assign(static_cast<const char*>(locked), GlobalSize(data));
            GlobalUnlock(data);
            found = true;
        }
    }
    CloseClipboard();
    return found;
}

// Includes the terminating NUL: a text of 6 characters gives 14 bytes.
std::string WideBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

std::string DwordBytes(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); }

TEST(ClipboardFiles, FileListsInTheFormatsOfTheShell) {
    const UINT preferred = RegisterClipboardFormatW(L"Preferred DropEffect");
    const std::vector<std::wstring> paths = {L"C:\\Data\\one.txt", L"\\\\srv\\share\\two"};
    for (const bool cut : {true, false}) {
        ASSERT_TRUE(PutFilesOnClipboard(paths, cut));
        std::string bytes;
        ASSERT_TRUE(ClipboardBytes(CF_HDROP, bytes));
        // A 20-byte DROPFILES header: the offset of the list (20) is at byte 0 and the
        // wide-character flag at byte 16. Both paths have 15 characters, so the whole is 20 + 2 *
        // (1 + 16 + 16) = 86 bytes, the 1 being the empty string that ends the list.
        std::string expected(20, '\0');
        expected[0] = 20;
        expected[16] = 1;
        expected += WideBytes(paths[0]) + WideBytes(paths[1]) + std::string(2, '\0');
        EXPECT_EQ(bytes.size(), 20 + 2 * (1 + (paths[0].size() + 1) + (paths[1].size() + 1)));
        EXPECT_EQ(bytes, expected);
        ASSERT_TRUE(ClipboardBytes(preferred, bytes));
        EXPECT_EQ(bytes, DwordBytes(cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY)) << "cut " << cut;
    }
}

TEST(ClipboardFiles, AnEmptyListWritesNothing) {
    ASSERT_TRUE(PutTextOnClipboard(L"before"));
    EXPECT_FALSE(PutFilesOnClipboard({}, true));
    std::string bytes;
    ASSERT_TRUE(ClipboardBytes(CF_UNICODETEXT, bytes));
    EXPECT_EQ(bytes, WideBytes(L"before")) << "the clipboard is left as it was";
    EXPECT_FALSE(ClipboardBytes(CF_HDROP, bytes));
    EXPECT_FALSE(PutTextOnClipboard(std::wstring()));
}

TEST(ClipboardFiles, OpeningGivesUpWhileAnotherWindowHoldsIt) {
    HWND holder = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(OpenClipboardWithRetry(holder));
    // While the holder keeps the clipboard open, another thread tries its 20 times and gives up.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            const bool opened = OpenClipboardWithRetry(nullptr);
            if (opened) CloseClipboard();
            return opened ? 1 : 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // Starts as neither thread result, so a failed read of the exit code cannot pass for 0.
    DWORD opened = 2;
    GetExitCodeThread(thread, &opened);
    CloseHandle(thread);
    CloseClipboard();
    DestroyWindow(holder);
    EXPECT_EQ(opened, 0u) << "a clipboard held throughout cannot be opened";
    EXPECT_TRUE(OpenClipboardWithRetry(nullptr)) << "and opens once it is closed";
    CloseClipboard();
}

}  // namespace
}  // namespace quorl
