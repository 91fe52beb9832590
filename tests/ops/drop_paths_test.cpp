/*
 * Checks the path rules behind a drop: how paths become a command line, which of them a program
 * may not be given, what kind of file a target is, whether one path lies within another, and which
 * effect a drop has. The functions take strings and flags and are checked through tables of input
 * and expected answer, with the row's name or path printed on a mismatch. FirstFolderPath alone
 * looks at the disk here, so its test makes a temporary folder.
 */
#include "ops/drop_paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ole2.h>

#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::ui {
namespace {

TEST(DropPaths, JoinedArgumentsQuoteEveryPath) {
    EXPECT_EQ(JoinPathsAsArguments({}), std::wstring());
    EXPECT_EQ(JoinPathsAsArguments({L"C:\\a&calc.txt"}), L"\"C:\\a&calc.txt\"");
    // The long-path prefix is removed, with UNC turning back into two backslashes, and the empty
    // path adds neither quotes nor a space. The backslash ending "My Files\" is doubled, since a
    // single one would escape the closing quote and run the argument into the next.
    EXPECT_EQ(JoinPathsAsArguments({L"\\\\?\\C:\\My Files\\", std::wstring(), L"\\\\?\\UNC\\srv\\share\\b.txt", L"C:\\c"}),
              L"\"C:\\My Files\\\\\" \"\\\\srv\\share\\b.txt\" \"C:\\c\"");
}

TEST(DropPaths, JoinedArgumentsFollowTheCommandLineRules) {
    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        std::wstring expected;
    } rows[] = {
        {"every trailing backslash is doubled", {L"\\\\?\\UNC\\srv\\share\\"}, L"\"\\\\srv\\share\\\\\""},
        {"a quote is escaped with the backslashes before it", {L"C:\\a\\\"b"}, L"\"C:\\a\\\\\\\"b\""},
        {"a name ending in a dot keeps its long form", {L"\\\\?\\C:\\x\\notes."}, L"\"\\\\?\\C:\\x\\notes.\""},
        {"a name ending in a space too", {L"C:\\x\\a \\b.txt"}, L"\"\\\\?\\C:\\x\\a \\b.txt\""},
    };
    for (const auto& row : rows) EXPECT_EQ(JoinPathsAsArguments(row.paths), row.expected) << row.name;
}

// The batch check looks at the extension of the last component, ignoring case, so a folder called
// x.bat does not make tool.exe a batch file and a bare "bat" without a dot is not one either.
TEST(DropPaths, AProgramIsHandedNoNameThatWouldNotStayOneArgument) {
    const struct {
        const wchar_t* program;
        bool batch;
    } programs[] = {
        {L"C:\\x\\run.bat", true}, {L"C:\\x\\Run.CMD", true}, {L"run.bat", true},
        {L"C:\\x\\tool.exe", false}, {L"C:\\x.bat\\tool.exe", false}, {L"C:\\x\\bat", false},
    };
    for (const auto& row : programs) EXPECT_EQ(IsBatchFilePath(row.program), row.batch) << row.program;

    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        bool batch;
        // The first path that may not be passed on, or empty when there is none.
        std::wstring refused;
    } rows[] = {
        {"plain names go through", {L"C:\\a b\\c&d.txt", L"C:\\e^f(1).txt"}, false, L""},
        {"plain names go through to a batch file", {L"C:\\a b\\c&d.txt", L"C:\\e^f(1).txt"}, true, L""},
        {"a percent sign would be expanded by cmd", {L"C:\\ok.txt", L"C:\\100%PATH%.txt", L"C:\\5%.txt"}, true,
         L"C:\\100%PATH%.txt"},
        {"an exclamation mark would be expanded by cmd", {L"C:\\Hi!.txt"}, true, L"C:\\Hi!.txt"},
        {"a program gets percent and exclamation marks as they are", {L"C:\\100%.txt", L"C:\\Hi!.txt"}, false, L""},
        {"a quote would end the quoting", {L"C:\\ok.txt", L"C:\\a\"b.txt"}, false, L"C:\\a\"b.txt"},
        {"a quote for a batch file too", {L"C:\\a\"b.txt"}, true, L"C:\\a\"b.txt"},
        {"a tab is a control character", {L"C:\\a\tb.txt"}, false, L"C:\\a\tb.txt"},
        {"a line break", {L"C:\\a\nb.txt"}, false, L"C:\\a\nb.txt"},
        {"the delete character", {L"C:\\a\x7f.txt"}, false, L"C:\\a\x7f.txt"},
        {"the first refused path is named", {L"C:\\x\x01", L"C:\\y\""}, false, L"C:\\x\x01"},
        {"no paths", {}, true, L""},
    };
    // Percent and exclamation marks are refused for batch files alone, because cmd expands them
    // even inside quotes, whereas & and ^ are literal there. Quotes and control characters are
    // refused for both kinds. In the percent row C:\ok.txt passes and C:\100%PATH%.txt is
    // returned, so C:\5%.txt is not the one named.
    for (const auto& row : rows) EXPECT_EQ(FirstPathRefusedAsArgument(row.paths, row.batch), row.refused) << row.name;
}

// With the terminal flag a backslash goes before each semicolon, inside the quotes as well, so
// that it is not read as the separator between commands. The other steps still apply: \\?\D:\x;y
// loses its prefix and becomes "D:\x\;y".
TEST(DropPaths, TerminalArgumentsEscapeEverySemicolon) {
    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        bool terminal;
        std::wstring expected;
    } rows[] = {
        {"each semicolon of each path", {L"C:\\a;b;c.txt", L"\\\\?\\D:\\x;y"}, true,
         L"\"C:\\a\\;b\\;c.txt\" \"D:\\x\\;y\""},
        {"a path without one is as for any program", {L"C:\\a b\\"}, true, L"\"C:\\a b\\\\\""},
        {"another program gets the semicolons as they are", {L"C:\\a;b.txt"}, false, L"\"C:\\a;b.txt\""},
    };
    for (const auto& row : rows) EXPECT_EQ(JoinPathsAsArguments(row.paths, row.terminal), row.expected) << row.name;
}

// The last extension decides, in any letter case: a.exe.txt is no program, and neither is a file
// inside a folder named dir.exe. A name that is nothing but ".lnk" still counts as a shortcut,
// while "lnk" without the dot does not.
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
    // The empty entry must match nothing, since an empty prefix would otherwise hold every path.
    // The other two need their prefix, trailing backslash and forward slash evened out before
    // comparing.
    const std::vector<std::wstring> list = {std::wstring(), L"\\\\?\\C:\\Work\\", L"D:/Data"};
    EXPECT_TRUE(PathListContains(list, L"c:\\work"));
    EXPECT_TRUE(PathListContains(list, L"C:\\Work\\sub\\x.txt"));
    EXPECT_TRUE(PathListContains(list, L"d:\\data\\y"));
    EXPECT_FALSE(PathListContains(list, L"C:\\Workshop"));
    EXPECT_FALSE(PathListContains(list, L"C:\\"));
    EXPECT_FALSE(PathListContains(list, std::wstring()));
    EXPECT_TRUE(PathListContains({L"C:\\"}, L"C:\\anything"));
    EXPECT_EQ(NormalizeDropPath(L"\\\\?\\UNC\\srv\\s\\"), L"\\\\srv\\s");
    // A drive root keeps one backslash, as "C:" alone would mean the current folder on that drive.
    // The share path above loses its trailing one.
    EXPECT_EQ(NormalizeDropPath(L"C:\\\\"), L"C:\\");
}

TEST(DropPaths, ContainmentMatchesWholeComponentsOnly) {
    const struct {
        std::vector<std::wstring> list;
        const wchar_t* path;
        bool contained;
    } cases[] = {
        {{L"c:\\data\\"}, L"C:\\Data", true},
        {{L"C:\\Data"}, L"C:\\Database", false},
        {{L"C:\\Data"}, L"C:\\Data\\base", true},
        {{L"D:\\"}, L"D:\\x", true},
        {{L"D:\\"}, L"E:\\x", false},
        {{L"\\\\?\\UNC\\server\\share\\dir"}, L"\\\\Server\\Share\\Dir\\f.txt", true},
        {{L"C:\\Data\\f.txt"}, L"C:\\Data", false},
    };
    for (const auto& c : cases) {
        // The message prints the first list entry, so a row added here needs at least one.
        EXPECT_EQ(PathListContains(c.list, c.path), c.contained) << test::Narrow(c.list[0]) << " holding "
                                                                  << test::Narrow(c.path);
    }
}

// The keys are tried first, then the source's preference, then the volumes: the same root moves, a
// different or unknown root copies. An effect that is not allowed gives way to one that is, so
// Shift with copy and link allowed ends as copy.
TEST(DropPaths, ChosenEffectFollowsKeysPreferenceAndVolumes) {
    // Copy is 1, move 2 and link 4. A preference of move and link is 6, whose low two bits leave
    // 2, a move; copy and move together make 3, which says nothing, so the volumes decide.
    constexpr DWORD copy = DROPEFFECT_COPY, move = DROPEFFECT_MOVE, link = DROPEFFECT_LINK, none = DROPEFFECT_NONE;
    const struct {
        const char* name;
        DWORD keys;
        const wchar_t* first;
        const wchar_t* destination;
        DWORD allowed;
        DWORD preferred;
        DWORD effect;
    } cases[] = {
        {"Ctrl copies on one volume", MK_CONTROL, L"D:\\a\\f.txt", L"D:\\b", copy | move | link, 0, copy},
        {"Ctrl+Shift links", MK_CONTROL | MK_SHIFT, L"D:\\a\\f.txt", L"D:\\b", copy | move | link, 0, link},
        {"Ctrl+Shift without link falls back to copy", MK_CONTROL | MK_SHIFT, L"D:\\a", L"D:\\b", copy | move, 0, copy},
        {"Shift moves across volumes", MK_SHIFT, L"D:\\a\\f.txt", L"E:\\", copy | move, 0, move},
        {"a source preferring copy copies on one volume", 0, L"D:\\a\\f.txt", L"D:\\b", copy | move, copy, copy},
        {"a source preferring move moves across volumes", 0, L"D:\\a\\f.txt", L"E:\\x", copy | move, move, move},
        {"only the low two bits of the preference count", 0, L"D:\\a", L"E:\\x", copy | move, move | link, move},
        {"same volume moves", 0, L"D:\\a\\f.txt", L"D:\\b", copy | move, 0, move},
        {"both preferred is no preference", 0, L"D:\\a\\f.txt", L"D:\\b", copy | move, copy | move, move},
        {"another drive copies", 0, L"D:\\a\\f.txt", L"E:\\", copy | move, 0, copy},
        {"a share copies", 0, L"D:\\a\\f.txt", L"\\\\server\\share\\x", copy | move, 0, copy},
        {"one share moves", 0, L"\\\\server\\share\\a", L"\\\\server\\share\\x", copy | move, 0, move},
        {"roots differing in case move", 0, L"c:\\a", L"C:\\b", copy | move, 0, move},
        {"a long-path prefix on one side moves", 0, L"\\\\?\\d:\\a\\f.txt", L"D:\\b", copy | move, 0, move},
        {"shares differing in case move", 0, L"\\\\Server\\Share\\a", L"\\\\?\\UNC\\server\\share\\x", copy | move, 0,
         move},
        {"a share and its server's other share copy", 0, L"\\\\server\\one\\a", L"\\\\server\\two", copy | move, 0, copy},
        {"no root for either copies", 0, L"quorl:tag:red", L"quorl:recycle", copy | move, 0, copy},
        {"move not allowed falls back to copy", MK_SHIFT, L"D:\\a", L"D:\\b", copy | link, 0, copy},
        {"copy not allowed falls back to move", MK_CONTROL, L"D:\\a", L"E:\\b", move | link, 0, move},
        {"only link allowed", 0, L"D:\\a", L"E:\\b", link, 0, link},
        {"nothing allowed", MK_CONTROL, L"D:\\a", L"D:\\b", none, 0, none},
    };
    for (const auto& c : cases) {
        // Roots are compared without case and without the long-path prefix. A share's root is
        // server and share together, so \\server\one and \\server\two count as different volumes.
        EXPECT_EQ(ChooseDropEffect(c.keys, c.first, c.destination, c.allowed, c.preferred), c.effect) << c.name;
    }
}

TEST(DropPaths, FirstFolder) {
    test::TempDir dir;
    const std::wstring file = dir.Child(L"f.txt");
    // Asserted because without the file this path would be just another missing one, and skipping
    // an existing file would go unchecked.
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    // The empty path, the file and the missing name are passed over and the folder behind them is
    // returned; a list with no folder gives an empty string.
    EXPECT_EQ(FirstFolderPath({std::wstring(), file, dir.Child(L"missing"), dir.Path()}), dir.Path());
    EXPECT_EQ(FirstFolderPath({file}), std::wstring());
}

}  // namespace
}  // namespace quorl::ui
