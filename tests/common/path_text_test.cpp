/*
 * Checks the path helpers one table at a time: stripping quotes, removing the long path prefix,
 * choosing a form for the shell, taking the last component, finding a repository root, naming the
 * program's folder and recognising network shares. Most tests loop over rows of input and expected
 * text and stream the row's name or input, so a failure tells which row broke. The text helpers
 * need nothing on disk. The repository tests build real folders in SetUp first, and the program
 * folder test compares against what Windows reports for the running module.
 */
#include "common/path_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Quotes go from each end separately and as many as stand there, so a lone one or a doubled pair
// is removed too, while inner ones stay. Trimming stops at the first other character: a blank
// outside the quotes therefore keeps them.
TEST(StripQuotes, TakesQuotesOffBothEnds) {
    const struct {
        const wchar_t* input;
        const wchar_t* expected;
    } cases[] = {
        {L"\"C:\\x\"", L"C:\\x"},
        {L"\"\"C:\\x\"\"", L"C:\\x"},
        {L"\"C:\\x", L"C:\\x"},
        {L"C:\\x\"", L"C:\\x"},
        {L"C:\\a \"b\" c", L"C:\\a \"b\" c"},
        {L"\"\"", L""},
        {L"", L""},
        {L" \"C:\\x\" ", L" \"C:\\x\" "},
        {L"C:\\work", L"C:\\work"},
        {L"\"C:\\a\"b\"", L"C:\\a\"b"},
        {L"\"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::StripQuotes(c.input), c.expected) << c.input;
}

TEST(StripLongPathPrefix, MakesDevicePrefixesPlain) {
    struct Case {
        // Owned strings rather than literal pointers: the pieces checked below hold a view into
        // this text, which has to stay alive and in place for the whole loop turn.
        std::wstring input;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"\\\\?\\UNC\\srv\\share\\x", L"\\\\srv\\share\\x"},
        {L"\\\\?\\C:\\Users", L"C:\\Users"},
        {L"\\\\?\\UNC\\", L"\\\\"},  // the network prefix alone becomes the plain one
        {L"\\\\?\\", std::wstring()},
        {L"\\\\?", L"\\\\?"},
        {L"C:\\plain", L"C:\\plain"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::StripLongPathPrefix(c.input), c.expected) << c.input;
        // The pieces say the same, the second a view into the path itself.
        const quorl::DisplayPathPieces pieces = quorl::DisplayPathPiecesOf(c.input);
        // For \\?\UNC\srv\share\x the head is the two backslashes, which do not stand before srv
        // in the input, and the rest is srv\share\x: 2 + 11 = 13 characters.
        EXPECT_EQ(std::wstring(pieces.head) + std::wstring(pieces.rest), c.expected) << c.input;
        EXPECT_EQ(pieces.size(), c.expected.size()) << c.input;
        EXPECT_TRUE(pieces.head.empty() || pieces.head == L"\\\\") << c.input;
        // An empty rest is left out, because the data pointer of an empty view need not point into
        // the input.
        if (!pieces.rest.empty()) {
            EXPECT_GE(pieces.rest.data(), c.input.data()) << c.input;
            EXPECT_LE(pieces.rest.data() + pieces.rest.size(), c.input.data() + c.input.size()) << c.input;
        }
    }
}

TEST(ShellPathForm, KeepsTheLongFormOnlyWhereThePlainFormNamesAnotherFile) {
    struct Case {
        const char* name;
        std::wstring input;
        std::wstring expected;
    };
    // Windows drops dots and spaces at the end of a name in a plain path, so C:\Work\notes. would
    // open C:\Work\notes. Such names keep or gain the prefix, at any level of the path. The prefix
    // also switches off the conversion of forward slashes, hence C:/Work./a must become
    // \\?\C:\Work.\a. A relative path stays as it is, since the prefix works only with full paths.
    const Case cases[] = {
        {"an ordinary file loses the prefix", L"\\\\?\\C:\\Work\\notes.txt", L"C:\\Work\\notes.txt"},
        {"an ordinary network file", L"\\\\?\\UNC\\srv\\share\\a.txt", L"\\\\srv\\share\\a.txt"},
        {"a name ending in a dot", L"\\\\?\\C:\\Work\\notes.", L"\\\\?\\C:\\Work\\notes."},
        {"a name ending in a space", L"\\\\?\\C:\\Work\\notes ", L"\\\\?\\C:\\Work\\notes "},
        {"a folder ending in a dot", L"\\\\?\\C:\\odd.\\a.txt", L"\\\\?\\C:\\odd.\\a.txt"},
        {"a network name ending in a space", L"\\\\?\\UNC\\srv\\share\\x \\y",
         L"\\\\?\\UNC\\srv\\share\\x \\y"},
        {"a plain path that needs the long form gets it", L"C:\\Work\\notes.", L"\\\\?\\C:\\Work\\notes."},
        {"with forward slashes made back slashes", L"C:/Work./a", L"\\\\?\\C:\\Work.\\a"},
        {"a plain network path that needs it", L"\\\\srv\\share\\a.", L"\\\\?\\UNC\\srv\\share\\a."},
        {"a trailing separator is no name", L"\\\\?\\C:\\Work\\", L"C:\\Work\\"},
        {"relative steps are not names", L"C:\\Work\\..\\a.txt", L"C:\\Work\\..\\a.txt"},
        {"a dot inside a name", L"\\\\?\\C:\\a.b\\c.txt", L"C:\\a.b\\c.txt"},
        {"a relative path has no long form", L"notes.", L"notes."},
        {"empty", std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::ShellPathForm(c.input), c.expected) << c.name;
}

TEST(PathLeafName, TakesTheLastComponent) {
    struct Case {
        std::wstring input;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\a\\b.txt", L"b.txt"},
        {L"C:\\a\\dir\\\\", L"dir"},
        {L"C:/a/dir/", L"dir"},
        {L"name", L"name"},
        {L"\\", std::wstring()},  // the first character is never dropped, and after the slash nothing is left
        {L"C:\\", L"C:"},
        {std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::app::PathLeafName(c.input), c.expected) << c.input;
}

// Working copies made of real folders: a ".git" folder, a ".git" file (as linked worktrees and
// submodules have), a nested repository and a chain deeper than the walk goes.
class FindRepositoryRootTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the first MakeFolder call, which puts it in front of each relative path.
        root_ = dir_.Path();
        MakeFolder(L"repo\\.git");
        MakeFolder(L"repo\\src\\deep");
        MakeFolder(L"repo\\src\\inner\\.git");
        MakeFolder(L"repo\\src\\inner\\lib");
        MakeFolder(L"linked\\sub");
        // Needs the linked folder from the call above. The gitdir target is not created, so the
        // entry has to count by its presence alone.
        ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"linked\\.git"), "gitdir: elsewhere\n"));
        MakeFolder(L"plain\\sub");
        std::wstring chain = L"tall\\.git";
        MakeFolder(chain);
        chain = L"tall";
        // Twelve levels put the bottom folder one step past the limit. Counting from l11, the
        // folders looked at are l11 down to l1, which makes eleven, and then tall as the twelfth;
        // from l12 tall would be the thirteenth.
        for (int i = 1; i <= 12; ++i) {
            chain += L"\\l" + std::to_wstring(i);
            MakeFolder(chain);
        }
    }

    void MakeFolder(const std::wstring& relative) {
        std::wstring path = root_;
        size_t start = 0;
        // CreateDirectoryW makes one level at a time, so the path grows by one component per turn.
        // For repo\.git the pieces are 0 to 4 and 5 to 9; start then becomes 10, past the size of
        // 9, and the loop ends.
        while (start <= relative.size()) {
            size_t end = relative.find(L'\\', start);
            if (end == std::wstring::npos) end = relative.size();
            path += L"\\" + relative.substr(start, end - start);
            // The result is ignored because parents shared with earlier calls already exist and
            // make it fail. The check after the loop decides whether the folder is there.
            CreateDirectoryW(path.c_str(), nullptr);
            start = end + 1;
        }
        // A fatal failure here leaves only this helper, but Google Test then skips the test body
        // once SetUp returns.
        ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "cannot create " << relative;
    }

    // The chain tall\l1\...\l<depth>.
    std::wstring Tall(int depth) const {
        std::wstring path = root_ + L"\\tall";
        for (int i = 1; i <= depth; ++i) path += L"\\l" + std::to_wstring(i);
        return path;
    }

    quorl::test::TempDir dir_;
    std::wstring root_;
};

TEST_F(FindRepositoryRootTest, FindsTheNearestFolderWithAGitEntry) {
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring expected;
    };
    const std::wstring repo = root_ + L"\\repo";
    // The plain row climbs beyond the temporary folder, so it holds only while no nearby parent of
    // that folder has a .git entry. The server name ends in .invalid, a domain reserved so that it
    // never resolves.
    const Case cases[] = {
        {"the repository itself", repo, repo},
        {"a folder two levels down", repo + L"\\src\\deep", repo},
        {"a trailing separator", repo + L"\\src\\", repo},
        {"forward slashes", repo + L"/src/deep", repo},
        {"a file that does not exist", repo + L"\\src\\missing.txt", repo},
        {"extended form gives the plain answer", L"\\\\?\\" + repo + L"\\src\\deep", repo},
        {"a nested repository wins", repo + L"\\src\\inner\\lib", repo + L"\\src\\inner"},
        {"a .git file counts", root_ + L"\\linked\\sub", root_ + L"\\linked"},
        {"no repository above", root_ + L"\\plain\\sub", std::wstring()},
        {"eleven levels below is the twelfth folder looked at", Tall(11), root_ + L"\\tall"},
        {"twelve levels below is out of reach", Tall(12), std::wstring()},
        {"an unknown server", L"\\\\?\\UNC\\quorl-no-such-server.invalid\\share\\x", std::wstring()},
        {"the empty path", std::wstring(), std::wstring()},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::FindRepositoryRoot(c.path), c.expected) << c.name;
}

}  // namespace

namespace {

TEST(ExecutableFolder, IsTheFolderThatHoldsThisProgram) {
    const std::wstring folder = quorl::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Guards the two reads below: the folder must be shorter than the full path for
    // path[folder.size()] to lie inside the text.
    ASSERT_GT(length, folder.size());
    EXPECT_EQ(std::wstring(path, folder.size()), folder);
    EXPECT_EQ(path[folder.size()], L'\\');
    // No separator may remain after the folder, which proves it is the direct parent of the
    // program and not one further up.
    EXPECT_EQ(std::wstring(path + folder.size() + 1).find(L'\\'), std::wstring::npos);
}

}  // namespace

namespace {

TEST(UncSharePaths, AreAServerAndOneShareInEitherSpelling) {
    const struct {
        const char* name;
        const wchar_t* path;
        bool share;
        bool server;
    } cases[] = {
        {"a share", L"\\\\srv\\share", true, false},
        {"a share with a trailing separator", L"\\\\srv\\share\\", true, false},
        {"forward slashes", L"\\\\srv/share//", true, false},
        {"the extended form", L"\\\\?\\UNC\\srv\\share", true, false},
        {"the extended form in lower case", L"\\\\?\\unc\\srv\\share\\", true, false},
        {"a folder of a share", L"\\\\srv\\share\\docs", false, false},
        {"a doubled separator", L"\\\\srv\\\\share", false, false},
        {"a bare server", L"\\\\srv", false, true},
        {"a bare server with a separator", L"\\\\srv\\", false, true},
        {"the extended server", L"\\\\?\\UNC\\srv", false, true},
        {"no server", L"\\\\\\share", false, false},
        {"an extended drive", L"\\\\?\\C:\\share", false, false},
        {"a drive path", L"C:\\srv\\share", false, false},
        {"only the prefix", L"\\\\", false, false},
        {"the empty path", L"", false, false},
    };
    // Both questions are asked of each row, as a share must not pass for a server or the reverse.
    // Extra separators are accepted after the share, but a doubled one between server and share
    // leaves an empty name and fails both.
    for (const auto& c : cases) {
        EXPECT_EQ(quorl::IsUncSharePath(c.path), c.share) << c.name;
        EXPECT_EQ(quorl::IsUncServerPath(c.path), c.server) << c.name;
    }
}

}  // namespace
