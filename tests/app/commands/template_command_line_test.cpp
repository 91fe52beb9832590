// The command line of a "New" template with a command: the template's own variables expanded, the
// new item's path one quoted argument whether "%1" stands quoted, bare or not at all, and nothing
// of the path expanded. Each line is read back by the system's own parser.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/template_command_line.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// Splits a line as a started program would see it. The parser returns one block that holds the
// array and its strings, so each string is copied out before LocalFree runs; a failed parse gives
// an empty vector, which matches no row.
std::vector<std::wstring> Arguments(const std::wstring& line) {
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(line.c_str(), &count), &LocalFree);
    std::vector<std::wstring> arguments;
    if (!argv) return arguments;
    for (int i = 0; i < count; ++i) arguments.emplace_back(argv.get()[i]);
    return arguments;
}

TEST(TemplateCommandLine, TheNewPathIsOneQuotedArgumentAndNeverExpanded) {
    // Both variables named in the path `percent` are defined here. An undefined name would stay as
    // it is even if the path were expanded, and the row would prove nothing.
    test::ScopedEnvironment tools(L"QUORL_TEST_TEMPLATE_TOOLS", L"C:\\Tools");
    test::ScopedEnvironment path(L"PATH", L"C:\\Windows\\system32;C:\\Windows");
    const std::wstring spaced = L"C:\\My Work\\New Quorl doc.qtest";
    const std::wstring percent = L"C:\\temp\\%PATH%\\%QUORL_TEST_TEMPLATE_TOOLS%\\New doc.qtest";
    // `line` fixes the exact text and `arguments` what the parser makes of it, so a line that
    // looks right but splits wrongly still fails.
    struct Case {
        const char* name;
        std::wstring command;
        std::wstring newPath;
        std::wstring line;
        std::vector<std::wstring> arguments;
    };
    // The quotes go around the path alone, even in the middle of a word: /out:%1 becomes
    // /out:"C:\My Work\New Quorl doc.qtest", which the parser reads as one argument. Inside
    // "--out=%1" no second pair is added, since it would close the open quote and split the path
    // at its spaces. A second %1 stays as plain text.
    const Case cases[] = {
        {"bare_placeholder", L"maker.exe %1", spaced, L"maker.exe \"" + spaced + L"\"", {L"maker.exe", spaced}},
        {"quoted_placeholder_gives_the_same", L"maker.exe \"%1\"", spaced, L"maker.exe \"" + spaced + L"\"",
         {L"maker.exe", spaced}},
        {"no_placeholder_appends_it", L"maker.exe /new", spaced, L"maker.exe /new \"" + spaced + L"\"",
         {L"maker.exe", L"/new", spaced}},
        {"folder_named_like_variables_stays_literal", L"maker.exe %1", percent, L"maker.exe \"" + percent + L"\"",
         {L"maker.exe", percent}},
        {"own_variables_expanded_around_the_path",
         L"%QUORL_TEST_TEMPLATE_TOOLS%\\maker.exe %1 /log %QUORL_TEST_TEMPLATE_TOOLS%\\log.txt", percent,
         L"C:\\Tools\\maker.exe \"" + percent + L"\" /log C:\\Tools\\log.txt",
         {L"C:\\Tools\\maker.exe", percent, L"/log", L"C:\\Tools\\log.txt"}},
        {"quoted_program_and_placeholder", L"\"%QUORL_TEST_TEMPLATE_TOOLS%\\My Maker.exe\" \"%1\" -q", spaced,
         L"\"C:\\Tools\\My Maker.exe\" \"" + spaced + L"\" -q", {L"C:\\Tools\\My Maker.exe", spaced, L"-q"}},
        {"placeholder_inside_an_option", L"maker.exe /out:%1", spaced, L"maker.exe /out:\"" + spaced + L"\"",
         {L"maker.exe", L"/out:" + spaced}},
        {"placeholder_inside_a_quoted_option", L"maker.exe \"--out=%1\"", spaced,
         L"maker.exe \"--out=" + spaced + L"\"", {L"maker.exe", L"--out=" + spaced}},
        {"only_the_first_placeholder", L"maker.exe %1 %1", L"C:\\a.qtest", L"maker.exe \"C:\\a.qtest\" %1",
         {L"maker.exe", L"C:\\a.qtest", L"%1"}},
        {"unknown_variable_stays", L"%QUORL_TEST_NO_SUCH_VARIABLE%\\maker.exe %1", L"C:\\a.qtest",
         L"%QUORL_TEST_NO_SUCH_VARIABLE%\\maker.exe \"C:\\a.qtest\"",
         {L"%QUORL_TEST_NO_SUCH_VARIABLE%\\maker.exe", L"C:\\a.qtest"}},
    };
    for (const Case& c : cases) {
        const std::wstring line = TemplateCommandLine(c.command, c.newPath);
        EXPECT_EQ(test::Narrow(line), test::Narrow(c.line)) << c.name;
        // The path has to come back from the parser unchanged, with its spaces and percent signs.
        EXPECT_EQ(Arguments(line), c.arguments) << c.name;
    }
}

}  // namespace
}  // namespace quorl
