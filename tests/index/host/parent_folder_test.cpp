/*
 * Tabulates ParentFolderOf, which cuts a path at its last backslash and does not treat a forward
 * slash as a separator.
 */
#include "index/host/parent_folder.h"

#include <gtest/gtest.h>

#include "tests/support/text.h"

namespace quorl::index {
namespace {

TEST(ParentFolderOf, IsTheTextBeforeTheLastBackslash) {
    // The cut keeps a drive's root backslash, as C: alone names another folder; without a
    // backslash the whole text comes back.
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
    } rows[] = {
        {L"C:\\dir\\file.txt", L"C:\\dir"},
        {L"C:\\file.txt", L"C:\\"},
        {L"file.txt", L"file.txt"},
        {L"C:\\dir\\sub\\", L"C:\\dir\\sub"},
        {L"C:\\dir/file.txt", L"C:\\"},
        {L"dir/file.txt", L"dir/file.txt"},
        {L"C:/dir\\file.txt", L"C:/dir"},
        {L"\\\\server\\share\\f", L"\\\\server\\share"},
        {L"", L""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParentFolderOf(row.path), row.parent) << quorl::test::EscapedNarrow(row.path);
    }
}

}  // namespace
}  // namespace quorl::index
