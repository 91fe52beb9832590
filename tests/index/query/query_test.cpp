/*
 * Checks how query text turns into groups of terms, how one file name is tested against one term,
 * and when one query counts as a narrowing of another. Most tests walk a table of named cases and
 * put the case name on the trace, so a failure names its row. Expected term texts are written
 * folded, which is why folding has tests of its own, from single units up to whole texts. The
 * shape tests parse a text first and then alter the parsed terms by hand, to reach filters that
 * their query texts do not set.
 */
#include "index/query/name_match.h"
#include "index/query/query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorl::index {
namespace {

// One term as the table writes it: text, comparison, path and negation.
struct ExpectedTerm {
    std::wstring_view text;
    NameMatch match;
    // The text is compared with the path instead of the name. A slash, a backslash or the path
    // keyword leads here.
    bool onPath;
    bool negated;
    // Expected true in the table below only for a Contains term on the name with at least two
    // units, while the query-wide flag is on: "ab" has it, "a" does not.
    bool pinyin;
};

// The views point at string literals, which live as long as the program, so rows can be copied
// into the vector without dangling.
struct ParseCase {
    const char* name;
    std::wstring_view query;
    // Outer list: the alternatives between bars. Inner list: the terms of one alternative. An
    // empty outer list is not the same as one group with an empty term: blanks give the first, a
    // pair of empty quotes the second.
    std::vector<std::vector<ExpectedTerm>> groups;
    // Keeps the case as typed, unlike the term texts, which are folded.
    std::wstring_view pathScope;
    bool pinyin;
};

TEST(ParseQueryTest, TermsGroupsAndFlags) {
    constexpr NameMatch C = NameMatch::Contains, E = NameMatch::Exact, W = NameMatch::Wildcard, N = NameMatch::None;
    // Only the first absolute path that is not negated becomes the scope: "path:C:\a path:D:\b"
    // gives the scope C:\a and an ordinary path term d:\b. Groups that end up empty are dropped,
    // so "a || b" gives two groups and not three. A bar splits even inside an unquoted token, but
    // within quotes it is a character.
    const std::vector<ParseCase> cases = {
        {"empty text", L"", {}, L"", true},
        {"blanks and tabs only", L"  \t ", {}, L"", true},
        {"plain term folded", L"Report", {{{L"report", C, false, false, true}}}, L"", true},
        {"single letter has no fuzzy match", L"a", {{{L"a", C, false, false, false}}}, L"", true},
        {"two plain terms in one group", L"Annual report",
         {{{L"annual", C, false, false, true}, {L"report", C, false, false, true}}}, L"", true},
        {"quoted term is exact and keeps blanks", L"\"Annual Report\"", {{{L"annual report", E, false, false, false}}},
         L"", true},
        {"unclosed quote runs to the end", L"\"a b", {{{L"a b", E, false, false, false}}}, L"", true},
        {"empty quotes give a term without a condition", L"\"\"", {{{L"", N, false, false, false}}}, L"", true},
        {"quoted then unquoted", L"\"a\"b", {{{L"a", E, false, false, false}, {L"b", C, false, false, false}}}, L"",
         true},
        {"star makes a wildcard", L"Re*RT", {{{L"re*rt", W, false, false, false}}}, L"", true},
        {"question mark makes a wildcard", L"name?.txt", {{{L"name?.txt", W, false, false, false}}}, L"", true},
        {"quoted wildcard stays a wildcard", L"\"a*b\"", {{{L"a*b", W, false, false, false}}}, L"", true},
        {"negated term", L"!tmp", {{{L"tmp", C, false, true, true}}}, L"", true},
        {"double negation cancels", L"!!tmp", {{{L"tmp", C, false, false, true}}}, L"", true},
        {"negation across a blank", L"! tmp", {{{L"tmp", C, false, true, true}}}, L"", true},
        {"lone negation is dropped", L"!", {}, L"", true},
        {"backslash makes a path term", L"docs\\readme", {{{L"docs\\readme", C, true, false, false}}}, L"", true},
        {"slash makes a path term", L"docs/readme", {{{L"docs/readme", C, true, false, false}}}, L"", true},
        {"path keyword", L"PATH:Docs", {{{L"docs", C, true, false, false}}}, L"", true},
        {"negated path keyword", L"!path:docs", {{{L"docs", C, true, true, false}}}, L"", true},
        {"absolute path scope", L"path:C:\\Users a", {{{L"a", C, false, false, false}}}, L"C:\\Users", true},
        {"long unc prefix of the scope", L"path:\\\\?\\UNC\\srv\\share", {}, L"\\\\srv\\share", true},
        {"second absolute path is a term", L"path:C:\\a path:D:\\b", {{{L"d:\\b", C, true, false, false}}},
         L"C:\\a", true},
        {"negated absolute path is a term", L"!path:C:\\x", {{{L"c:\\x", C, true, true, false}}}, L"", true},
        {"quoted value after a colon stays in the token", L"a ext:\"x y\" z",
         {{{L"a", C, false, false, false}, {L"", N, false, false, false}, {L"z", C, false, false, false}}}, L"", true},
        {"nopinyin switch", L"nopinyin: report", {{{L"report", C, false, false, false}}}, L"", false},
        {"nopinyin with a value is a term", L"nopinyin:x", {{{L"nopinyin:x", C, false, false, true}}}, L"", true},
        {"lone bar gives no group", L"|", {}, L"", true},
        {"bars without terms give no group", L"| |", {}, L"", true},
        {"trailing bar", L"a |", {{{L"a", C, false, false, false}}}, L"", true},
        {"double bar gives two groups", L"a || b",
         {{{L"a", C, false, false, false}}, {{L"b", C, false, false, false}}}, L"", true},
        {"leading bar", L"| a | b", {{{L"a", C, false, false, false}}, {{L"b", C, false, false, false}}}, L"", true},
        {"bar inside quotes is a character", L"\"a|b\"", {{{L"a|b", E, false, false, false}}}, L"", true},
        {"bar ends an unquoted token", L"ab|cd", {{{L"ab", C, false, false, true}}, {{L"cd", C, false, false, true}}},
         L"", true},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Query query = ParseQuery(c.query);
        // "nopinyin:" on its own turns the flag off for the whole query and leaves no term behind;
        // with a value attached, as in "nopinyin:x", it is plain text and the flag stays on.
        EXPECT_EQ(query.pinyin, c.pinyin);
        EXPECT_EQ(query.path_scope, c.pathScope);
        // ASSERT leaves the test here, because the loops below index the parsed groups by the
        // expected counts and would read past the end if there were fewer. The size check on each
        // group does the same for its terms.
        ASSERT_EQ(query.groups.size(), c.groups.size());
        for (size_t g = 0; g < c.groups.size(); ++g) {
            ASSERT_EQ(query.groups[g].size(), c.groups[g].size()) << "group " << g;
            for (size_t t = 0; t < c.groups[g].size(); ++t) {
                const QueryTerm& got = query.groups[g][t];
                const ExpectedTerm& want = c.groups[g][t];
                // Stacks on the case name already on the trace, so a failure shows both the case
                // and the term index.
                SCOPED_TRACE("term " + std::to_string(t));
                EXPECT_EQ(got.text, want.text);
                EXPECT_EQ(got.name_match, want.match);
                EXPECT_EQ(got.on_path, want.onPath);
                EXPECT_EQ(got.negated, want.negated);
                EXPECT_EQ(got.pinyin, want.pinyin);
            }
        }
    }
}

// Folding goes unit by unit and keeps the length, so an index into the folded text is also valid
// in the original. A surrogate pair counts as two units, and neither may change.
TEST(FoldCaseTest, OnlyAsciiCapitalsChange) {
    struct Case {
        const char* name;
        std::wstring_view text;
        std::wstring_view folded;
    };
    // A hex escape takes in every hex digit that follows it, so a letter from a to f placed
    // directly after one would become part of the character. Split the literal there if a row
    // needs that.
    const std::vector<Case> cases = {
        {"ascii", L"AbC-XyZ 09", L"abc-xyz 09"},
        {"latin letters with accents stay", L"\x00C4\x00C9", L"\x00C4\x00C9"},
        {"greek and cyrillic capitals stay", L"\x0391\x0410", L"\x0391\x0410"},
        {"full-width capital stays", L"\xFF21", L"\xFF21"},
        {"cjk and surrogates keep their units", L"\x62A5\x544A\xD83D\xDE00", L"\x62A5\x544A\xD83D\xDE00"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FoldCase(c.text), c.folded);
        EXPECT_EQ(FoldCase(c.text).size(), c.text.size());
    }
}

// The block fold must give the table's entry for every unit, whether the unit falls in an
// eight-unit block or in the tail after the last block, and must write nothing past the text.
TEST(FoldCaseTest, FoldIntoAgreesWithTheTableForEveryUnit) {
    // A Windows wchar_t has 16 bits, so 65536 entries hold each possible unit once, including zero
    // and lone surrogates. The index doubles as the unit's value.
    std::wstring every(65536, L'\0');
    for (size_t unit = 0; unit < every.size(); ++unit) every[unit] = static_cast<wchar_t>(unit);
    // Each start shifts the units by one place within the blocks and changes the tail. From 0
    // there are 65536 units, 8192 full blocks and no tail; from 1 there are 65535, which is 8191
    // blocks and a tail of seven; from 8 the tail is empty again.
    for (size_t skip = 0; skip < 9; ++skip) {
        SCOPED_TRACE("starting " + std::to_string(skip) + " units in");
        const std::wstring_view text = std::wstring_view(every).substr(skip);
        constexpr wchar_t kGuard = L'\xFFFF';
        // One unit longer than the text. FoldCaseInto gets a bare pointer and no buffer size, so
        // the extra unit is what reveals a write past the end.
        std::wstring out(text.size() + 1, kGuard);
        FoldCaseInto(text, out.data());
        size_t wrong = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (out[i] != FoldUnit(text[i])) {
                ADD_FAILURE() << "unit " << static_cast<unsigned>(text[i]) << " folded to " << static_cast<unsigned>(out[i]);
                // Ends only the unit loop after five reports, so a broken fold does not print
                // thousands of lines; the guard is still checked afterwards.
                if (++wrong == 5) break;
            }
        }
        EXPECT_EQ(out.back(), kGuard) << "written past the text";
    }
    // The table's own entries: only the ASCII capitals move.
    for (size_t unit = 0; unit < 65536; ++unit) {
        // Worked out without the table, since the loop above only shows that the block fold and
        // FoldUnit agree with each other. For example 'A' is 65 and must become 97, which is 'a'.
        const wchar_t expected = unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit + 32) : static_cast<wchar_t>(unit);
        ASSERT_EQ(FoldUnit(static_cast<wchar_t>(unit)), expected) << "unit " << unit;
    }
    // Short texts never reach a block.
    const std::pair<std::wstring_view, std::wstring_view> shortTexts[] = {{L"Q", L"q"}, {L"AbCdEfG", L"abcdefg"}};
    for (const auto& [text, folded] : shortTexts) {
        // Sized before the call, because the fold writes through the pointer and cannot grow the
        // string. The longer text has seven units, one short of a block.
        std::wstring out(text.size(), L'\0');
        FoldCaseInto(text, out.data());
        EXPECT_EQ(out, folded);
    }
}

TEST(MatchNameTextTest, EachComparison) {
    // SetName derives the comparison from the text and the quoted flag: quoted "report" must equal
    // the whole name, unquoted "report" may sit anywhere in it, and a star or question mark makes
    // a pattern.
    auto term = [](const wchar_t* text, bool quoted) {
        QueryTerm t;
        t.SetName(text, quoted);
        return t;
    };
    QueryTerm none;
    QueryTerm emptyContains;
    // Set by hand to pair Contains with an empty text; it must accept each name, as an empty text
    // is part of any string.
    emptyContains.name_match = NameMatch::Contains;
    QueryTerm fuzzy = term(L"bg", false);
    // Set directly, because the term does not come from the parser here. The letters "bg" do not
    // stand side by side in either test name, so only readings can produce a match.
    fuzzy.pinyin = true;
    struct Case {
        const char* name;
        QueryTerm term;
        std::wstring_view name_text;
        bool matches;
    };
    // In the backtracking row the second star first tries "abc" at index 4 of "xabyabxabc", fails
    // on the x, and has to move on to index 7, where the match reaches the end. The last row works
    // through the readings bei and guo, whose initials are b and g.
    const std::vector<Case> cases = {
        {"contains, folded", term(L"REPORT", false), L"Annual Report.pdf", true},
        {"contains, absent", term(L"draft", false), L"Annual Report.pdf", false},
        {"exact equals the whole folded name", term(L"report.pdf", true), L"Report.PDF", true},
        {"exact rejects a part", term(L"report", true), L"Report.pdf", false},
        {"wildcard star and question mark", term(L"re*r?.pdf", false), L"Report.pdf", true},
        {"wildcard must cover the whole name", term(L"re*rt", false), L"Report.pdf", false},
        {"wildcard star matches nothing too", term(L"report*", false), L"Report", true},
        {"wildcard backtracks over a false start", term(L"*ab*abc", false), L"xabyabxabc", true},
        {"question mark needs one unit", term(L"report?", false), L"Report", false},
        {"no name condition accepts", none, L"anything", true},
        {"empty contains text accepts", emptyContains, L"anything", true},
        {"pinyin needs a character with a reading", fuzzy, L"beige.txt", false},
        {"pinyin initials of Chinese characters", fuzzy, L"\x5317\x56FD.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchNameText(c.name_text, c.term), c.matches);
    }
    // Both letters do occur in this order in the name, so a match that merely skipped letters
    // would accept it. Kind 0 means no match.
    EXPECT_EQ(FuzzyNameMatch(L"Beijing", L"bj").kind, 0) << "Latin letters have no readings";
}


// Threads that reach the table first at the same moment all get the one table.
TEST(FoldCaseTest, CaseFoldTableIsBuiltOnceForAllThreads) {
    std::vector<const std::array<wchar_t, 65536>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of a vector that is already at full size, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &CaseFoldTable(); });
    // Must come before the slots are read, and before the vector goes away: destroying a thread
    // that is still joinable ends the program.
    for (std::thread& thread : threads) thread.join();
    // Compares addresses, since two separate tables with equal contents would otherwise go
    // unnoticed.
    for (const auto* table : seen) EXPECT_EQ(table, seen.front());
    EXPECT_EQ((*seen.front())[L'Q'], L'q');
    EXPECT_EQ((*seen.front())[0x00C4], 0x00C4);
    EXPECT_EQ(FoldUnit(L'Z'), (*seen.front())[L'Z']);
}

TEST(QueryShapeTest, IsSingleSimpleTermAndHasSizeOrDateTerm) {
    struct Case {
        const char* name;
        std::wstring_view text;
        std::function<void(QueryTerm&)> change;  // applied to every parsed term
        bool single;
        bool sizeOrDate;
    };
    // A function that does nothing instead of an empty std::function, which would throw when the
    // loop calls it.
    const auto none = [](QueryTerm&) {};
    // A simple query is one group with one term that compares the name by Contains or Exact,
    // without negation, path or filter. The pinyin flag does not count, and neither does
    // exclude_extensions while the extension list is empty.
    const std::vector<Case> cases = {
        {"plain term", L"report", none, true, false},
        {"quoted term", L"\"annual report\"", none, true, false},
        {"pinyin flag does not matter", L"bj", none, true, false},
        {"wildcard", L"re*", none, false, false},
        {"negated", L"!report", none, false, false},
        {"two terms", L"annual report", none, false, false},
        {"two groups", L"a | b", none, false, false},
        {"path term", L"docs\\a", none, false, false},
        {"empty query", L"", none, false, false},
        {"a term without a name condition", L"\"\"", none, false, false},
        {"folders only", L"report", [](QueryTerm& t) { t.folders_only = true; }, false, false},
        {"files only", L"report", [](QueryTerm& t) { t.files_only = true; }, false, false},
        {"extensions", L"report", [](QueryTerm& t) { t.extensions = {L"pdf"}; }, false, false},
        {"size", L"report", [](QueryTerm& t) { t.size_op = SizeOp::Greater; }, false, true},
        {"date", L"report", [](QueryTerm& t) { t.has_date = true; }, false, true},
        {"negated extensions only flag the list", L"report", [](QueryTerm& t) { t.exclude_extensions = true; }, true,
         false},
        {"size in the second group", L"a | b",
         [](QueryTerm& t) {
             // Only the second group gets a size condition, so a check that stopped at the first
             // group would miss it.
             if (t.text == L"b") t.size_op = SizeOp::Range;
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query query = ParseQuery(c.text);
        for (auto& group : query.groups) {
            for (QueryTerm& term : group) c.change(term);
        }
        EXPECT_EQ(query.IsSimpleNameQuery(), c.single);
        EXPECT_EQ(query.HasSizeOrDateTerms(), c.sizeOrDate);
    }
}

// Both arguments are raw query texts. Narrowing needs one plain term on each side, the same scope,
// and a new folded text that starts with the old one: "Rep" to "REPORT" passes, while "xrep" fails
// although it contains "rep".
TEST(QueryShapeTest, IsQueryNarrowing) {
    struct Case {
        const char* name;
        std::wstring_view previous;
        std::wstring_view next;
        bool narrows;
    };
    // The pinyin flag rules narrowing out because a longer text may match names the shorter one
    // missed. "r" is too short for the flag but "re" has it, so "re" can find a name by its
    // reading that holds no letter r. The Chinese texts narrow without the switch.
    const std::vector<Case> cases = {
        {"longer cjk text narrows", L"\x62A5\x544A", L"\x62A5\x544A\x5355", true},
        {"shorter text does not", L"\x62A5\x544A\x5355", L"\x62A5\x544A", false},
        {"the same text narrows", L"\x62A5\x544A", L"\x62A5\x544A", true},
        {"empty previous text", L"", L"\x62A5\x544A", false},
        {"blank previous text has no term", L"  ", L"\x62A5\x544A", false},
        {"empty new text", L"\x62A5\x544A", L"", false},
        {"pinyin flag on both", L"rep", L"repo", false},
        {"pinyin flag on the new one", L"r", L"re", false},
        {"pinyin off", L"nopinyin: rep", L"nopinyin: repo", true},
        {"pinyin off, compared after folding", L"nopinyin: Rep", L"nopinyin: REPORT", true},
        {"a different start", L"nopinyin: rep", L"nopinyin: xrep", false},
        {"quoted text is not a substring term", L"\x62A5\x544A", L"\"\x62A5\x544A\x5355\"", false},
        {"two terms", L"\x62A5\x544A", L"\x62A5\x544A \x5355", false},
        {"negated", L"\x62A5\x544A", L"!\x62A5\x544A\x5355", false},
        {"wildcard", L"\x62A5\x544A", L"\x62A5\x544A*", false},
        {"same scope", L"path:C:\\a \x62A5", L"path:C:\\a \x62A5\x544A", true},
        {"different scope", L"path:C:\\a \x62A5", L"path:C:\\b \x62A5\x544A", false},
        {"a scope added", L"\x62A5", L"path:C:\\a \x62A5\x544A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsQueryNarrowing(c.previous, c.next), c.narrows);
    }
}

}  // namespace
}  // namespace quorl::index
