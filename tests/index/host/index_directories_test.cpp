/*
 * Checks that the index and data directories lie under the shell's common and local
 * application-data folders and exist once the calls return. The expected paths are asked of the
 * shell at run time, and the folders stay behind after the test.
 */
#include "index/host/index_directories.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "common/data_folder.h"
#include "index/host/program_data.h"

namespace quorl::index {
namespace {

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A failed lookup returns INVALID_FILE_ATTRIBUTES, which has all bits set, so testing the
    // directory bit alone would take a missing path for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(IndexDirectories, LieInTheShellFoldersAndExistAfterwards) {
    const std::wstring program_data = ShellFolder(CSIDL_COMMON_APPDATA);
    const std::wstring local = ShellFolder(CSIDL_LOCAL_APPDATA);
    ASSERT_FALSE(program_data.empty());
    ASSERT_FALSE(local.empty());

    EXPECT_EQ(ProgramDataDirectory(), program_data + L"\\Quorl");
    const std::wstring index = DefaultIndexDirectory();
    EXPECT_EQ(index, program_data + L"\\Quorl\\Index");
    EXPECT_TRUE(IsFolder(index));
    EXPECT_EQ(DefaultIndexDirectory(), index) << "an existing folder is fine";

    const std::wstring data = LocalDataDirectory();
    EXPECT_EQ(data, local + L"\\Quorl");
    EXPECT_TRUE(IsFolder(data));
}

}  // namespace
}  // namespace quorl::index
