/*
 * Checks the helpers that prepare dropped paths: joining them into a command line, telling
 * programs and shortcuts by extension, comparing them with a list and finding the first folder.
 * All but the last case work on text alone; that one needs real entries on disk.
 */
#include "ui/drop_paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quorl::ui {
namespace {

TEST(DropPaths, JoinedArgumentsQuoteEveryPath) {
    EXPECT_EQ(JoinPathsAsArguments({}), std::wstring());
    EXPECT_EQ(JoinPathsAsArguments({L"C:\\a&calc.txt"}), L"\"C:\\a&calc.txt\"");
    // A backslash right before the closing quote would escape it, so the trailing one is doubled.
    // The empty path adds no argument.
    EXPECT_EQ(JoinPathsAsArguments({L"\\\\?\\C:\\My Files\\", std::wstring(), L"\\\\?\\UNC\\srv\\share\\b.txt", L"C:\\c"}),
              L"\"C:\\My Files\\\\\" \"\\\\srv\\share\\b.txt\" \"C:\\c\"");
}

TEST(DropPaths, ProgramAndShortcutKinds) {
    const struct {
        const wchar_t* path;
        bool executable;
        bool shortcut;
    } cases[] = {
        {L"C:\\x\\Tool.EXE", true, false}, {L"run.bat", true, false},   {L"C:\\a.cmd", true, false},
        {L"C:\\a.com", true, false},       {L"C:\\a.exe.txt", false, false}, {L"C:\\dir.exe\\file", false, false},
        {L"C:\\x\\Code.LNK", false, true}, {L".lnk", false, true},      {L"lnk", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsExecutablePath(c.path), c.executable) << c.path;
        EXPECT_EQ(IsShortcutPath(c.path), c.shortcut) << c.path;
    }
}

TEST(DropPaths, ContainmentIgnoresCaseAndPrefixes) {
    // The empty entry must not match anything, the empty path included.
    const std::vector<std::wstring> list = {std::wstring(), L"\\\\?\\C:\\Work\\", L"D:/Data"};
    EXPECT_TRUE(PathListContains(list, L"c:\\work"));
    EXPECT_TRUE(PathListContains(list, L"C:\\Work\\sub\\x.txt"));
    EXPECT_TRUE(PathListContains(list, L"d:\\data\\y"));
    // A shared beginning is not enough: the match has to end at a separator.
    EXPECT_FALSE(PathListContains(list, L"C:\\Workshop"));
    EXPECT_FALSE(PathListContains(list, L"C:\\"));
    EXPECT_FALSE(PathListContains(list, std::wstring()));
    EXPECT_TRUE(PathListContains({L"C:\\"}, L"C:\\anything"));
    EXPECT_EQ(NormalizeDropPath(L"\\\\?\\UNC\\srv\\s\\"), L"\\\\srv\\s");
    // The root keeps one backslash, because "C:" alone means the drive's current folder.
    EXPECT_EQ(NormalizeDropPath(L"C:\\\\"), L"C:\\");
}

TEST(DropPaths, FirstFolder) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"f.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    EXPECT_EQ(FirstFolderPath({std::wstring(), file, dir.Child(L"missing"), dir.Path()}), dir.Path());
    EXPECT_EQ(FirstFolderPath({file}), std::wstring());
}

}  // namespace
}  // namespace quorl::ui
