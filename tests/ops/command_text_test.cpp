#include "ops/command_text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace quorl::ops {
namespace {

std::vector<std::wstring> ArgumentsOf(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> out;
    for (int i = 0; parsed != nullptr && i < count; ++i) out.emplace_back(parsed[i]);
    LocalFree(parsed);
    return out;
}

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

TEST(CommandTextTest, ACommandLineSplitsIntoProgramAndParameters) {
    const struct {
        const char* name;
        std::wstring line;
        bool ok;
        std::wstring program;
        std::wstring parameters;
    } rows[] = {
        {"quoted program", L"\"C:\\Program Files\\app.exe\" -x \"a b\"", true, L"C:\\Program Files\\app.exe",
         L"-x \"a b\""},
        {"plain program", L"notepad.exe C:\\a.txt", true, L"notepad.exe", L"C:\\a.txt"},
        {"leading blanks and tabs", L" \t app.exe  -y", true, L"app.exe", L"-y"},
        {"no parameters", L"app.exe", true, L"app.exe", L""},
        {"empty", L"", false, L"", L""},
        {"blanks only", L"   ", false, L"", L""},
        {"an unclosed quote", L"\"C:\\app.exe -x", false, L"", L""},
        {"empty quotes", L"\"\" -x", false, L"", L""},
        {"a line break", L"app.exe\r\nother.exe", false, L"", L""},
        {"a NUL", std::wstring(L"app.exe\0x", 9), false, L"", L""},
    };
    for (const auto& row : rows) {
        std::wstring program = L"left";
        std::wstring parameters = L"left";
        EXPECT_EQ(SplitCommandLine(row.line, program, parameters), row.ok) << row.name;
        if (!row.ok) continue;
        EXPECT_EQ(program, row.program) << row.name;
        EXPECT_EQ(parameters, row.parameters) << row.name;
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
        {"blanks and a trailing backslash", L"C:\\My Work\\", L"-d \"C:\\My Work\\\\\""},
        {"a quote is escaped", L"C:\\a\"b", L"-d \"C:\\a\\\"b\""},
        {"the long form is shown plain", L"\\\\?\\UNC\\srv\\share;x", L"-d \"\\\\srv\\share\\;x\""},
    };
    for (const auto& row : rows) EXPECT_EQ(TerminalFolderArgument(row.folder), row.expected) << row.name;
    // What the terminal's argument parser hands on: the folder with "\;" for each semicolon.
    EXPECT_EQ(ArgumentsOf(L"wt.exe " + TerminalFolderArgument(L"C:\\a b;c\\")),
              (std::vector<std::wstring>{L"wt.exe", L"-d", L"C:\\a b\\;c\\"}));
}

}  // namespace
}  // namespace quorl::ops
