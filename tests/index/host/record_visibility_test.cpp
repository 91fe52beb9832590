/*
 * Checks that a change record is visible only when both the folder it lies in and, after a move,
 * the folder it left can be opened, with a replaced directory opener standing in for the disk.
 */
#include "index/host/record_visibility.h"

#include <gtest/gtest.h>

#include <string>

#include "index/host/directory_access.h"

namespace quorl::index {
namespace {

const HANDLE kRecordToken = reinterpret_cast<HANDLE>(uintptr_t{0x1357});

TEST(IsRecordVisible, NeedsTheFolderOfTheRecordAndOfTheOneItCameFrom) {
    // Only this exact folder is refused, and the token is ignored, so a made-up handle value will
    // do. The replacement outlives the test unless it is reset at the end.
    SetDirectoryOpener([](HANDLE, const std::wstring& path) { return path != L"C:\\hidden"; });
    const struct {
        const char* name;
        const wchar_t* path;
        const wchar_t* oldPath;
        bool visible;
    } rows[] = {
        {"a visible folder", L"C:\\open\\a.txt", L"", true},
        {"a hidden folder", L"C:\\hidden\\a.txt", L"", false},
        {"moved out of a hidden folder", L"C:\\open\\a.txt", L"C:\\hidden\\a.txt", false},
        {"moved within visible folders", L"C:\\open\\b.txt", L"C:\\open\\a.txt", true},
    };
    for (const auto& row : rows) {
        ChangeRecord record;
        record.path = row.path;
        record.old_path = row.oldPath;
        PathVisibility visibility(true, kRecordToken);
        EXPECT_EQ(IsRecordVisible(visibility, record), row.visible) << row.name;
    }
    SetDirectoryOpener({});
}

}  // namespace
}  // namespace quorl::index
