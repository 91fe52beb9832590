/*
 * Checks the text side of starting programs: filling command templates, splitting a command line
 * into program and arguments, and quoting. Tables pair an input with its expected text, and some
 * results also go through ArgumentsOf, which parses them by the Windows rules to show that a
 * started program would read back the same path. Splitting depends on which files exist, so
 * SplitLinePrograms lays out real ones and changes the process's current folder while it lives;
 * code that relies on the current folder cannot run beside it in the same process.
 */
#include "ops/command_text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// A failed parse gives null and so an empty list; LocalFree accepts null. The array and its
// strings are one block, freed only after the strings are copied out.
std::vector<std::wstring> ArgumentsOf(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> out;
    for (int i = 0; parsed != nullptr && i < count; ++i) out.emplace_back(parsed[i]);
    LocalFree(parsed);
    return out;
}

// In the first row the backslash before the closing quote is doubled, as a single one would escape
// the quote and run the argument on. A percent sign that starts no item placeholder stays, so in
// %%1 the first sign is kept and the %1 behind it is replaced.
TEST(CommandTextTest, TemplatesTakeTheItemQuotedAsOneArgument) {
    const struct {
        const char* name;
        std::wstring commandTemplate;
        std::wstring item;
        std::wstring expected;
    } rows[] = {
        {"a folder with a trailing backslash", L"app %1", L"C:\\a b\\", L"app \"C:\\a b\\\\\""},
        {"the placeholder in quotes gives the same line", L"app \"%1\"", L"C:\\a b\\", L"app \"C:\\a b\\\\\""},
        {"%2 stays", L"app %1 %2", L"C:\\x.txt", L"app \"C:\\x.txt\" %2"},
        {"every item placeholder", L"%L %l %V %v %*", L"C:\\x", L"\"C:\\x\" \"C:\\x\" \"C:\\x\" \"C:\\x\" \"C:\\x\""},
        {"the long form is shown plain", L"app %1", L"\\\\?\\C:\\a.txt", L"app \"C:\\a.txt\""},
        {"a percent sign of its own", L"app 100% %%1", L"C:\\x", L"app 100% %\"C:\\x\""},
        {"a placeholder at the end without its closing quote", L"app \"%1", L"C:\\x", L"app \"\"C:\\x\""},
        {"no placeholder", L"app /open", L"C:\\x", L"app /open"},
        {"empty", L"", L"C:\\x", L""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ExpandCommandTemplate(row.commandTemplate, row.item), row.expected) << row.name;
    }
    // The program reads the item back as it was.
    EXPECT_EQ(ArgumentsOf(ExpandCommandTemplate(L"app %1", L"C:\\a b\\")),
              (std::vector<std::wstring>{L"app", L"C:\\a b\\"}));
}

// Programs of the test's own: one in a folder with blanks, with a program planted at the first blank
// of its unquoted path, and one in the current folder, which is never looked in.
class SplitLinePrograms {
public:
    // Cutting My Tools\Sub\tool.exe at its first blank leaves My, which matches the planted
    // My.exe. dir.exe is a folder with a program's name, for the row that expects a folder to be
    // refused.
    SplitLinePrograms() {
        CreateDirectoryW(folder_.Child(L"My Tools").c_str(), nullptr);
        CreateDirectoryW(folder_.Child(L"My Tools\\Sub").c_str(), nullptr);
        CreateDirectoryW(folder_.Child(L"dir.exe").c_str(), nullptr);
        test::WriteBytes(folder_.Child(L"My Tools\\Sub\\tool.exe"), "MZ");
        test::WriteBytes(folder_.Child(L"My.exe"), "MZ");
        test::WriteBytes(folder_.Child(L"plain.exe"), "MZ");
        test::WriteBytes(current_.Child(L"local.exe"), "MZ");
        // Saved before the change, for the destructor to restore.
        GetCurrentDirectoryW(MAX_PATH, before_);
        inCurrent = SetCurrentDirectoryW(current_.Path().c_str()) != FALSE;
    }
    // Runs before the members are destroyed, so the process has left current_ by then; Windows
    // does not remove a folder that is a process's current one.
    ~SplitLinePrograms() { SetCurrentDirectoryW(before_); }
    SplitLinePrograms(const SplitLinePrograms&) = delete;
    SplitLinePrograms& operator=(const SplitLinePrograms&) = delete;

    std::wstring Child(const std::wstring& name) const { return folder_.Child(name); }
    bool inCurrent = false;

private:
    test::TempDir folder_;
    test::TempDir current_;
    wchar_t before_[MAX_PATH] = {};
};

TEST(CommandTextTest, ACommandLineSplitsIntoOneFoundProgramAndItsArguments) {
    SplitLinePrograms programs;
    ASSERT_TRUE(programs.inCurrent);
    const std::wstring tool = programs.Child(L"My Tools\\Sub\\tool.exe");
    const std::wstring plain = programs.Child(L"plain.exe");
    wchar_t systemFolder[MAX_PATH] = {};
    ASSERT_NE(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
    const std::wstring cmd = std::wstring(systemFolder) + L"\\cmd.exe";
    // The row without an extension drops the 4 characters of .exe. The NUL row gives its length,
    // 3, because a plain literal would end at the NUL and hide the case.
    const struct {
        const char* name;
        std::wstring line;
        bool ok;
        std::wstring program;
        std::wstring arguments;
    } rows[] = {
        {"a quoted program", L"\"" + tool + L"\" -x \"a b\"", true, tool, L"-x \"a b\""},
        {"an unquoted full path", L" \t " + plain + L"  C:\\a.txt", true, plain, L"C:\\a.txt"},
        {"without its extension", plain.substr(0, plain.size() - 4) + L" -y", true, plain, L"-y"},
        {"no arguments, blanks after it", plain + L"   ", true, plain, L""},
        {"a bare name is found where the system keeps it", L"cmd.exe /c x", true, cmd, L"/c x"},
        {"also without its extension", L"cmd /c x", true, cmd, L"/c x"},
        {"a program at the first blank of an unquoted path makes it ambiguous",
         programs.Child(L"My Tools\\Sub\\tool.exe -x"), false, L"", L""},
        {"a quoted path is not", L"\"" + tool + L"\"", true, tool, L""},
        {"the current folder is never looked in", L"local.exe -x", false, L"", L""},
        {"nor is a relative name", L".\\local.exe -x", false, L"", L""},
        {"a folder is no program", L"\"" + programs.Child(L"dir.exe") + L"\" -x", false, L"", L""},
        {"a program that is not there", L"\"C:\\no such folder 5d1\\x.exe\"", false, L"", L""},
        {"a quote that runs on into the next argument", L"\"" + tool + L"\"-x", false, L"", L""},
        {"an unclosed quote", L"\"" + tool + L" -x", false, L"", L""},
        {"empty quotes", L"\"\" -x", false, L"", L""},
        {"a line break", L"\"" + tool + L"\"\r\nother.exe", false, L"", L""},
        {"a NUL", L"\"" + tool + L"\" " + std::wstring(L"a\0b", 3), false, L"", L""},
        {"empty", L"", false, L"", L""},
        {"blanks only", L" \t ", false, L"", L""},
    };
    for (const auto& row : rows) {
        // Both outputs start with text of their own, so the refused rows also prove that a refusal
        // empties them rather than leaving old values.
        std::wstring program = L"left";
        std::wstring arguments = L"left";
        EXPECT_EQ(SplitCommandLine(row.line, program, arguments), row.ok) << row.name;
        EXPECT_EQ(program, row.program) << row.name;
        EXPECT_EQ(arguments, row.arguments) << row.name;
    }
}

TEST(CommandTextTest, TheTerminalFolderIsOneQuotedArgumentWithItsSemicolonsEscaped) {
    const struct {
        const char* name;
        std::wstring folder;
        std::wstring expected;
    } rows[] = {
        {"a plain folder is quoted too", L"C:\\Work", L"-d \"C:\\Work\""},
        {"a semicolon starts no second command", L"C:\\a;b", L"-d \"C:\\a\\;b\""},
        {"a drive root", L"D:\\", L"-d \"D:\\\\\""},
        {"the long form, blanks and a trailing backslash", L"\\\\?\\C:\\My Dir\\", L"-d \"C:\\My Dir\\\\\""},
        {"a quote is refused", L"C:\\a\"b", L""},
        {"the long UNC form is shown plain", L"\\\\?\\UNC\\srv\\share;x", L"-d \"\\\\srv\\share\\;x\""},
    };
    for (const auto& row : rows) EXPECT_EQ(TerminalArguments(row.folder), row.expected) << row.name;
    // What the terminal's argument parser hands on: the folder with "\;" for each semicolon.
    EXPECT_EQ(ArgumentsOf(L"wt.exe " + TerminalArguments(L"C:\\a b;c\\")),
              (std::vector<std::wstring>{L"wt.exe", L"-d", L"C:\\a b\\;c\\"}));
}

TEST(CommandTextTest, TheLaunchesQuoteWithTheProgramsOneQuoting) {
    EXPECT_EQ(QuoteCommandLineArgument(L"C:\\a b\\"), L"\"C:\\a b\\\\\"");
    EXPECT_EQ(QuoteCommandLineArgument(L"a\"b"), L"\"a\\\"b\"");
    EXPECT_EQ(ArgumentsOf(L"app " + QuoteCommandLineArgument(L"C:\\a b\\") + L" " + QuoteCommandLineArgument(L"a\"b")),
              (std::vector<std::wstring>{L"app", L"C:\\a b\\", L"a\"b"}));
}

}  // namespace
}  // namespace quorl::ops
