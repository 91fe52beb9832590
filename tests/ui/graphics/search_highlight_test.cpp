/*
 * Checks the marking of search matches in displayed names, from the typed text to the drawn
 * pixels. HighlightTerms turns words and query into terms, FindHighlightRanges turns a name and
 * its terms into sorted runs of units, and MapHighlightRanges carries those runs over to a text
 * displayed in place of the name. Tables with hand-counted runs cover the known edges, and a fixed
 * pseudo-random sequence compares both steps with plain unit-by-unit versions. The last part draws
 * into a real window, reads back pixels, spacing and brushes, and relies on DrawNameHighlights
 * running before the layout itself is drawn.
 */
#include "ui/graphics/search_highlight.h"

#include "tests/support/render_harness.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_hit_test.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/highlight_terms.h"
#include "index/query/name_match.h"

#include <dwrite_1.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using Ranges = std::vector<HighlightRange>;

// The two inputs are read differently: words become at most one term, taken as a phrase, while the
// query is split into terms with its own operators.
struct TermsCase {
    const char* name;
    std::wstring words;
    std::wstring query;
    // text and comparison of each term, in order
    std::vector<std::pair<std::wstring, index::NameMatch>> terms;
};

TEST(HighlightTermsTest, WordsAndQueryTerms) {
    constexpr auto C = index::NameMatch::Contains, E = index::NameMatch::Exact, W = index::NameMatch::Wildcard;
    // The typed words are folded, stripped of tags and joined, so report #draft 2024 looks for the
    // single text "report 2024" and not for two separate words. Query terms come after it, and
    // both sides of a | are collected into one flat list. What cannot be found in a name, such as
    // path, negated and colon terms, gives no term at all.
    const std::vector<TermsCase> cases = {
        {"tags are left out of the words", L"report #draft 2024", L"", {{L"report 2024", C}}},
        {"words are folded and joined by one blank", L"  Annual\t\tREPORT ", L"", {{L"annual report", C}}},
        {"a lone hash is kept", L"a # b", L"", {{L"a # b", C}}},
        {"words with a star are a wildcard", L"re*rt", L"", {{L"re*rt", W}}},
        {"words with a question mark are a wildcard", L"rep?rt", L"", {{L"rep?rt", W}}},
        {"only tags give no words term", L"#draft #x", L"", {}},
        {"query terms follow the words term", L"ann", L"Report \"Final\" re*rt", {{L"ann", C}, {L"report", C},
                                                                                {L"final", E}, {L"re*rt", W}}},
        {"every group is walked", L"", L"a | b", {{L"a", C}, {L"b", C}}},
        {"negated terms are dropped", L"", L"!tmp keep", {{L"keep", C}}},
        {"path terms are dropped", L"", L"path:docs docs\\readme keep", {{L"keep", C}}},
        {"terms with a colon are dropped", L"", L"ext:pdf size:>1mb keep", {{L"keep", C}}},
        {"empty quotes give no term", L"", L"\"\"", {}},
        {"nothing typed", L"", L"", {}},
    };
    for (const TermsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<index::QueryTerm> terms = HighlightTerms(c.words, c.query);
        // The sizes have to agree before the loop indexes both lists.
        ASSERT_EQ(terms.size(), c.terms.size());
        for (size_t i = 0; i < terms.size(); ++i) {
            EXPECT_EQ(terms[i].text, c.terms[i].first) << "term " << i;
            EXPECT_EQ(terms[i].name_match, c.terms[i].second) << "term " << i;
            // Terms that are negated or apply to the path must be left out of the list, not
            // returned with their flags set.
            EXPECT_FALSE(terms[i].negated);
            EXPECT_FALSE(terms[i].on_path);
        }
    }
    // The words term carries no flag at all, so no fuzzy match widens it.
    const std::vector<index::QueryTerm> words = HighlightTerms(L"report", L"");
    ASSERT_EQ(words.size(), 1u);
    // Query terms may carry the pinyin flag, which also lets a name match through syllables or
    // initials. The typed words must not, so typing zhongguo as a word marks no Chinese
    // characters.
    EXPECT_FALSE(words[0].pinyin);
}

// The first field labels the case; name_text is the text that is searched.
struct FindCase {
    const char* name;
    std::wstring name_text;
    std::wstring words;
    std::wstring query;
    Ranges ranges;
};

TEST(FindHighlightRangesTest, MarksEveryMatch) {
    // Ranges are start and length in UTF-16 units: in "Annual Report.pdf" the match starts after
    // seven units, giving {7, 6}. Overlapping and touching matches join, so aa in aaa is found at
    // 0 and 1 and gives {0, 3}. A wildcard has to cover the whole name before its pieces are
    // marked, so re*rt marks {0, 2} and {4, 2} in "Report" but nothing in "Report.pdf".
    const std::vector<FindCase> cases = {
        {"one plain term", L"Annual Report.pdf", L"report", L"", {{7, 6}}},
        {"overlapping occurrences merge", L"aaa", L"aa", L"", {{0, 3}}},
        {"wildcard pieces are marked apart", L"Report", L"", L"re*rt", {{0, 2}, {4, 2}}},
        {"touching matches of two terms merge", L"Annual", L"", L"ann ual", {{0, 6}}},
        {"every occurrence of a term", L"ab-ab-ab", L"ab", L"", {{0, 2}, {3, 2}, {6, 2}}},
        {"exact term marks the whole name", L"Report.pdf", L"", L"\"report.pdf\"", {{0, 10}}},
        {"exact term that does not match marks nothing", L"Report.pdf", L"", L"\"report\"", {}},
        {"wildcard that does not match marks nothing", L"Report.pdf", L"", L"re*rt", {}},
        {"a term that misses marks nothing but others do", L"Annual Report", L"", L"draft annual", {{0, 6}}},
        {"question mark splits pieces too", L"Report", L"", L"rep?rt", {{0, 3}, {4, 2}}},
        {"folded matching of capitals", L"REPORT", L"report", L"", {{0, 6}}},
        {"empty name", L"", L"report", L"", {}},
        {"no terms", L"Annual Report.pdf", L"", L"", {}},
        {"negated term marks nothing", L"tmp.txt", L"", L"!tmp", {}},
        {"a name longer than the short buffer", std::wstring(290, L'x') + L"Report", L"report", L"", {{290, 6}}},
        {"overlaps across a long name", std::wstring(300, L'a'), L"aa", L"", {{0, 300}}},
        {"cjk term", L"\x5E74\x5EA6\x62A5\x544A.pdf", L"\x62A5\x544A", L"", {{2, 2}}},
        {"a run across the first 64 units", std::wstring(60, L'x') + L"Report-x", L"report", L"", {{60, 6}}},
        {"a run ending the name at 64 units", std::wstring(58, L'x') + L"Report", L"report", L"", {{58, 6}}},
        {"runs on both sides of unit 64", std::wstring(62, L'x') + L"ab-ab", L"ab", L"", {{62, 2}, {65, 2}}},
        {"a match past the last block of eight starts", L"abcdefghijreport", L"report", L"", {{10, 6}}},
        {"first and last units in place, middle not", L"rxxxxt report", L"report", L"", {{7, 6}}},
        {"a one-unit term", L"banana", L"a", L"", {{1, 1}, {3, 1}, {5, 1}}},
        {"a one-unit name", L"A", L"a", L"", {{0, 1}}},
        {"a term longer than the name", L"rep", L"report", L"", {}},
        // 中国地图 after four digits: the query's syllables and initials mark the characters they
        // matched; the typed words carry no pinyin.
        {"pinyin syllables mark their characters", L"2024\x4E2D\x56FD\x5730\x56FE.pdf", L"", L"zhongguo", {{4, 2}}},
        {"pinyin initials mark their characters", L"2024\x4E2D\x56FD\x5730\x56FE.pdf", L"", L"zgdt", {{4, 4}}},
        {"a character of two units is marked whole", L"x\xD840\xDC87.txt", L"", L"zuo", {{1, 2}}},
        {"typed words match no pinyin", L"2024\x4E2D\x56FD\x5730\x56FE.pdf", L"zhongguo", L"", {}},
    };
    // Goes through HighlightTerms instead of building terms by hand, so each case checks both
    // steps together.
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindHighlightRanges(c.name_text, HighlightTerms(c.words, c.query)), c.ranges);
    }
}

// A name of alternating marked and unmarked units has as many runs as a name of its length can
// have; the longest short name and the first long one both give every run.
TEST(FindHighlightRangesTest, AsManyRunsAsTheNameCanHold) {
    // Every second unit is marked, which gives (length + 1) / 2 runs: 128 for 255 and 256 units,
    // 129 for 257 and 300 for 600. Storage sized for fewer runs would lose the last ones.
    for (const size_t length : {255u, 256u, 257u, 600u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::wstring name;
        Ranges expected;
        for (size_t i = 0; i < length; ++i) {
            // The dot between two letters keeps neighbouring matches from touching and merging
            // into one run.
            name += i % 2 == 0 ? L'a' : L'.';
            if (i % 2 == 0) expected.push_back({static_cast<uint32_t>(i), 1});
        }
        EXPECT_EQ(FindHighlightRanges(name, HighlightTerms(L"a", L"")), expected);
    }
}

// The marking as written out unit by unit, with plain searches, one bool per unit.
Ranges ReferenceFind(const std::wstring& name, const std::vector<index::QueryTerm>& terms) {
    // Without a name or terms there is nothing to mark, and the result is an empty list.
    if (name.empty() || terms.empty()) return {};
    std::vector<bool> marks(name.size(), false);
    // Positions found in the folded text are used as positions in the name, so this relies on
    // folding that keeps the number of units.
    const std::wstring folded = index::FoldCase(name);
    auto markPiece = [&](const std::wstring& piece) {
        // A wildcard such as *ar* begins and ends with an empty piece, which has no units to mark.
        if (piece.empty()) return;
        // Searching on from at + 1 and not from the end of the match finds overlapping occurrences
        // too: aba in ababa is found at 0 and at 2, and together they mark all five units.
        for (size_t at = folded.find(piece); at != std::wstring::npos; at = folded.find(piece, at + 1)) {
            for (size_t i = at; i < at + piece.size(); ++i) marks[i] = true;
        }
    };
    for (const index::QueryTerm& term : terms) {
        // The whole term has to match before its pieces count. Otherwise the re of re*rt would be
        // marked in a name that the wildcard does not match.
        if (!index::MatchNameText(name, term)) continue;
        // The fuzzy result is used only when the literal text does not occur in the name; where it
        // does occur, the plain marking below is enough.
        if (term.name_match == index::NameMatch::Contains && term.pinyin && folded.find(term.text) == std::wstring::npos) {
            const index::FuzzyMatch fuzzy = index::FuzzyNameMatch(name, term.text);
            // Kind 0 stands for no fuzzy match. The check against the length of the name keeps the
            // loop inside marks.
            if (fuzzy.kind != 0 && fuzzy.start + fuzzy.length <= name.size()) {
                for (size_t i = fuzzy.start; i < fuzzy.start + fuzzy.length; ++i) marks[i] = true;
            }
        }
        // Contains and exact terms are one piece. A matching exact term equals the folded name, so
        // marking its text marks the whole name.
        if (term.name_match != index::NameMatch::Wildcard) {
            markPiece(term.text);
            continue;
        }
        // Cuts the pattern at each star and question mark. A piece is then marked wherever it
        // occurs, not only where the wildcard needed it: b*a on bba marks both b units and the a,
        // giving {0, 3}.
        std::wstring piece;
        for (const wchar_t unit : term.text) {
            if (unit == L'*' || unit == L'?') {
                markPiece(piece);
                piece.clear();
            } else {
                piece += unit;
            }
        }
        // The piece after the last star or question mark has no separator behind it to trigger the
        // marking, so it is handled here.
        markPiece(piece);
    }
    return RangesFromMarks(marks);
}

// The carrying over as written out: every displayed unit looks up the matched unit it stands for.
Ranges ReferenceMap(const std::wstring& matched, const std::wstring& displayed, const Ranges& ranges) {
    if (ranges.empty()) return {};
    // Equal texts return the ranges as they are, without going through the marks; they are neither
    // merged nor cut at the end of the text.
    if (matched == displayed) return ranges;
    // Bounds the common prefix, and what is left of it bounds the common suffix.
    const size_t shorter = std::min(matched.size(), displayed.size());
    size_t prefix = 0;
    while (prefix < shorter && matched[prefix] == displayed[prefix]) ++prefix;
    size_t suffix = 0;
    // The suffix may use only what the prefix has left over in the shorter text. For aa and aaa
    // the prefix takes both units, so the suffix stays 0; otherwise the same matched unit would
    // stand for two displayed ones.
    while (suffix < shorter - prefix &&
           matched[matched.size() - 1 - suffix] == displayed[displayed.size() - 1 - suffix]) {
        ++suffix;
    }
    std::vector<bool> marks(displayed.size(), false);
    for (size_t k = 0; k < displayed.size(); ++k) {
        // npos stands for a displayed unit in the differing middle, which has no counterpart in
        // the matched text and stays unmarked.
        size_t from = std::wstring::npos;
        if (k < prefix) {
            from = k;
        } else if (k >= displayed.size() - suffix) {
            // Counts from the end of both texts. With "Report.pdf" (10 units) shown as "Final
            // Report.pdf" (16), unit 6 looks up 6 + 10 - 16 = 0. Adding before subtracting keeps
            // the unsigned value from passing below zero.
            from = k + matched.size() - displayed.size();
        }
        if (from == std::wstring::npos) continue;
        for (const HighlightRange& range : ranges) {
            // The sum is formed in size_t, so a range near the top of the 32-bit values does not
            // wrap around and lose its units.
            if (from >= range.start && from < static_cast<size_t>(range.start) + range.length) marks[k] = true;
        }
    }
    return RangesFromMarks(marks);
}

// A fixed sequence of names and texts, so that every run checks the same ones.
struct Sequence {
    // A fixed start value makes the whole run repeatable. Each draw moves the state on, so an
    // added or removed call to Next changes all the names and texts that follow it.
    uint32_t state = 2024;
    uint32_t Next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. The bound must not be zero.
        return (state >> 8) % bound;
    }
    // Few distinct units, so that terms occur often, overlap and nearly match; a capital and a
    // Han character among them.
    std::wstring Text(size_t length) {
        static constexpr wchar_t kUnits[] = {L'a', L'b', L'A', L'r', L'.', L'\x62A5'};
        std::wstring text;
        // The 6 has to equal the number of entries in kUnits; a larger bound would read past the
        // array, a smaller one would leave units unused.
        for (size_t i = 0; i < length; ++i) text += kUnits[Next(6)];
        return text;
    }
};

// Names of every length up to past the short buffer, against the plain forms above: matches
// anywhere in a block of eight starts or in the tail after it, runs across 64-unit words, and
// displayed texts that differ from the name at any place.
TEST(HighlightRangesAgreementTest, FindAndMapAgreeWithThePlainForms) {
    // Covers terms of one to nine units, phrases, an exact term and wildcards with pieces at
    // either end or in the middle. The units are those that Sequence::Text produces, so matches
    // occur by chance often enough.
    const std::vector<std::pair<std::wstring, std::wstring>> queries = {
        {L"a", L""},        {L"ab", L""},          {L"aba", L""},         {L"r.a", L""},
        {L"", L"b*a"},      {L"", L"a?b"},         {L"", L"*ar*"},        {L"\x62A5" L"a", L"b"},
        {L"ab", L"ra bb"},  {L"", L"\"abar\""}, {L"bbbbbbbbb", L"a"},  {L"", L"aaaa*"},
    };
    Sequence sequence;
    size_t marked = 0;
    // 300 lengths with three variants each give 900 names, so every length around 64 and 256 is
    // met.
    for (size_t length = 1; length <= 300; ++length) {
        for (int variant = 0; variant < 3; ++variant) {
            const std::wstring name = sequence.Text(length);
            const auto& [words, query] = queries[sequence.Next(static_cast<uint32_t>(queries.size()))];
            const std::vector<index::QueryTerm> terms = HighlightTerms(words, query);
            const Ranges ranges = FindHighlightRanges(name, terms);
            // ASSERT ends the test at the first difference; the message gives the length and
            // variant, from which the failing name can be reached again.
            ASSERT_EQ(ranges, ReferenceFind(name, terms)) << "name " << length << " units, variant " << variant;
            marked += !ranges.empty();

            // The displayed text: the name with a changed middle, a cut end or a new head.
            std::wstring displayed = name;
            // Lies between 0 and length - 1, so it is a valid position in the name for both the
            // replacement and the cut.
            const size_t at = sequence.Next(static_cast<uint32_t>(length));
            switch (sequence.Next(4)) {
                case 0: {
                    const size_t removed = sequence.Next(4);
                    // Takes out up to three units and puts in up to four, so the middle may
                    // shrink, grow or keep its length. Near the end, replace removes only the
                    // units that are there.
                    displayed.replace(at, removed, sequence.Text(sequence.Next(5)));
                    break;
                }
                // Position 0 leaves an empty text, to which no range can be carried.
                case 1: displayed.resize(at); break;
                case 2: displayed.insert(0, sequence.Text(1 + sequence.Next(9))); break;
                // One draw in four leaves the text as it is, which exercises the path for equal
                // texts.
                default: break;
            }
            ASSERT_EQ(MapHighlightRanges(name, displayed, ranges), ReferenceMap(name, displayed, ranges))
                << "name " << length << " units, variant " << variant;
        }
    }
    // Half of the 900 names. Two functions that both found nothing would agree as well, so the
    // comparison counts only if enough names have marks.
    EXPECT_GT(marked, 450u) << "most names must have marks for the comparison to show anything";
}

struct MapCase {
    const char* name;
    std::wstring matched;
    std::wstring displayed;
    Ranges ranges;
    Ranges mapped;
};

TEST(MapHighlightRangesTest, CarriesRangesThroughPrefixAndSuffix) {
    // For abcXdef shown as abcYYdef the prefix abc and the suffix def carry ranges, and the middle
    // does not. {2, 2} covers c and X, so only c remains as {2, 1}; {4, 2} covers d and e, which
    // have moved one unit to the right, giving {5, 2}. A range reaching past the end is cut there.
    const std::vector<MapCase> cases = {
        {"equal texts keep the ranges", L"Report.pdf", L"Report.pdf", {{0, 6}}, {{0, 6}}},
        {"displayed without the extension", L"Report.pdf", L"Report", {{0, 6}}, {{0, 6}}},
        {"displayed with a head: the suffix carries", L"Report.pdf", L"Final Report.pdf", {{0, 6}}, {{6, 6}}},
        {"marks in the differing middle are lost", L"abcXdef", L"abcYYdef", {{2, 2}}, {{2, 1}}},
        {"a range after the middle moves with the suffix", L"abcXdef", L"abcYYdef", {{4, 2}}, {{5, 2}}},
        {"repeated units do not let prefix and suffix overlap", L"aa", L"aaa", {{0, 2}}, {{0, 2}}},
        {"suffix limited by the shorter text", L"xab", L"ab", {{0, 3}}, {{0, 2}}},
        {"no ranges", L"a", L"b", {}, {}},
        {"ranges past the end mark nothing more", L"abc", L"abcd", {{1, 9}}, {{1, 2}}},
        {"a long prefix that differs in its second block", L"abcdefghij.pdf", L"abcdeXghij.pdf", {{0, 14}},
         {{0, 5}, {6, 8}}},
        {"a long name without its extension", L"Annual Report 2024 final.pdf", L"Annual Report 2024 final",
         {{7, 6}, {14, 4}}, {{7, 6}, {14, 4}}},
        {"a long head put before the name", L"Report 2024.pdf", L"Final version of Report 2024.pdf", {{0, 6}, {7, 4}},
         {{17, 6}, {24, 4}}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapHighlightRanges(c.matched, c.displayed, c.ranges), c.mapped);
    }
}

TEST(RangesFromMarksTest, MaximalRuns) {
    // A run has to be as long as possible, and one that is still open at the last unit has to be
    // closed as well: the marks 1 0 0 1 1 give {0, 1} and {3, 2}.
    const struct {
        const char* name;
        std::vector<bool> marks;
        Ranges ranges;
    } cases[] = {
        {"none", {}, {}},
        {"all clear", {false, false}, {}},
        {"all set", {true, true, true}, {{0, 3}}},
        {"runs at both ends", {true, false, false, true, true}, {{0, 1}, {3, 2}}},
        {"single units", {false, true, false, true}, {{1, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RangesFromMarks(c.marks), c.ranges);
    }
}

TEST(HighlightMarkTest, BoxUnderlineAndRadius) {
    // Builds the metrics of a hit-tested run. The defaults describe ordinary text, so only the two
    // cases that are to be refused set the flags.
    auto metric = [](float left, float top, float width, float height, BOOL text = TRUE, BOOL trimmed = FALSE) {
        DWRITE_HIT_TEST_METRICS m{};
        m.left = left;
        m.top = top;
        m.width = width;
        m.height = height;
        m.isText = text;
        m.isTrimmed = trimmed;
        return m;
    };
    // At scale 1 the box is drawn in by 0.5 at the sides and 1 above and below, so left 10 and
    // width 40 give 10.5 to 49.5. The underline is the lowest 2 units of the box. A width of 2
    // limits the side inset to 0.2 and the radius to half the box, 0.8. At scale 0.25 the
    // underline would be 0.5 high and is raised to 1.
    const struct {
        const char* name;
        DWRITE_HIT_TEST_METRICS metrics;
        float scale;
        bool drawn;
        D2D1_RECT_F box;
        float radius;
        D2D1_RECT_F underline;
    } cases[] = {
        {"scale 1", metric(10, 5, 40, 20), 1, true, {10.5f, 6, 49.5f, 24}, 3, {10.5f, 22, 49.5f, 24}},
        {"scale 2, narrow: radius is half the box", metric(0, 0, 10, 20), 2, true, {1, 2, 9, 18}, 4, {1, 14, 9, 18}},
        {"very narrow: the inset is a tenth", metric(0, 0, 2, 10), 1, true, {0.2f, 1, 1.8f, 9}, 0.8f,
         {0.2f, 7, 1.8f, 9}},
        {"small scale: underline at least one pixel", metric(0, 0, 40, 20), 0.25f, true,
         {0.125f, 0.25f, 39.875f, 19.75f}, 0.75f, {0.125f, 18.75f, 39.875f, 19.75f}},
        {"no text", metric(0, 0, 40, 20, FALSE), 1, false, {}, 0, {}},
        {"trimmed", metric(0, 0, 40, 20, TRUE, TRUE), 1, false, {}, 0, {}},
        {"no width", metric(0, 0, 0, 20), 1, false, {}, 0, {}},
        {"no height", metric(0, 0, 40, 0), 1, false, {}, 0, {}},
    };
    auto expectRect = [](const D2D1_RECT_F& got, const D2D1_RECT_F& want) {
        EXPECT_FLOAT_EQ(got.left, want.left);
        EXPECT_FLOAT_EQ(got.top, want.top);
        EXPECT_FLOAT_EQ(got.right, want.right);
        EXPECT_FLOAT_EQ(got.bottom, want.bottom);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HighlightMark mark;
        // The return value says whether there is anything to draw; text flagged as trimmed, runs
        // that are no text and boxes without an area are refused.
        ASSERT_EQ(HighlightMarkFor(c.metrics, c.scale, &mark), c.drawn);
        // A refused mark has no expected geometry, so its fields are not read.
        if (!c.drawn) continue;
        expectRect(mark.box, c.box);
        EXPECT_FLOAT_EQ(mark.radius, c.radius);
        expectRect(mark.underline, c.underline);
    }
}

TEST(HighlightColoursTest, DarkAndLightThemes) {
    const D2D1_COLOR_F accent{0.0f, 0.4f, 0.8f, 1.0f};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme theme = BuildTheme(dark, accent);
        // The colours are chosen by the theme's background, not by a flag passed along. If the
        // background did not fit the requested theme, the expectations below would be wrong.
        ASSERT_EQ(theme.background.r < 0.5f, dark) << "the theme's background decides";
        const HighlightColours colours = HighlightColoursFor(theme);
        // Compared with the theme's accent and not with the literal above, since building the
        // theme may adjust the colour.
        EXPECT_FLOAT_EQ(colours.box.r, theme.accent.r);
        EXPECT_FLOAT_EQ(colours.box.b, theme.accent.b);
        EXPECT_FLOAT_EQ(colours.box.a, dark ? 0.24f : 0.18f);
        EXPECT_FLOAT_EQ(colours.underline.a, theme.accent.a);
        EXPECT_FLOAT_EQ(colours.underline.g, theme.accent.g);
        EXPECT_FLOAT_EQ(colours.text.a, 1.0f);
        // In a dark theme the matched text turns white; in a light one it keeps the theme's text
        // colour, made fully opaque.
        EXPECT_FLOAT_EQ(colours.text.r, dark ? 1.0f : theme.text.r);
        EXPECT_FLOAT_EQ(colours.text.g, dark ? 1.0f : theme.text.g);
    }
}

// A window and a name layout in its compositor's body text.
class HighlightDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so the tests can use the compositor
        // without checking it again.
        ASSERT_TRUE(window_.Ready()) << window_.Compositor().lastError;
        ASSERT_NE(window_.Compositor().bodyFormat, nullptr);
    }

    // Uses EXPECT, because ASSERT cannot be used in a function that returns a value. On failure
    // the layout is null, which the callers check. Each call makes a new layout, since drawing
    // highlights changes the spacing and brushes stored in it.
    ComPtr<IDWriteTextLayout> Layout(const std::wstring& text) {
        ComPtr<IDWriteTextLayout> layout;
        EXPECT_HRESULT_SUCCEEDED(window_.Compositor().dwriteFactory->CreateTextLayout(
            text.data(), static_cast<UINT32>(text.size()), window_.Compositor().bodyFormat.Get(), 300, 30, &layout));
        return layout;
    }

    // Comes before window_, as members are destroyed in reverse order: the window's COM interfaces
    // are released while the apartment still exists.
    test::ComApartment com_;
    test::RenderWindow window_{200, 40};
};

TEST_F(HighlightDrawTest, BoxesAndUnderlinesLieUnderTheMatchedRunOnly) {
    const std::wstring name = L"Annual Report.pdf";
    const Ranges ranges = FindHighlightRanges(name, HighlightTerms(L"report", L""));
    ASSERT_EQ(ranges, (Ranges{{7, 6}}));
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.0f, 1.0f, 1.0f});
    ComPtr<IDWriteTextLayout> layout = Layout(name);
    ASSERT_NE(layout, nullptr);
    const D2D1_POINT_2F origin{10, 5};
    const D2D1_RECT_F wholeWindow{0, 0, 200, 40};
    ASSERT_HRESULT_SUCCEEDED(window_.Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1::ColorF(1, 1, 1));
        // The text itself is not drawn here, so the pixels show boxes and underlines without any
        // glyphs over them.
        DrawNameHighlights(&window_.Compositor(), layout.Get(), origin, wholeWindow, ranges, theme, 1.0f);
    }));
    const test::Pixels pixels = window_.ReadBack();
    ASSERT_FALSE(pixels.Empty());

    // The boxes of the spaced layout, as the drawing found them.
    std::vector<DWRITE_HIT_TEST_METRICS> boxes;
    // Has to run after the drawing, which adds spacing around the run and thereby moves its box.
    // Measured before, the box would be a little off from the painted one.
    ASSERT_HRESULT_SUCCEEDED(LayoutHitTestRange(layout.Get(), 7, 6, origin.x, origin.y, boxes));
    ASSERT_EQ(boxes.size(), 1u);
    HighlightMark mark;
    ASSERT_TRUE(HighlightMarkFor(boxes[0], 1.0f, &mark));
    ASSERT_GT(mark.box.right - mark.box.left, 20.0f) << "six characters are wider than that";

    const int midX = static_cast<int>((mark.box.left + mark.box.right) / 2);
    // Two units below the top of the box is clear of the edge and, in a box of normal text height,
    // still above the underline. Likewise lineY lies inside the underline, which is 2 units high
    // at scale 1.
    const int boxY = static_cast<int>(mark.box.top + 2);
    const int lineY = static_cast<int>(mark.underline.top + 1);
    // Light theme: the accent at alpha 0.18 over white in the box, the accent itself in the underline.
    auto rgb = [](float r, float g, float b) {
        auto channel = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
        return channel(r) << 16 | channel(g) << 8 | channel(b);
    };
    const D2D1_COLOR_F accent = theme.accent;
    // Source-over blending on white: an accent channel of 0 gives 0.82, or 209 of 255, while a
    // channel of 1 stays white.
    auto over = [](float c) { return 1.0f - 0.18f + c * 0.18f; };
    const uint32_t boxRgb = rgb(over(accent.r), over(accent.g), over(accent.b));
    const uint32_t lineRgb = rgb(accent.r, accent.g, accent.b);
    // If the box colour were white, the pixel check would pass without any box having been drawn.
    ASSERT_NE(boxRgb, 0xFFFFFFu);
    EXPECT_TRUE(test::NearRgb(pixels.At(midX, boxY), boxRgb, 6)) << std::hex << pixels.At(midX, boxY) << " " << boxRgb;
    EXPECT_TRUE(test::NearRgb(pixels.At(midX, lineY), lineRgb, 6)) << std::hex << pixels.At(midX, lineY);
    // Left of the run ("Annual ") and right of it (".pdf") stay white.
    const int beforeX = static_cast<int>(mark.box.left) - 3;
    EXPECT_EQ(test::Rgb(pixels.At(beforeX, boxY)), 0xFFFFFFu);
    EXPECT_EQ(test::Rgb(pixels.At(beforeX, lineY)), 0xFFFFFFu);
    EXPECT_EQ(test::Rgb(pixels.At(static_cast<int>(mark.box.right) + 3, lineY)), 0xFFFFFFu);
    EXPECT_EQ(test::Rgb(pixels.At(midX, static_cast<int>(mark.box.top) - 2)), 0xFFFFFFu) << "above the box";

    // The run's text takes the text brush; the rest keeps the layout's own colour.
    ComPtr<IUnknown> effect;
    // Unit 8 lies inside the run from 7 to 12, and unit 2, checked further down, lies before it.
    ASSERT_HRESULT_SUCCEEDED(layout->GetDrawingEffect(8, &effect));
    ComPtr<ID2D1SolidColorBrush> brush;
    ASSERT_NE(effect, nullptr);
    ASSERT_HRESULT_SUCCEEDED(effect.As(&brush));
    EXPECT_FLOAT_EQ(brush->GetColor().r, theme.text.r);
    EXPECT_FLOAT_EQ(brush->GetColor().a, 1.0f);
    ComPtr<IUnknown> outside;
    ASSERT_HRESULT_SUCCEEDED(layout->GetDrawingEffect(2, &outside));
    EXPECT_EQ(outside, nullptr);
}

TEST_F(HighlightDrawTest, TheClipBoundsTheMarks) {
    const std::wstring name = L"Annual Report.pdf";
    // A dark theme over a black clear: any pixel that is not black then has to come from a mark.
    const Theme theme = BuildTheme(true, D2D1_COLOR_F{1.0f, 0.0f, 0.0f, 1.0f});
    ComPtr<IDWriteTextLayout> layout = Layout(name);
    ASSERT_NE(layout, nullptr);
    const D2D1_RECT_F clip{0, 0, 30, 40};  // ends before "Report"
    ASSERT_HRESULT_SUCCEEDED(window_.Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1::ColorF(0, 0, 0));
        DrawNameHighlights(&window_.Compositor(), layout.Get(), {10, 5}, clip, {{7, 6}}, theme, 1.0f);
    }));
    const test::Pixels pixels = window_.ReadBack();
    ASSERT_FALSE(pixels.Empty());
    EXPECT_EQ(pixels.Count([](uint32_t p) { return test::Rgb(p) != 0; }), 0) << "everything lies outside the clip";
    // The colour still changed: the layout is drawn after the call, outside the clip too.
    ComPtr<IUnknown> effect;
    // The clip limits what is painted, not the brush set on the layout. Unit 7 is the first one of
    // the run and has its brush although its box was cut away.
    ASSERT_HRESULT_SUCCEEDED(layout->GetDrawingEffect(7, &effect));
    EXPECT_NE(effect, nullptr);
}

TEST_F(HighlightDrawTest, SpacingSurroundsEachRun) {
    const std::wstring name = L"abcdefgh";
    // Spacing goes before the first and after the last unit of a run, leaving the units between
    // them as they were. The run {1, 3} therefore has leading space at unit 1 and trailing space
    // at unit 3, and a run of one unit has both.
    const struct {
        const char* name;
        Ranges ranges;
        std::vector<float> leading;  // per unit
        std::vector<float> trailing;
    } cases[] = {
        {"single character: both sides", {{2, 1}}, {0, 0, 2, 0, 0, 0, 0, 0}, {0, 0, 2, 0, 0, 0, 0, 0}},
        {"longer run: before its first and after its last", {{1, 3}}, {0, 2, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 2, 0, 0, 0, 0}},
        {"two runs", {{0, 1}, {5, 3}}, {2, 0, 0, 0, 0, 2, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 2}},
    };
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.0f, 1.0f, 1.0f});
    // The spacing of 2 grows with the scale, to 3 at scale 1.5, so it keeps its proportion to the
    // box.
    for (const float scale : {1.0f, 1.5f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(scale));
            // A new layout for each case and scale; spacing left from an earlier case would show
            // up at units expected to have none.
            ComPtr<IDWriteTextLayout> layout = Layout(name);
            ASSERT_NE(layout, nullptr);
            ComPtr<IDWriteTextLayout1> spaced;
            ASSERT_HRESULT_SUCCEEDED(layout.As(&spaced));
            ASSERT_HRESULT_SUCCEEDED(window_.Draw([&](ID2D1DeviceContext*) {
                DrawNameHighlights(&window_.Compositor(), layout.Get(), {0, 0}, {0, 0, 200, 40}, c.ranges, theme,
                                   scale);
            }));
            for (UINT32 i = 0; i < name.size(); ++i) {
                // Starting at -1, a value that no case expects, shows when the call did not write
                // its results.
                FLOAT leading = -1, trailing = -1, minimum = -1;
                ASSERT_HRESULT_SUCCEEDED(spaced->GetCharacterSpacing(i, &leading, &trailing, &minimum));
                EXPECT_FLOAT_EQ(leading, c.leading[i] * scale) << "unit " << i;
                EXPECT_FLOAT_EQ(trailing, c.trailing[i] * scale) << "unit " << i;
                EXPECT_FLOAT_EQ(minimum, 0.0f) << "unit " << i;
            }
        }
    }
}

// The calls are made with no drawing open, so each has to return before it reaches the device
// context. The first two get a real layout, which must come out unchanged; for the one without a
// layout, returning normally is the whole check.
TEST_F(HighlightDrawTest, NothingHappensWithoutCompositorLayoutOrRanges) {
    ComPtr<IDWriteTextLayout> layout = Layout(L"abc");
    ASSERT_NE(layout, nullptr);
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.0f, 1.0f, 1.0f});
    ComPtr<IDWriteTextLayout1> spaced;
    ASSERT_HRESULT_SUCCEEDED(layout.As(&spaced));
    DrawNameHighlights(nullptr, layout.Get(), {0, 0}, {0, 0, 10, 10}, {{0, 1}}, theme, 1.0f);
    DrawNameHighlights(&window_.Compositor(), layout.Get(), {0, 0}, {0, 0, 10, 10}, {}, theme, 1.0f);
    DrawNameHighlights(&window_.Compositor(), nullptr, {0, 0}, {0, 0, 10, 10}, {{0, 1}}, theme, 1.0f);
    FLOAT leading = -1, trailing = -1, minimum = -1;
    ASSERT_HRESULT_SUCCEEDED(spaced->GetCharacterSpacing(0, &leading, &trailing, &minimum));
    // Leading and trailing spacing are still at their initial zero, so neither call had begun to
    // prepare the layout before it gave up.
    EXPECT_EQ(leading, 0.0f);
    EXPECT_EQ(trailing, 0.0f);
    ComPtr<IUnknown> effect;
    ASSERT_HRESULT_SUCCEEDED(layout->GetDrawingEffect(0, &effect));
    EXPECT_EQ(effect, nullptr);
}

}  // namespace
}  // namespace quorl::ui
