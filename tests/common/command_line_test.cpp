/*
 * Checks two ways of quoting a program argument, one that puts quotes around each of these texts
 * and one that leaves plain ones bare, both against fixed results and by letting
 * CommandLineToArgvW parse them back.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

// What a program's parser reads back from "prog <argument>".
std::vector<std::wstring> ParsedBack(const std::wstring& argument) {
    int count = 0;
    // The first word of a command line is parsed by other rules, so a program name goes in front
    // and the loop starts at 1. Null, the sign of a failure, gives an empty list.
    LPWSTR* parsed = CommandLineToArgvW((L"prog " + argument).c_str(), &count);
    std::vector<std::wstring> out;
    for (int i = 1; parsed != nullptr && i < count; ++i) out.emplace_back(parsed[i]);
    LocalFree(parsed);
    return out;
}

TEST(CommandLineTest, ArgumentsAreQuotedSoThatTheProgramReadsThemBackUnchanged) {
    const struct {
        const char* name;
        std::wstring text;
        std::wstring quoted;
        std::wstring minimal;
    } rows[] = {
        {"a plain path", L"C:\\Work\\a.txt", L"\"C:\\Work\\a.txt\"", L"C:\\Work\\a.txt"},
        {"a blank", L"C:\\My Work\\a.txt", L"\"C:\\My Work\\a.txt\"", L"\"C:\\My Work\\a.txt\""},
        {"a trailing backslash is doubled", L"C:\\My Work\\", L"\"C:\\My Work\\\\\"", L"\"C:\\My Work\\\\\""},
        {"trailing backslashes are all doubled", L"C:\\x\\\\", L"\"C:\\x\\\\\\\\\"", L"C:\\x\\\\"},
        {"a quote is escaped", L"a\"b", L"\"a\\\"b\"", L"\"a\\\"b\""},
        {"backslashes before a quote are doubled", L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\"", L"\"a\\\\\\\\\\\"b\""},
        {"backslashes elsewhere stay", L"\\\\srv\\share", L"\"\\\\srv\\share\"", L"\\\\srv\\share"},
        {"a tab", L"a\tb", L"\"a\tb\"", L"\"a\tb\""},
        {"empty", L"", L"\"\"", L"\"\""},
        {"characters of cmd stay inside the quotes", L"a&b|c", L"\"a&b|c\"", L"a&b|c"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(QuoteCommandLineArgument(row.text), row.quoted) << row.name;
        EXPECT_EQ(CommandLineArgument(row.text), row.minimal) << row.name;
        EXPECT_EQ(ParsedBack(QuoteCommandLineArgument(row.text)), std::vector<std::wstring>{row.text}) << row.name;
        // An unquoted argument with cmd's characters is read back by the program all the same.
        EXPECT_EQ(ParsedBack(CommandLineArgument(row.text)), std::vector<std::wstring>{row.text}) << row.name;
    }
}

}  // namespace
}  // namespace quorl
