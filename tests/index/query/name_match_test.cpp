/*
 * Checks name matching and ranking against tables of cases: substring, whole-name, wildcard,
 * extension, size, date and pinyin matching, then the whole term and the score built on them. The
 * tests climb from single matchers to MatchNameText, MatchTerm and RankName, so a failure low down
 * usually explains those further up. Term texts are handed over already folded, while item names
 * keep their capitals. The pinyin matcher is also compared with a slower reference walk on
 * generated names, using a fixed seed so that each run repeats the same rounds.
 */
#include "index/query/name_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/query/pinyin_readings.h"

namespace quorl::index {
namespace {

// A term as the engine receives it: the text already folded, the comparison given.
QueryTerm TextTerm(std::wstring_view folded, NameMatch match) {
    // Whatever is not set here keeps its QueryTerm default, so the matcher under test sees a text
    // and a comparison and no further condition.
    QueryTerm term;
    term.text = folded;
    term.name_match = match;
    return term;
}

// One row of a matcher table. Both views must refer to storage that outlives the table: literals
// do, and computed strings need a named local.
struct NameCase {
    const char* name;
    std::wstring_view text;  // folded term text
    std::wstring_view itemName;
    bool holds;
};

// The folding is one-sided: the name is folded while it is compared and the text is taken as it
// stands. That is why the text "Report" fails even against "report", and why callers must fold
// first.
TEST(TermTestsTest, ContainsFolded) {
    // In the false-start row "aab" agrees with "aaab" for two units, fails on the third, and must
    // be tried again from unit 1, not from where it failed. The row with "pdfx" agrees up to the
    // end of "a.pdf", so a search that did not bound its start would read past the name.
    const std::vector<NameCase> cases = {
        {"empty text holds for any name", L"", L"anything", true},
        {"empty text holds for an empty name", L"", L"", true},
        {"name shorter than the text", L"report", L"repor", false},
        {"equal length", L"report", L"REPORT", true},
        {"at the start, folded", L"ann", L"Annual Report.pdf", true},
        {"at the end", L"pdf", L"Annual Report.PDF", true},
        {"in the middle across a blank", L"l r", L"Annual Report.pdf", true},
        {"absent", L"draft", L"Annual Report.pdf", false},
        {"a false start before the match", L"aab", L"aaab", true},
        {"the text's last unit would lie past the name", L"pdfx", L"a.pdf", false},
        {"cjk", L"\x62A5\x544A", L"2024\x5E74\x62A5\x544A\x5355.docx", true},
        {"non-ascii capitals are not folded", L"\x00E4", L"\x00C4rger", false},
        {"a folded text never matches a capital in the text", L"Report", L"report", false},
    };
    for (const NameCase& c : cases) {
        // The trace adds the row's name to a failure; without it each row would report the same
        // source line. EXPECT rather than ASSERT lets the remaining rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContainsFolded(c.itemName, TextTerm(c.text, NameMatch::Contains)), c.holds);
    }
}

// Exact asks for equal length as well as equal units, so an empty text holds for an empty name
// alone, unlike Contains, where it holds for any name.
TEST(TermTestsTest, EqualsFolded) {
    const std::vector<NameCase> cases = {
        {"whole name folded", L"report.pdf", L"Report.PDF", true},
        {"a part is not the name", L"report", L"Report.pdf", false},
        {"longer text", L"report.pdfx", L"Report.pdf", false},
        {"empty text and empty name", L"", L"", true},
        {"empty text and a name", L"", L"a", false},
        {"one unit differs", L"report.pdf", L"Report.pdg", false},
        {"non-ascii capital stays", L"\x00E4", L"\x00C4", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EqualsFolded(c.itemName, TextTerm(c.text, NameMatch::Exact)), c.holds);
    }
}

// A pattern has to cover the name from its first unit to its last. A star takes any number of
// units including none, a question mark takes exactly one, and a backslash is an ordinary unit, so
// a star can run across folders.
TEST(TermTestsTest, MatchWildcard) {
    // The backtracking row, traced: in "xabyabxabc" the first star takes x and "ab" matches units
    // 1 and 2. The second star tries "ab" at unit 4, meets x where c is due, goes back to that
    // star and finally finds "abc" at unit 7. Returning to the last star is enough, since earlier
    // stars need not be moved.
    const std::vector<NameCase> cases = {
        {"star and question mark", L"re*r?.pdf", L"Report.pdf", true},
        {"anchored at the end", L"re*rt", L"Report.pdf", false},
        {"anchored at the start", L"port*", L"Report", false},
        {"star matches nothing", L"report*", L"Report", true},
        {"only stars match an empty name", L"**", L"", true},
        {"question mark needs a unit", L"report?", L"Report", false},
        {"question mark matches any unit", L"?", L"\x62A5", true},
        {"backtracks to the last star", L"*ab*abc", L"xabyabxabc", true},
        {"no star to return to", L"abc", L"abd", false},
        {"rest of the pattern must be stars", L"a*b*", L"axxb", true},
        {"name used up before a letter", L"a*b*c", L"axxb", false},
        {"a star in the name is matched by the pattern's star", L"a*", L"a*b", true},
        {"path pattern over a full path", L"*\\docs\\*.txt", L"C:\\work\\docs\\a.txt", true},
        {"path pattern needs the folder", L"*\\docs\\*.txt", L"C:\\docs.txt", false},
        {"empty pattern and empty name", L"", L"", true},
        {"empty pattern and a name", L"", L"a", false},
        {"a run of stars is one star", L"a***b", L"axyb", true},
        {"a run of stars matches nothing too", L"a***b", L"ab", true},
        {"a run of stars still needs the end", L"a***b", L"axyc", false},
        {"stars after a run of stars", L"***a**", L"xxa", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchWildcard(c.itemName, TextTerm(c.text, NameMatch::Wildcard)), c.holds);
    }
}

// A pattern may have 256 units; a longer one matches nothing, whatever the name.
TEST(TermTestsTest, MatchWildcardPatternLength) {
    // These strings are named locals because the rows keep only views of them; a temporary built
    // inside a row would be gone before the loop reads it.
    const std::wstring marks256(256, L'?');
    const std::wstring marks257(257, L'?');
    // Without the length limit this pattern would match the empty name, as the shorter "**" does,
    // so its false result comes from the limit alone.
    const std::wstring stars257(257, L'*');
    // 1 + 254 + 1 = 256 units, the longest pattern allowed. The next string has one star more and
    // would mean the same once its stars were merged, so the pair shows that the limit counts the
    // units as given, not after runs of stars are collapsed.
    const std::wstring long256 = L"a" + std::wstring(254, L'*') + L"b";
    const std::wstring long257 = L"a" + std::wstring(255, L'*') + L"b";
    const std::wstring name256(256, L'x');
    const std::wstring name257(257, L'x');
    const std::vector<NameCase> cases = {
        {"256 question marks cover 256 units", marks256, name256, true},
        {"257 question marks are too long for 257 units", marks257, name257, false},
        {"257 stars are too long even for an empty name", stars257, L"", false},
        {"256 units with stars between two letters", long256, L"a-b", true},
        {"257 units with stars between two letters", long257, L"a-b", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchWildcard(c.itemName, TextTerm(c.text, NameMatch::Wildcard)), c.holds);
    }
}

// The extension is what follows the last dot of the last path component, folded and compared whole
// with each entry. A separator after the dot ends the search, so "dir.d\file" does not have the
// extension "d".
TEST(TermTestsTest, MatchExtensionTerm) {
    struct Case {
        const char* name;
        // An empty list means that the term has no extension condition, so it holds even for a
        // name without a dot. Entries are given folded and without their dot.
        std::vector<std::wstring> extensions;
        std::wstring_view itemName;
        bool holds;
    };
    // A dot at the very front counts like any other, so ".gitignore" has the extension
    // "gitignore". The rows with "tx" and "txt" run both ways, to catch a comparison that stops at
    // the shorter of the two.
    const std::vector<Case> cases = {
        {"no list holds for any name", {}, L"a.exe", true},
        {"no list holds for a name without a dot", {}, L"README", true},
        {"folded extension", {L"txt"}, L"Notes.TXT", true},
        {"one of several", {L"doc", L"pdf"}, L"a.pdf", true},
        {"only the last dot counts", {L"txt"}, L"a.txt.bak", false},
        {"the last dot's part", {L"bak"}, L"a.txt.bak", true},
        {"no dot has an empty extension", {L""}, L"README", true},
        {"no dot and a real entry", {L"txt"}, L"README", false},
        {"a final dot has an empty extension", {L""}, L"name.", true},
        {"a final dot against an entry", {L"txt"}, L"name.", false},
        {"a backslash before any dot", {L"d"}, L"dir.d\\file", false},
        {"a backslash before any dot has an empty extension", {L""}, L"dir.d\\file", true},
        {"a slash before any dot", {L"d"}, L"dir.d/file", false},
        {"a slash before any dot has an empty extension", {L""}, L"dir.d/file", true},
        {"dot file", {L"gitignore"}, L".gitignore", true},
        {"shorter extension", {L"txt"}, L"a.tx", false},
        {"longer extension", {L"tx"}, L"a.txt", false},
        {"cjk extension", {L"\x6587"}, L"a.\x6587", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryTerm term;
        term.extensions = c.extensions;
        EXPECT_EQ(MatchExtensionTerm(c.itemName, term), c.holds);
    }
}

// Checks each operator at its value and one step to either side where that decides the result,
// which is where a strict and a non-strict comparison differ.
TEST(TermTestsTest, MatchSizeTerm) {
    using S = SizeOp;
    struct Case {
        const char* name;
        SizeOp op;
        uint64_t value;
        // Read for Range alone. It is exclusive, and 0 stands for no upper bound, so 10 to 20
        // takes 10 and 19 but not 20, while 10 to 0 takes everything from 10 up.
        uint64_t upper;
        uint64_t size;
        bool holds;
    };
    // The rows with UINT64_MAX would fail if a bound were computed by adding one to a size, since
    // that sum wraps to 0. An operator outside the named ones leaves the size unrestricted instead
    // of refusing the item.
    const std::vector<Case> cases = {
        {"none", S::None, 5, 0, 0, true},
        {"equal", S::Equal, 5, 0, 5, true},
        {"equal, one less", S::Equal, 5, 0, 4, false},
        {"equal, one more", S::Equal, 5, 0, 6, false},
        {"greater", S::Greater, 5, 0, 6, true},
        {"greater, equal", S::Greater, 5, 0, 5, false},
        {"greater or equal, equal", S::AtLeast, 5, 0, 5, true},
        {"greater or equal, one less", S::AtLeast, 5, 0, 4, false},
        {"less", S::Less, 5, 0, 4, true},
        {"less, equal", S::Less, 5, 0, 5, false},
        {"less or equal, equal", S::AtMost, 5, 0, 5, true},
        {"less or equal, one more", S::AtMost, 5, 0, 6, false},
        {"range, at the value", S::Range, 10, 20, 10, true},
        {"range, below the value", S::Range, 10, 20, 9, false},
        {"range, just below the bound", S::Range, 10, 20, 19, true},
        {"range, at the bound", S::Range, 10, 20, 20, false},
        {"range without a bound", S::Range, 10, 0, UINT64_MAX, true},
        {"range without a bound, below", S::Range, 10, 0, 9, false},
        {"largest size", S::AtLeast, UINT64_MAX, 0, UINT64_MAX, true},
        {"unknown operator", static_cast<SizeOp>(7), 5, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryTerm term;
        term.size_op = c.op;
        term.size_value = c.value;
        term.size_max = c.upper;
        // Set in every row on purpose: a matcher that applied the flag itself would turn each
        // result round, and MatchTerm would then apply it twice. MatchTermTest covers the turned
        // results.
        term.exclude_size = true;  // the caller's to apply
        EXPECT_EQ(MatchSizeTerm(c.size, term), c.holds);
    }
}

// The range takes date_from and leaves out date_to, so two ranges that meet at one time never both
// hold for it. A date_to of 0 leaves the range open.
TEST(TermTestsTest, MatchDateTerm) {
    struct Case {
        const char* name;
        bool hasDate;
        uint64_t from;
        uint64_t to;
        uint64_t time;
        bool holds;
    };
    // Time 0 is an ordinary value at this level, as the last row shows with the range 0 to 1.
    // Refusing 0 as an unknown time belongs to MatchTerm, whose tests expect a range of 0 to 200
    // to reject it.
    const std::vector<Case> cases = {
        {"no date", false, 100, 200, 0, true},
        {"at the start", true, 100, 200, 100, true},
        {"before the start", true, 100, 200, 99, false},
        {"just before the end", true, 100, 200, 199, true},
        {"at the end", true, 100, 200, 200, false},
        {"open end", true, 100, 0, UINT64_MAX, true},
        {"open end, before the start", true, 100, 0, 99, false},
        {"from zero", true, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryTerm term;
        term.has_date = c.hasDate;
        term.date_from = c.from;
        term.date_to = c.to;
        term.exclude_date = true;  // the caller's to apply
        EXPECT_EQ(MatchDateTerm(c.time, term), c.holds);
    }
}

// The texts of the pinyin tests: 中国地图 (zhong guo di tu), abc中国, 银行 (yin hang), 长长 (chang
// chang), 重庆 (chong qing), 二〇二四 (er ling er si) and 𠂇 (zuo), written with a surrogate pair.
constexpr std::wstring_view kMap = L"\x4E2D\x56FD\x5730\x56FE";
// Three letters and two characters make five units, so "abczg" over the whole name gives length 5.
constexpr std::wstring_view kAbcChina = L"abc\x4E2D\x56FD";
// Its second character is read hang among other ways, and hang is not the first of them, so a
// matcher that looked at the first reading alone would miss "yinhang".
constexpr std::wstring_view kBank = L"\x94F6\x884C";
// The same character twice, so that one query could end at either; the match must end at the
// first.
constexpr std::wstring_view kLongLong = L"\x957F\x957F";
constexpr std::wstring_view kChongqing = L"\x91CD\x5E86";
constexpr std::wstring_view kYear = L"\x4E8C\x3007\x4E8C\x56DB";
// One character in two UTF-16 units. Starts and lengths count units, so a match on it has length
// 2.
constexpr std::wstring_view kZuo = L"\xD840\xDC87";

// The expected outcome of one pinyin match. Kind 0 is no match, 1 a match by whole syllables and 2
// a match with initials allowed; start and length are counted in units of the name.
struct FuzzyCase {
    const char* name;
    std::wstring_view itemName;
    std::wstring_view query;
    uint8_t kind;
    uint32_t start;
    uint32_t length;
};

// Start and length are compared only when a match is expected, so the rows for a miss may leave
// them at 0 without saying anything about them.
void ExpectFuzzy(const FuzzyCase& c, const FuzzyMatch& match) {
    EXPECT_EQ(match.kind, c.kind);
    if (c.kind != 0) {
        EXPECT_EQ(match.start, c.start);
        EXPECT_EQ(match.length, c.length);
    }
}

// FuzzyNameMatch tries whole syllables first and allows initials only if that fails, so kind 2
// also tells that the first pass found nothing. It tries neither unless the query has two ASCII
// letters side by side and the name has a character with a reading.
TEST(FuzzyNameMatchTest, SyllablesInitialsAndLetters) {
    const std::wstring thirteen(13, L'\x4E2D');
    std::wstring query64;
    // 12 times 5 is 60 units, and the four of "zhon" make 64, the longest query that is tried. The
    // last syllable is cut short, which is allowed at the end of the query, so all thirteen
    // characters match. One more g would complete it, yet 65 units are refused.
    for (int i = 0; i < 12; ++i) query64 += L"zhong";
    query64 += L"zhon";  // 64 units: twelve syllables and one cut short
    const std::wstring query65 = query64 + L"g";
    // In the row with "azuob" the name literal is split before its b, because b is a hexadecimal
    // digit and would otherwise be read as part of the escape in front of it.
    const std::vector<FuzzyCase> cases = {
        {"whole syllables", kMap, L"zhongguo", 1, 0, 2},
        {"initials only in the second pass", kMap, L"zg", 2, 0, 2},
        {"initials over all four characters", kMap, L"zgdt", 2, 0, 4},
        {"a syllable cut short at the end of the query", kMap.substr(0, 1), L"zhon", 1, 0, 1},
        {"the last syllable cut short after a whole one", kMap, L"zhongg", 1, 0, 2},
        {"letters typed as themselves, then initials", kAbcChina, L"abczg", 2, 0, 5},
        {"a match inside the name", kMap, L"ditu", 1, 2, 2},
        {"the query is folded", kMap, L"ZhongGuo", 1, 0, 2},
        {"a character typed as itself, then pinyin", kMap, L"\x4E2Dguo", 1, 0, 2},
        {"the second reading of a character", kBank, L"yinhang", 1, 0, 2},
        {"the first reading of another", kChongqing, L"chongqing", 1, 0, 2},
        {"the first character that completes the query ends the match", kLongLong, L"chang", 1, 0, 1},
        // d then 呆 (ai or dai), or 呆 alone: both end at 呆, and the earlier start wins.
        {"of the matches ending at one character the earliest start", L"d\x5446", L"dai", 1, 0, 2},
        {"the ideographic zero from the supplement", kYear, L"erling", 1, 0, 2},
        {"a surrogate pair is one character of two units", kZuo, L"zuo", 1, 0, 2},
        {"a surrogate pair between letters", L"a\xD840\xDC87" L"b", L"azuob", 1, 0, 4},
        {"a lone high surrogate is no character with a reading", L"\xD840zuo", L"zuo", 0, 0, 0},
        {"z alone never uses pinyin", kMap, L"z", 0, 0, 0},
        {"Chinese typed in Chinese is no pinyin", kMap, L"\x4E2D\x56FD", 0, 0, 0},
        {"no letters in a row", kMap, L"z g", 0, 0, 0},
        {"a Latin name has no reading", L"Beijing", L"bj", 0, 0, 0},
        {"wrong syllables", kMap, L"zhangguo", 0, 0, 0},
        {"an empty name", L"", L"zg", 0, 0, 0},
        {"a 64-unit query still tries pinyin", thirteen, query64, 1, 0, 13},
        {"a 65-unit query tries no pinyin", thirteen, query65, 0, 0, 0},
    };
    for (const FuzzyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFuzzy(c, FuzzyNameMatch(c.itemName, c.query));
    }
}

// Calls one pass directly, without the checks that FuzzyNameMatch makes first. A single letter can
// therefore align, and so can letters in a name that has no character with a reading.
TEST(FuzzyNameMatchTest, OnePassOfTheAlignment) {
    struct Case {
        FuzzyCase fuzzy;
        bool initials;
    };
    // The kind names the pass and not what the match used: "zhongguo" is spelled out in full, but
    // with initials allowed it still comes back as kind 2. FuzzyNameMatch reports 1 for it because
    // the stricter pass runs first.
    const std::vector<Case> cases = {
        {{"initials refused", kMap, L"zg", 0, 0, 0}, false},
        {{"initials allowed", kMap, L"zg", 2, 0, 2}, true},
        {{"whole syllables with initials allowed are kind 2", kMap, L"zhongguo", 2, 0, 2}, true},
        {{"initials mixed with syllables", kMap, L"zhonggdt", 2, 0, 4}, true},
        // The alignment itself has no two-letter rule; the fuzzy match adds it.
        {{"one letter aligns", kMap, L"z", 1, 0, 1}, false},
        {{"an empty query", kMap, L"", 0, 0, 0}, false},
        {{"letters against letters", L"xabcx", L"abc", 1, 1, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fuzzy.name);
        ExpectFuzzy(c.fuzzy, PinyinAlign(c.fuzzy.itemName, c.fuzzy.query, c.initials));
    }
}

// The code point at a name position and its units, a surrogate pair read as one.
std::pair<char32_t, size_t> ReferenceCodePoint(std::wstring_view name, size_t at) {
    // Going through char16_t keeps the value between 0 and 0xFFFF before it is widened, so the
    // surrogate tests below compare plain unsigned numbers.
    const char32_t unit = static_cast<char16_t>(name[at]);
    // The length test comes before the read of the second unit, so a high surrogate at the end of
    // the name is not read past. Such a lone unit is returned as itself with a length of 1, which
    // keeps the callers' loops moving.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < name.size() && name[at + 1] >= 0xDC00 &&
        name[at + 1] <= 0xDFFF) {
        // For the pair D840 DC87 this gives 0x40 << 10 = 0x10000, plus 0x87, plus 0x10000, which
        // is 0x20087.
        return {((unit - 0xD800) << 10) + (static_cast<char16_t>(name[at + 1]) - 0xDC00) + 0x10000, 2};
    }
    return {unit, 1};
}

// The alignment as first described, for the check below: every code point stepped, both arrays
// of query length + 1 starts refilled at each one, one pass at a time.
FuzzyMatch ReferenceAlign(std::wstring_view name, std::wstring_view query, bool initials) {
    // Marks a query length that no match has reached. Being the largest value, it loses to any
    // real start in the std::min below, so the first start needs no special case.
    constexpr uint32_t kNone = UINT32_MAX;
    const std::wstring folded = FoldCase(query);
    const size_t n = folded.size();
    if (n == 0) return {};
    // current[k] is the earliest name position from which the first k query units can be matched
    // so that they end exactly where the walk now stands. next holds the same for the position
    // after the character being read.
    std::vector<uint32_t> current(n + 1, kNone), next(n + 1, kNone);
    for (size_t at = 0; at < name.size();) {
        const auto [point, units] = ReferenceCodePoint(name, at);
        // Lets a match begin at this character. It has to be set each time, because every step
        // consumes at least one query unit and so nothing ever writes entry 0 of next.
        current[0] = static_cast<uint32_t>(at);
        // After the swap this array still holds the row of an earlier character. Starts left in it
        // would let a match skip over characters in the middle.
        std::fill(next.begin(), next.end(), kNone);
        const std::wstring unitsFolded = FoldCase(name.substr(at, units));
        const PinyinReading readings = PinyinReadings(point);
        for (size_t k = 0; k < n; ++k) {
            if (current[k] == kNone) continue;
            // Several ways can lead to the same query length, and the smallest start is kept. For
            // "dai" over d and 呆, the reading dai alone reaches 3 with start 1, while the letter d
            // followed by the reading ai reaches 3 with start 0, so the match starts at 0.
            auto reach = [&](size_t to) { next[to] = std::min(next[to], current[k]); };
            // The character typed as itself. A surrogate pair needs both its units in the query,
            // so with only one query unit left it cannot match this way.
            if (n - k >= units && folded.compare(k, units, unitsFolded) == 0) reach(k + units);
            for (size_t r = 0; r < readings.count; ++r) {
                const std::string_view syllable = readings.syllables[r];
                // An initial uses up one query unit for the whole character, which is how "zg"
                // covers 中国 in two steps.
                if (initials && folded[k] == static_cast<wchar_t>(syllable[0])) reach(k + 1);
                // The length falls short of the syllable only when the query runs out, and then k
                // + length is n. A syllable may thus be cut short at the end of the query but not
                // inside it: "zhongg" ends with a cut "guo", even in the pass without initials.
                const size_t length = std::min(n - k, syllable.size());
                bool same = true;
                for (size_t i = 0; i < length; ++i) same = same && folded[k + i] == static_cast<wchar_t>(syllable[i]);
                if (same) reach(k + length);
            }
        }
        // Moved on before the test below, so that at is the end of the match and at minus the
        // start is its length, with the last character counted in full.
        at += units;
        // Returning at the first character that completes the query settles which match wins: the
        // earliest end first, then the earliest start for that end. For "chang" over 长长 that is
        // the first character alone.
        if (next[n] != kNone) {
            FuzzyMatch match;
            match.kind = initials ? 2 : 1;
            match.start = next[n];
            match.length = static_cast<uint32_t>(at) - next[n];
            return match;
        }
        std::swap(current, next);
    }
    return {};
}

// Names and queries made of a few characters with one or several readings, letters, a character
// of two units and a character without a reading: the matcher, which passes over what cannot
// begin a match and walks both passes at once, gives what the plain walk gives.
TEST(FuzzyNameMatchTest, AgreesWithThePlainWalk) {
    // 中 zhong, 国 guo, 行 hang heng xing, 长 chang zhang, 呆 ai dai, 〇 ling xing yuan, 𠂇 zuo,
    // ぁ (no reading), and letters.
    const std::vector<std::wstring> pieces = {L"\x4E2D", L"\x56FD", L"\x884C", L"\x957F", L"\x5446", L"\x3007",
                                              L"\xD840\xDC87", L"\x3041", L"a", L"Z", L"g", L"h", L"_", L"d"};
    // Contains the syllables of the characters above, plus single letters that act as initials, as
    // typed letters or as misses.
    const std::vector<std::wstring> words = {L"zhong", L"guo", L"hang", L"xing", L"chang", L"zhang", L"ai", L"dai",
                                             L"ling", L"yuan", L"zuo", L"z", L"g", L"h", L"x", L"d", L"a", L"n"};
    // A fixed seed, so a round that fails fails again under the same number on the next run.
    uint32_t state = 7;
    auto next = [&state](uint32_t bound) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // platform. The next line drops the low eight bits, since the lowest bits of such a
        // generator repeat after very few steps.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    size_t matched = 0;
    for (int round = 0; round < 20000; ++round) {
        std::wstring name;
        for (uint32_t i = 0, count = 1 + next(6); i < count; ++i) name += pieces[next(pieces.size())];
        std::wstring query;
        for (uint32_t i = 0, count = 1 + next(3); i < count; ++i) {
            const std::wstring& word = words[next(words.size())];
            // Takes from one unit up to the whole word, so syllables cut short turn up at the end
            // of the query, where they may match, and in the middle, where the rest must be
            // explained some other way.
            query += word.substr(0, 1 + next(static_cast<uint32_t>(word.size())));
        }
        // About one query in eight ends in a Chinese character, which brings the comparison of a
        // character with itself into play after pinyin.
        if (next(8) == 0) query += L'\x4E2D';
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // Each pass is compared by itself first. A difference here points at the alignment, one
        // further down at the checks and the order of passes around it.
        for (const bool initials : {false, true}) {
            const FuzzyMatch expected = ReferenceAlign(name, query, initials);
            const FuzzyMatch got = PinyinAlign(name, query, initials);
            ASSERT_EQ(got.kind, expected.kind) << initials;
            ASSERT_EQ(got.start, expected.start) << initials;
            ASSERT_EQ(got.length, expected.length) << initials;
        }
        FuzzyMatch expected;
        // Repeats the conditions of FuzzyNameMatch around the reference. The 64-unit limit needs
        // no counterpart, as a query here has at most three words of five units and one character,
        // 16 in all.
        if (HasAdjacentAsciiLetters(query)) {
            bool read = false;
            for (size_t at = 0; at < name.size();) {
                const auto [point, units] = ReferenceCodePoint(name, at);
                read = read || PinyinReadings(point).count != 0;
                at += units;
            }
            // Without a character that has a reading the expected result stays empty, although the
            // reference would align plain letters with a name such as "ag".
            if (read) {
                expected = ReferenceAlign(name, query, false);
                if (expected.kind == 0) expected = ReferenceAlign(name, query, true);
            }
        }
        const FuzzyMatch got = FuzzyNameMatch(name, query);
        ASSERT_EQ(got.kind, expected.kind);
        ASSERT_EQ(got.start, expected.start);
        ASSERT_EQ(got.length, expected.length);
        // Adds one for each round with a match. Two matchers that never found anything would agree
        // in every round, so the count is checked after the loop.
        matched += got.kind != 0;
    }
    // The made-up names match often enough for the comparison to mean something.
    EXPECT_GT(matched, 500u);
}

// The pinyin half of a Contains term runs only when the plain search failed and the term allows it.
TEST(MatchNameTextTest, PinyinAfterThePlainSearch) {
    // Builds a Contains term with pinyin switched on or off, so that a pair of rows can differ in
    // that flag alone.
    auto contains = [](std::wstring_view folded, bool pinyin) {
        QueryTerm term = TextTerm(folded, NameMatch::Contains);
        term.pinyin = pinyin;
        return term;
    };
    // Thirteen times 中 against thirteen times zhong, 65 units: the plain search finds it in the
    // name that spells it, and pinyin would find it in the characters.
    const std::wstring thirteen(13, L'\x4E2D');
    std::wstring long65;
    for (int i = 0; i < 13; ++i) long65 += L"zhong";
    // The leading x keeps the text from being the whole name, so the row depends on a real
    // substring search. That search has no 64-unit limit; only the pinyin half does.
    const std::wstring spelled = L"x" + long65;
    struct Case {
        const char* name;
        QueryTerm term;
        std::wstring_view itemName;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"syllables", contains(L"zhongguo", true), kMap, true},
        {"initials", contains(L"zgdt", true), kMap, true},
        {"nopinyin leaves the term plain", contains(L"zhong", false), kMap.substr(0, 2), false},
        {"the same term with pinyin", contains(L"zhong", true), kMap.substr(0, 2), true},
        {"Chinese matches as a substring", contains(L"\x4E2D\x56FD", false), kMap, true},
        {"an exact term never uses pinyin", [] {
             // The letters "zg" would match these two characters by initials, so the false result
             // shows that the comparison rules pinyin out even with the flag set.
             QueryTerm term = TextTerm(L"zg", NameMatch::Exact);
             term.pinyin = true;
             return term;
         }(), kMap.substr(0, 2), false},
        {"a 65-unit text matches plainly", contains(long65, true), spelled, true},
        {"a 65-unit text tries no pinyin", contains(long65, true), thirteen, false},
        {"64 units still try pinyin", contains(std::wstring_view(long65).substr(0, 64), true), thirteen, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchNameText(c.itemName, c.term), c.holds);
    }
    // The same item and term are tried twice, and negation turns the pinyin match into a refusal.
    // It therefore applies to the joint result of both searches, not to the plain search alone,
    // which fails here.
    QueryTerm china = contains(L"zhongguo", true);
    EXPECT_TRUE(MatchTerm(L"C:\\maps\\" + std::wstring(kMap), kMap, false, 0, 0, china));
    china.negated = true;
    EXPECT_FALSE(MatchTerm(L"C:\\maps\\" + std::wstring(kMap), kMap, false, 0, 0, china));
}

// Items as the folder search hands them over; the path is the folder, a backslash and the name.
struct Item {
    std::wstring_view path;
    std::wstring_view name;
    bool folder = false;
    uint64_t size = 0;
    // The default of 0 counts as an unknown time, so an item that leaves it out fails a date term
    // and passes its negation.
    uint64_t modified = 0;
};

// The exclude flag turns round this one condition. It is separate from negated, which belongs to
// the name text, so a term can carry both.
QueryTerm ExtensionTerm(std::vector<std::wstring> extensions, bool exclude) {
    QueryTerm term;
    term.extensions = std::move(extensions);
    term.exclude_extensions = exclude;
    return term;
}

QueryTerm SizeTerm(SizeOp op, uint64_t value, bool exclude) {
    QueryTerm term;
    term.size_op = op;
    term.size_value = value;
    term.exclude_size = exclude;
    return term;
}

// A to of 0 leaves the range open at its end.
QueryTerm DateBoundsTerm(uint64_t from, uint64_t to, bool exclude) {
    QueryTerm term;
    term.has_date = true;
    term.date_from = from;
    term.date_to = to;
    term.exclude_date = exclude;
    return term;
}

// With onPath set, Contains and Exact are tried on each component of the path, and Wildcard on the
// path as a whole.
QueryTerm NameTerm(std::wstring_view folded, NameMatch match, bool onPath = false, bool negated = false) {
    QueryTerm term = TextTerm(folded, match);
    term.on_path = onPath;
    term.negated = negated;
    return term;
}

// A term holds only if each of its conditions does: kind, extension, size, date and name, every
// one with its own negation applied. Most rows set a single condition, so a failure points at one
// step.
TEST(MatchTermTest, EachStep) {
    QueryTerm folders;
    folders.folders_only = true;
    QueryTerm files;
    files.files_only = true;
    constexpr uint64_t kMb = 1024 * 1024;
    // Two conditions in one term. Its item is a file named "report", so the name holds and the
    // kind alone must refuse it.
    QueryTerm folderNamed = NameTerm(L"report", NameMatch::Contains);
    folderNamed.folders_only = true;
    struct Case {
        const char* name;
        QueryTerm term;
        Item item;
        bool holds;
    };
    // A folder fails a size condition whatever size it carries, and the negated condition then
    // takes it. Negated path terms hold only when no component matches, so one folder named "work"
    // is enough to refuse the item. Components are cut at both slashes and include the drive and
    // the name, which is why "work\a" can never be found inside one.
    const std::vector<Case> cases = {
        {"a term without conditions takes a file", {}, {L"C:\\d\\a.txt", L"a.txt"}, true},
        {"a term without conditions takes a folder", {}, {L"C:\\d", L"d", true}, true},
        {"folders only takes a folder", folders, {L"C:\\d", L"d", true}, true},
        {"folders only refuses a file", folders, {L"C:\\d\\a.txt", L"a.txt"}, false},
        {"files only refuses a folder", files, {L"C:\\d", L"d", true}, false},
        {"files only takes a file", files, {L"C:\\d\\a.txt", L"a.txt"}, true},
        {"the kind fails although the name holds", folderNamed, {L"C:\\report", L"report"}, false},
        {"ext txt takes a.TXT", ExtensionTerm({L"txt"}, false), {L"C:\\a.TXT", L"a.TXT"}, true},
        {"ext txt takes .txt", ExtensionTerm({L"txt"}, false), {L"C:\\.txt", L".txt"}, true},
        {"ext txt refuses a.txt.", ExtensionTerm({L"txt"}, false), {L"C:\\a.txt.", L"a.txt."}, false},
        {"ext txt refuses a.txt\\b", ExtensionTerm({L"txt"}, false), {L"C:\\a.txt\\b", L"a.txt\\b"}, false},
        {"ext txt refuses txt", ExtensionTerm({L"txt"}, false), {L"C:\\txt", L"txt"}, false},
        {"!ext txt takes a.md", ExtensionTerm({L"txt"}, true), {L"C:\\a.md", L"a.md"}, true},
        {"!ext txt refuses a.txt", ExtensionTerm({L"txt"}, true), {L"C:\\a.txt", L"a.txt"}, false},
        {"size:>1mb never takes a folder", SizeTerm(SizeOp::Greater, kMb, false), {L"C:\\d", L"d", true}, false},
        {"!size:>1mb takes every folder", SizeTerm(SizeOp::Greater, kMb, true), {L"C:\\d", L"d", true}, true},
        {"size:>1mb takes a larger file", SizeTerm(SizeOp::Greater, kMb, false),
         {L"C:\\a.iso", L"a.iso", false, kMb + 1}, true},
        {"!size:>1mb refuses a larger file", SizeTerm(SizeOp::Greater, kMb, true),
         {L"C:\\a.iso", L"a.iso", false, kMb + 1}, false},
        {"a date term refuses an unknown time", DateBoundsTerm(0, 200, false), {L"C:\\a", L"a"}, false},
        {"its negation takes an unknown time", DateBoundsTerm(0, 200, true), {L"C:\\a", L"a"}, true},
        {"a time inside the range", DateBoundsTerm(100, 200, false), {L"C:\\a", L"a", false, 0, 150}, true},
        {"a time at the open end", DateBoundsTerm(100, 0, false), {L"C:\\a", L"a", false, 0, UINT64_MAX}, true},
        {"a time at the exclusive end", DateBoundsTerm(100, 200, false), {L"C:\\a", L"a", false, 0, 200}, false},
        {"the negation refuses a time inside", DateBoundsTerm(100, 200, true), {L"C:\\a", L"a", false, 0, 150}, false},
        {"exact readme.md takes README.MD", NameTerm(L"readme.md", NameMatch::Exact),
         {L"C:\\README.MD", L"README.MD"}, true},
        {"exact readme.md refuses readme.md.bak", NameTerm(L"readme.md", NameMatch::Exact),
         {L"C:\\readme.md.bak", L"readme.md.bak"}, false},
        {"*.m? takes notes.md", NameTerm(L"*.m?", NameMatch::Wildcard), {L"C:\\notes.md", L"notes.md"}, true},
        {"*.m? takes x.mp", NameTerm(L"*.m?", NameMatch::Wildcard), {L"C:\\x.mp", L"x.mp"}, true},
        {"*.m? refuses notes.mdx", NameTerm(L"*.m?", NameMatch::Wildcard), {L"C:\\notes.mdx", L"notes.mdx"}, false},
        {"the name, not the path", NameTerm(L"work", NameMatch::Contains), {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"a negated name that is absent", NameTerm(L"draft", NameMatch::Contains, false, true),
         {L"C:\\report", L"report"}, true},
        {"a negated name that is there", NameTerm(L"port", NameMatch::Contains, false, true),
         {L"C:\\report", L"report"}, false},
        {"path: a folder component", NameTerm(L"work", NameMatch::Contains, true),
         {L"C:\\work\\a.txt", L"a.txt"}, true},
        {"path: the drive is a component", NameTerm(L"c:", NameMatch::Exact, true), {L"C:\\work\\a.txt", L"a.txt"},
         true},
        {"path: the name is a component", NameTerm(L"a.txt", NameMatch::Exact, true), {L"C:\\work\\a.txt", L"a.txt"},
         true},
        {"path: cut at slashes too", NameTerm(L"work", NameMatch::Exact, true), {L"C:/work/a.txt", L"a.txt"}, true},
        {"path: a component, not a run of them", NameTerm(L"work\\a", NameMatch::Contains, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path: absent", NameTerm(L"docs", NameMatch::Contains, true), {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path: negated, absent", NameTerm(L"docs", NameMatch::Contains, true, true),
         {L"C:\\work\\a.txt", L"a.txt"}, true},
        {"path: negated, there", NameTerm(L"work", NameMatch::Contains, true, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path wildcard over the whole path", NameTerm(L"*\\work\\*.txt", NameMatch::Wildcard, true),
         {L"C:\\Work\\a.txt", L"a.txt"}, true},
        {"path wildcard covers the whole path", NameTerm(L"work\\*.txt", NameMatch::Wildcard, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
        {"path wildcard, negated", NameTerm(L"*\\work\\*", NameMatch::Wildcard, true, true),
         {L"C:\\work\\a.txt", L"a.txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchTerm(c.item.path, c.item.name, c.item.folder, c.item.size, c.item.modified, c.term), c.holds);
    }
}

// Each expected score is a base, plus 24 less the name's length in units but not below 0, plus 40
// for a folder. The bases are 600 for the whole name, 500 for its start, 400 for a word start, 300
// for anywhere else, 200 for pinyin syllables, 150 for a wildcard, 100 for initials and 1 for no
// match. "my-report" has 9 units, so "rep" scores 400 + 15 = 415.
TEST(RankNameTest, Ladder) {
    const Query report = ParseQuery(L"report");
    Query negatedOnly = ParseQuery(L"!report");
    Query noName;
    // One group with one term that has no conditions: there is a term to look at but no name text
    // to score, so the base stays 1.
    noName.groups.push_back({QueryTerm{}});
    Query wildcardPinyin = ParseQuery(L"rep*");
    wildcardPinyin.groups[0][0].pinyin = true;  // the fuzzy match answers no, so the wildcard decides
    struct Case {
        const char* name;
        // A pointer to one of the queries declared in this test, which must outlive the table.
        // Null selects the query without groups.
        const Query* query;
        std::wstring_view itemName;
        bool directory;
        int score;
    };
    const Query exact = ParseQuery(L"\"report\"");
    // Two alternatives, of which only "port" is found. It sits inside "Report", so the score is
    // 300 + 18 = 318.
    const Query twoGroups = ParseQuery(L"zzz | port");
    // Both terms match "Report", one inside it and one as the whole name. The better one counts
    // and they are not added up: 600 + 18 = 618.
    const Query twoTerms = ParseQuery(L"port report");
    const std::wstring longName(30, L'x');
    // 30 units, past the 24 where the bonus ends, so the score stays at 500 and does not drop to
    // 494. Cut to 23 units, the same name gains 1.
    const std::wstring longReport = L"report" + std::wstring(24, L'x');
    Query rep;
    rep.groups.push_back({NameTerm(L"rep", NameMatch::Contains)});
    // Builds the query by hand so that the pinyin flag is set openly and a pair of rows can differ
    // in it alone: "zg" scores 120 with it and 21 without.
    auto pinyinQuery = [](std::wstring_view text, bool pinyin) {
        QueryTerm term = NameTerm(text, NameMatch::Contains);
        term.pinyin = pinyin;
        Query query;
        query.groups.push_back({term});
        return query;
    };
    const Query zhongguo = pinyinQuery(L"zhongguo", true);
    const Query zg = pinyinQuery(L"zg", true);
    const Query plainZg = pinyinQuery(L"zg", false);
    const std::vector<Case> cases = {
        {"rep: the whole name", &rep, L"rep", false, 621},
        {"rep: the start", &rep, L"report", false, 518},
        {"rep: a word start", &rep, L"my-report", false, 415},
        {"rep: anywhere", &rep, L"myreport", false, 316},
        {"rep: a folder named report", &rep, L"report", true, 558},
        {"pinyin with whole syllables", &zhongguo, kMap, false, 220},
        {"pinyin with initials", &zg, kMap, false, 120},
        {"pinyin on a folder", &zg, kMap, true, 160},
        {"no pinyin for a term without it", &plainZg, kMap, false, 21},
        {"the plain match beats pinyin", &zg, L"zg\x4E2D\x56FD", false, 520},
        {"whole name", &report, L"Report", false, 618},
        {"start of the name", &report, L"Report.txt", false, 514},
        {"after an underscore", &report, L"my_report.docx", false, 410},
        {"anywhere", &report, L"myreport", false, 316},
        {"a folder gains 40", &report, L"report", true, 658},
        {"no bonus at 24 units", &report, longReport, false, 500},
        {"a bonus of one at 23 units", &report, std::wstring_view(longReport).substr(0, 23), false, 501},
        {"after a hyphen following digits", &report, L"2024-report.pdf", false, 409},
        {"after a digit is not a word start", &report, L"1report", false, 317},
        {"after a cjk unit is not a word start", &report, L"\x5E74report", false, 317},
        {"after a blank", &report, L"My Report", false, 415},
        {"the start beats a later word start", &report, L"report-report", false, 511},
        {"no match scores 1", &report, L"draft", false, 20},
        {"no match on a long folder name", &report, longName, true, 41},
        {"negated terms do not score", &negatedOnly, L"report", false, 19},
        {"a term without a name condition does not score", &noName, L"report", false, 19},
        {"a query without groups", nullptr, L"report", false, 19},
        {"quoted whole name", &exact, L"REPORT", false, 618},
        {"quoted text inside a name", &exact, L"report.txt", false, 514},
        {"wildcard", &wildcardPinyin, L"Report.txt", false, 164},
        {"wildcard miss without a fuzzy match", &wildcardPinyin, L"draft", false, 20},
        {"the best group", &twoGroups, L"Report", false, 318},
        {"the best term", &twoTerms, L"Report", false, 618},
    };
    const Query empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Query& query = c.query ? *c.query : empty;
        EXPECT_EQ(RankName(c.itemName, c.directory, query), c.score);
    }
    // An empty name gets the full length bonus on top of the base for no match, 1 + 24 = 25, which
    // shows that the bonus does not depend on a match.
    EXPECT_EQ(RankName({}, false, report), 25);
}

}  // namespace
}  // namespace quorl::index
