/*
 * Checks two ways of trimming the ends of a text against the same inputs: TrimSpaces removes white
 * space in general, TrimBlanks only space, tab, CR and LF.
 */
#include "common/text_trim.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct TrimCase {
    const char* name;
    std::wstring_view input;
    std::wstring_view spaces_trimmed;
    std::wstring_view blanks_trimmed;
};

TEST(TextTrimTest, TrimsBothEndsAndKeepsTheInside) {
    const TrimCase cases[] = {
        {"empty", L"", L"", L""},
        {"nothing to trim", L"a b", L"a b", L"a b"},
        {"spaces only", L"   ", L"", L""},
        {"all four blanks around", L" \t\r\nab c\n\r\t ", L"ab c", L"ab c"},
        {"one unit", L" x ", L"x", L"x"},
        {"vertical tab and form feed are white space but not blanks", L"\vq\f", L"q", L"\vq\f"},
        {"inner tab kept", L"\ta\tb\t", L"a\tb", L"a\tb"},
        {"letters are not trimmed", L"xyz", L"xyz", L"xyz"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        // TrimSpaces changes its argument in place, so it gets a copy, and TrimBlanks still sees
        // the untouched input. For \vq\f the first gives q and the second leaves all three
        // characters.
        std::wstring text(c.input);
        quorl::TrimSpaces(text);
        EXPECT_EQ(text, c.spaces_trimmed);
        EXPECT_EQ(quorl::TrimBlanks(c.input), c.blanks_trimmed);
    }
}

// Names may begin or end with these on purpose; only the four JSON blanks are trimmed.
TEST(TextTrimTest, TrimBlanksKeepsOtherWhiteSpace) {
    EXPECT_EQ(quorl::TrimBlanks(L" \u00a0name\u3000 "), L"\u00a0name\u3000");
}

}  // namespace
