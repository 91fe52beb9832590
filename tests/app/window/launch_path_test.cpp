/*
 * Checks how the text given at launch is turned into a location the program can open, and which
 * shell names it recognises on the way. NormalizeLaunchPath is run over tables of cases through
 * one shared checker, which looks at the return value and the output text together. Expected
 * absolute paths are built from the current folder that the fixture reads before each test, so
 * nothing in the process may change that folder while a test runs. The two alias functions are
 * tested on their own, as they decide which texts bypass the path rules.
 */
#include "app/window/launch_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

// Counted in UTF-16 units. The limit applies twice: to the text as it comes in, quotes and blanks
// included, and to the absolute path made from it.
constexpr size_t kLongestPath = 32767;

// Returns an empty text on failure. The first call reports the size with the closing null, the
// second the length without it: for C:\work that is 8, then 7.
std::wstring CurrentDirectory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, folder.data());
    // A length that is not below the buffer size means the folder grew between the two calls and
    // was not copied, so the text is dropped.
    folder.resize(length < needed ? length : 0);
    return folder;
}

// The texts the cases are built on come from the process's current folder, so the expected
// absolute forms hold wherever the tests run.
class LaunchPathTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The size is checked first because the
    // lines after it read the second character and take the first two.
    void SetUp() override {
        folder_ = CurrentDirectory();
        ASSERT_GE(folder_.size(), 3u) << "the current folder could not be read";
        ASSERT_EQ(folder_[1], L':') << "the cases need a current folder on a drive letter";
        drive_ = folder_.substr(0, 2);
    }

    // The absolute form of a relative path below the current folder.
    std::wstring UnderCurrentFolder(const std::wstring& relative) const {
        return folder_.back() == L'\\' ? folder_ + relative : folder_ + L"\\" + relative;
    }

    // A relative path whose absolute form below the current folder has exactly `units` units.
    std::wstring RelativePathOfAbsoluteLength(size_t units) const {
        // The requested length must be greater than this base, because the subtraction is unsigned
        // and would wrap round.
        const size_t base = UnderCurrentFolder(std::wstring()).size();
        size_t remaining = units - base;
        std::wstring relative;
        // Each round adds a folder of 100 letters and a backslash. Stopping at 101 or less leaves
        // at least one unit for the last name, so the path does not end in a backslash. With a
        // base of 8 and 32767 wanted, 32759 remain: 324 rounds use 32724 and leave 35 letters b.
        while (remaining > 101) {
            relative.append(100, L'a').push_back(L'\\');
            remaining -= 101;
        }
        relative.append(remaining, L'b');
        return relative;
    }

    std::wstring folder_;
    std::wstring drive_;  // "X:" of the current folder
};

// The expected text counts only when ok is true; for a failure the checker demands an empty output
// instead.
struct NormalizeCase {
    const char* name;
    std::wstring input;
    bool ok;
    std::wstring expected;
};

void CheckNormalizeCases(const std::vector<NormalizeCase>& cases) {
    for (const NormalizeCase& c : cases) {
        // Starting with old text shows that the output is replaced in both outcomes. Without it, a
        // call that never touched the output would pass wherever an empty result is expected.
        std::wstring out = L"stale text from an earlier call";
        const bool ok = NormalizeLaunchPath(c.input, out);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.name;
        } else {
            EXPECT_TRUE(out.empty()) << c.name << ": a failure leaves the output empty";
        }
    }
}

TEST_F(LaunchPathTest, NormalizesEachKindOfLaunchText) {
    const std::wstring this_pc_lower = L"::{20d04fe0-3aea-1069-a2d8-08002b30309d}";
    // Blanks, quotes, prefix and backslash are ignored only for recognising the name; the result
    // must equal this input unit for unit.
    const std::wstring this_pc_decorated = L" \t\"shell:MyComputerFolder\\\" ";
    // The rows with a NUL give their length explicitly, because a string built from the pointer
    // alone would end before it. C:\a, the NUL and b make 6 units. Such texts fail even behind a
    // prefix or name that would otherwise be accepted.
    CheckNormalizeCases({
        {"empty gives an empty result", {}, true, {}},
        {"a pair of quotes gives an empty result", L"\"\"", true, {}},
        {"a lone quote gives an empty result", L"\"", true, {}},
        {"three quotes give an empty result", L"\"\"\"", true, {}},
        {"a NUL inside fails", std::wstring(L"C:\\a\0b", 6), false, {}},
        {"a NUL at the end fails", std::wstring(L"C:\\a\0", 5), false, {}},
        {"a NUL inside a quorl location fails", std::wstring(L"quorl:re\0cycle", 14), false, {}},
        {"a NUL after an alias fails", std::wstring(L"RecycleBinFolder\0", 17), false, {}},
        {"a quorl location is kept", L"quorl:recycle", true, L"quorl:recycle"},
        {"the quorl prefix alone is kept", L"quorl:", true, L"quorl:"},
        {"a quorl location keeps its slashes", L"quorl:folder:C:/x/y", true, L"quorl:folder:C:/x/y"},
        {"an upper-case QUORL prefix is a relative path", L"QUORL:recycle", true,
         UnderCurrentFolder(L"QUORL:recycle")},
        {"a quoted quorl location is a relative path", L"\"quorl:x\"", true, UnderCurrentFolder(L"quorl:x")},
        {"the This PC GUID in lower case is kept", this_pc_lower, true, this_pc_lower},
        {"This PC keeps its quotes, blanks, prefix and backslash", this_pc_decorated, true, this_pc_decorated},
        {"This PC by name is kept", L"MyComputerFolder", true, L"MyComputerFolder"},
        {"the Recycle Bin with the shell prefix", L"shell:RecycleBinFolder", true, L"quorl:recycle"},
        {"the Recycle Bin GUID quoted with a backslash", L"\"::{645ff040-5081-101b-9f08-00aa002f954e}\\\"", true,
         L"quorl:recycle"},
        {"the Recycle Bin with shell prefix and GUID", L"SHELL:::{645FF040-5081-101B-9F08-00AA002F954E}", true,
         L"quorl:recycle"},
        {"shell: alone is a relative path", L"shell:", true, UnderCurrentFolder(L"shell:")},
        {"an alias with a leading backslash is a root path", L"\\MyComputerFolder", true,
         drive_ + L"\\MyComputerFolder"},
        {"an alias with a name after it is a relative path", L"MyComputerFolder\\x", true,
         UnderCurrentFolder(L"MyComputerFolder\\x")},
        {"a quoted drive letter becomes its root", L"\"D:\"", true, L"D:\\"},
        {"a bare drive letter becomes its root", L"D:", true, L"D:\\"},
        {"the current drive becomes its root, not its folder", drive_, true, drive_ + L"\\"},
        {"the current drive quoted at its start only", L"\"" + drive_, true, drive_ + L"\\"},
        {"a drive root stays", L"D:\\", true, L"D:\\"},
        {"a drive root with a slash", L"D:/", true, L"D:\\"},
        {"forward slashes in an absolute path", L"C:/Windows/System32", true, L"C:\\Windows\\System32"},
        {"forward slashes before dot-dot", L"C:/a/b/../c", true, L"C:\\a\\c"},
        {"forward slashes in a relative path", L"sub/dir/file.txt", true, UnderCurrentFolder(L"sub\\dir\\file.txt")},
        {"a dot-slash relative path", L"./x", true, UnderCurrentFolder(L"x")},
        {"a root path with a slash takes the current drive", L"/Users/x", true, drive_ + L"\\Users\\x"},
        {"a device path gets backslashes", L"\\\\?\\C:/a/b", true, L"\\\\?\\C:\\a\\b"},
        {"a quoted absolute path", L"\"C:\\Program Files\\x\"", true, L"C:\\Program Files\\x"},
        {"a doubly quoted path", L"\"\"C:\\x\"\"", true, L"C:\\x"},
        {"a path with a quote only at its end", L"C:\\x\"", true, L"C:\\x"},
        {"a path with a quote only at its start", L"\"C:\\x", true, L"C:\\x"},
        {"a network path", L"//server/share/dir", true, L"\\\\server\\share\\dir"},
    });
}

// Each kind of text is tried at 32767 units and again with one more, so both sides of the limit
// are covered for locations, aliases and paths alike.
TEST_F(LaunchPathTest, LimitsTheLaunchTextAndItsAbsoluteForm) {
    // The prefix quorl: takes 6 units, and each of the two folder names below takes 16; the
    // filling makes up the rest.
    const std::wstring location = L"quorl:" + std::wstring(kLongestPath - 6, L'x');
    const std::wstring this_pc = L"MyComputerFolder" + std::wstring(kLongestPath - 16, L' ');
    // The result for this text is the short quorl:recycle, so the failure with one more quote
    // shows that the incoming length is what counts.
    const std::wstring recycle = std::wstring(kLongestPath - 16, L'"') + L"RecycleBinFolder";
    // Quotes around a path count against the limit before they are taken off; the dot segments
    // then fold away when the path is made absolute.
    std::wstring dotted = L"\"C:\\y\\..\\";
    while (dotted.size() < kLongestPath - 2) dotted += L".\\";
    // The opening part has 9 units and each dot segment adds 2, so the loop stops at exactly
    // 32765, and these last two units reach the limit. An opening part of even length would miss
    // it by one. Once made absolute, y and its dot-dot cancel out and C:\x remains.
    dotted += L"x\"";
    const std::wstring exact = RelativePathOfAbsoluteLength(kLongestPath);
    const std::wstring over = RelativePathOfAbsoluteLength(kLongestPath + 1);
    ASSERT_EQ(dotted.size(), kLongestPath);
    // The text itself must be under the limit, so that its failure can come only from the absolute
    // form, which is one unit too long.
    ASSERT_LT(over.size(), kLongestPath);

    CheckNormalizeCases({
        {"a quorl location of 32767 units is kept", location, true, location},
        {"a quorl location of 32768 units fails", location + L"x", false, {}},
        {"a This PC alias padded to 32767 units is kept", this_pc, true, this_pc},
        {"a This PC alias padded to 32768 units fails", this_pc + L" ", false, {}},
        {"a Recycle Bin alias padded to 32767 units", recycle, true, L"quorl:recycle"},
        {"a Recycle Bin alias padded to 32768 units fails", L"\"" + recycle, false, {}},
        {"a quoted path of 32767 units", dotted, true, L"C:\\x"},
        {"a quoted path of 32768 units fails", L"\"" + dotted, false, {}},
        {"an absolute form of 32767 units", exact, true, UnderCurrentFolder(exact)},
        {"an absolute form of 32768 units fails", over, false, {}},
    });
}

// The two flags are separate answers to the same text, and no row expects both to be true.
struct AliasCase {
    const char* name;
    std::wstring text;
    bool this_pc;
    bool recycle_bin;
};

// Blanks, tabs, line ends and quotes are taken off both ends, backslashes only off the end. Then
// one shell: prefix is dropped, and the rest must equal a known name or GUID in any case. Nothing
// is trimmed after the prefix: shell:"RecycleBinFolder" loses its last quote, but the one behind
// the colon stays and the match fails. These cases do not depend on the current folder and so do
// without the fixture.
TEST(LaunchAliasTest, RecognisesTheShellNamesOfThisPcAndTheRecycleBin) {
    const AliasCase cases[] = {
        {"This PC GUID", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true, false},
        {"This PC GUID in lower case", L"::{20d04fe0-3aea-1069-a2d8-08002b30309d}", true, false},
        {"This PC name", L"MyComputerFolder", true, false},
        {"This PC name in mixed case", L"mYcOMPUTERfOLDER", true, false},
        {"This PC name with the shell prefix", L"shell:MyComputerFolder", true, false},
        {"This PC GUID with an upper-case prefix", L"SHELL:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true, false},
        {"quotes and spaces around", L"  \"shell:MyComputerFolder\"  ", true, false},
        {"tabs and line ends around", L"\t\"MyComputerFolder\"\r\n", true, false},
        {"trailing backslashes", L"MyComputerFolder\\\\", true, false},
        {"trailing quote, backslash and space mixed", L"MyComputerFolder\\\" \\", true, false},
        {"Recycle Bin GUID", L"::{645FF040-5081-101B-9F08-00AA002F954E}", false, true},
        {"Recycle Bin GUID in lower case", L"::{645ff040-5081-101b-9f08-00aa002f954e}", false, true},
        {"Recycle Bin name", L"RecycleBinFolder", false, true},
        {"Recycle Bin with the shell prefix", L"shell:RecycleBinFolder", false, true},
        {"Recycle Bin GUID with the prefix, quoted, with a backslash",
         L"\"shell:::{645FF040-5081-101B-9F08-00AA002F954E}\\\"", false, true},
        {"blanks before the prefix", L" shell:RecycleBinFolder", false, true},
        {"empty", {}, false, false},
        {"only quotes and blanks", L" \"\" ", false, false},
        {"shell: alone", L"shell:", false, false},
        {"shell: in quotes", L"\"shell:\"", false, false},
        {"the prefix is dropped once only", L"shell:shell:MyComputerFolder", false, false},
        {"a blank after the prefix", L"shell: MyComputerFolder", false, false},
        {"a quote after the prefix", L"shell:\"RecycleBinFolder\"", false, false},
        {"a leading backslash is kept", L"\\MyComputerFolder", false, false},
        {"a trailing slash is kept", L"RecycleBinFolder/", false, false},
        {"the GUID without its colons", L"{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false, false},
        {"a shorter name", L"MyComputer", false, false},
        {"a longer name", L"RecycleBinFolderX", false, false},
        {"a name after the folder", L"MyComputerFolder\\x", false, false},
        {"a NUL after the name", std::wstring(L"MyComputerFolder\0", 17), false, false},
        {"the program's own Recycle Bin location", L"quorl:recycle", false, false},
    };
    // Both functions see each text, so a row that names one folder also proves that the other
    // function refuses it.
    for (const AliasCase& c : cases) {
        EXPECT_EQ(IsThisPcAlias(c.text), c.this_pc) << c.name;
        EXPECT_EQ(IsRecycleBinAlias(c.text), c.recycle_bin) << c.name;
    }
}

}  // namespace
}  // namespace quorl
