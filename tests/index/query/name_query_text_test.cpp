// The name part of a query text, rebuilt without its path scope, options and content words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/query/query.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// Runs query texts through NameQueryText and single tokens through IsSwitchToken, both from tables
// of rows. The first table fixes what is left of a whole text: words, quotes, bars and negation
// come back in one standard form, while the scope, the options and the content words go. The
// second table fixes the rule for options and content words on one token at a time. Expected and
// actual names both pass through EscapedNarrow before they are compared, so a failure prints them
// in that form.
TEST(NameQueryTextTest, RebuildsTheNamePart) {
    struct Case {
        const char* name;
        std::wstring_view text;
        std::wstring_view names;
    };
    // Kept terms are joined by one blank, and groups by a bar with a blank on each side. A group
    // left without terms takes its bar with it, so "a | content:x | b" gives "a | b". Just the
    // first plain absolute path is the scope: of path:C:\a and path:D:\b the second stays as a
    // term. Negation goes by parity, so three marks come out as one and two as none.
    const std::vector<Case> cases = {
        {"empty", L"", L""},
        {"blanks", L"  \t", L""},
        {"one name", L"Report", L"Report"},
        {"blanks and tabs become one blank", L"a \t  b", L"a b"},
        {"scope first", L"path:C:\\Users report", L"report"},
        {"scope last", L"report path:C:\\Users", L"report"},
        {"quoted scope value", L"path:\"C:\\Program Files\" x", L"x"},
        {"a second absolute path stays", L"path:C:\\a path:D:\\b x", L"path:D:\\b x"},
        {"a negated path stays", L"!path:C:\\x a", L"!path:C:\\x a"},
        {"a relative path stays", L"path:docs a", L"path:docs a"},
        {"a quoted path stays", L"\"path:C:\\x\" a", L"\"path:C:\\x\" a"},
        {"options dropped", L"ww: case: contentmode:any a", L"a"},
        {"negated option dropped", L"!ww: a", L"a"},
        {"chinese options dropped", L"\x5168\x8BCD: \x533A\x5206\x5927\x5C0F\x5199:x a", L"a"},
        {"bare option words stay", L"ww case contentmode", L"ww case contentmode"},
        {"content dropped", L"content:hello a", L"a"},
        {"bare and empty content dropped", L"content content: a", L"a"},
        {"quoted content value dropped", L"a content:\"x y\" b", L"a b"},
        {"negated content dropped", L"!content:x a", L"a"},
        {"chinese content dropped", L"\x5185\x5BB9:x \x5305\x542B:y a", L"a"},
        {"nopinyin stays", L"nopinyin: a", L"nopinyin: a"},
        {"keyword terms stay", L"ext:pdf size:>1mb dm:2024 type:image", L"ext:pdf size:>1mb dm:2024 type:image"},
        {"a quoted list value stays", L"ext:\"x y\" a", L"ext:\"x y\" a"},
        {"bars kept", L"a | b", L"a | b"},
        {"bars between words without blanks", L"a|b", L"a | b"},
        {"double bar once", L"a || b", L"a | b"},
        {"leading bar dropped", L"| a", L"a"},
        {"trailing bar dropped", L"a |", L"a"},
        {"a group of switches only leaves no bar", L"a | content:x | b", L"a | b"},
        {"a group of switches only at the end", L"a | content:x", L"a"},
        {"a group of switches only at the start", L"ww: | a", L"a"},
        {"a group of the scope only", L"a | path:C:\\x | b", L"a | b"},
        {"negation rebuilt", L"! a", L"!a"},
        {"double negation collapses", L"!!a !b", L"a !b"},
        {"triple negation", L"!!!a", L"!a"},
        {"quotes rebuilt", L"\"a b\" c", L"\"a b\" c"},
        {"negated quotes", L"!\"a b\"", L"!\"a b\""},
        {"an unclosed quote is closed", L"\"a b", L"\"a b\""},
        {"empty quotes stay", L"\"\" a", L"\"\" a"},
        {"quoted then unquoted", L"\"a\"b", L"\"a\" b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + quorl::test::EscapedNarrow(c.text));
        EXPECT_EQ(quorl::test::EscapedNarrow(NameQueryText(c.text)), quorl::test::EscapedNarrow(c.names));
    }
}

TEST(NameQueryTextTest, SwitchTokens) {
    struct Case {
        std::wstring_view text;
        // Quotes turn a switch into plain text: ww: counts when bare but not when quoted. Negation
        // does not matter, as the negated rows still count.
        bool quoted;
        bool negated;
        bool isSwitch;
    };
    // The options need their colon, so ww: counts and ww does not, while content counts with or
    // without one. A path: token is no switch, though the first test drops it as the scope, so
    // this answer alone does not tell what NameQueryText removes.
    const Case cases[] = {
        {L"ww:", false, false, true},
        {L"ww:x", false, true, true},
        {L"ww", false, false, false},
        {L"ww:", true, false, false},
        {L"CASE:", false, false, true},
        {L"contentmode:phrase", false, false, true},
        {L"contentmode", false, false, false},
        {L"content", false, false, true},
        {L"content:x", false, true, true},
        {L"\x5305\x542B", false, false, true},
        {L"content:x", true, false, false},
        {L"contents", false, false, false},
        {L"nopinyin:", false, false, false},
        {L"path:C:\\x", false, false, false},
        {L"ext:pdf", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quorl::test::EscapedNarrow(c.text));
        // The braces fill the token by position: text, quoted, negated. Both flags are bool, so
        // swapping them would still compile and test the wrong thing.
        EXPECT_EQ(IsSwitchToken({std::wstring(c.text), c.quoted, c.negated}), c.isSwitch);
    }
}

}  // namespace
}  // namespace quorl::index
