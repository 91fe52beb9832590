#include "app/open_path.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text.h"

namespace quorl {
namespace {

TEST(OpenPathTest, StripQuotesRemovesSurroundingQuotesRepeatedly) {
    const struct {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    } rows[] = {
        {"plain", L"C:\\work", L"C:\\work"},
        {"quoted", L"\"C:\\work\"", L"C:\\work"},
        {"twice quoted", L"\"\"C:\\work\"\"", L"C:\\work"},
        {"only a leading quote", L"\"C:\\work", L"C:\\work"},
        {"only a trailing quote", L"C:\\work\"", L"C:\\work"},
        {"a quote inside stays", L"\"C:\\a\"b\"", L"C:\\a\"b"},
        {"one quote", L"\"", L""},
        {"two quotes", L"\"\"", L""},
        {"empty", L"", L""},
    };
    for (const auto& row : rows) EXPECT_EQ(StripQuotes(row.text), std::wstring(row.expected)) << row.name;
}

}  // namespace
}  // namespace quorl
