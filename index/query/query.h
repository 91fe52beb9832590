#pragma once

// The search query language in its first form: plain, quoted and wildcard name terms, the '!'
// negation, path terms and OR-groups, with the one case-folding table that every comparison of
// names goes through. The other keywords and switches come with the full name search; until then
// their tokens read as plain name terms, and the conditions they will set (extensions, size, date,
// files or folders only, content words) stay at their defaults, which match every item.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index {

// How a term's text is compared with a name.
enum class NameMatch : uint8_t {
    None = 0,      // no name condition
    Contains = 1,  // the text occurs in the folded name
    Exact = 2,     // the folded name equals the text (a quoted term)
    Wildcard = 3,  // the text holds '*' or '?' and matches the whole folded name
};

// The kinds a type filter names; Custom is an extension list of its own.
enum class SearchKind : uint8_t {
    Any = 0,
    Folder = 1,
    Document = 2,
    Image = 3,
    Video = 4,
    Audio = 5,
    Archive = 6,
    Code = 7,
    Custom = 8,
};

// How the content words of a query combine: all of them, as one phrase, or any of them.
enum class ContentMode : uint8_t {
    All = 0,
    Phrase = 1,
    Any = 2,
};

// How a size term compares an item's size s with its value v and upper bound u.
enum class SizeOperator : uint8_t {
    None = 0,            // no size condition
    Equal = 1,           // s = v
    Greater = 2,         // s > v
    GreaterOrEqual = 3,  // s >= v
    Less = 4,            // s < v
    LessOrEqual = 5,     // s <= v
    Range = 6,           // v <= s and, unless u is 0, s < u
};

// One token of a query text.
struct QueryToken {
    std::wstring text;  // as typed, without the leading '!' marks and without the quotes
    bool quoted = false;
    bool negated = false;  // an odd number of '!' preceded it
};

// One condition of an AND-group; a default term matches every item.
struct QueryTerm {
    std::wstring text;  // folded name text; empty without a name condition
    NameMatch name_match = NameMatch::None;
    bool on_path = false;  // the text applies to the components of the full path
    bool negated = false;
    bool pinyin = false;  // a failed Contains match may still match through the fuzzy name match
    // The item's extension (after the name's last '.') must be one of these, folded and without
    // the dot; an empty entry stands for no extension, an empty list for any.
    std::vector<std::wstring> extensions;
    bool negate_extensions = false;
    bool folders_only = false;
    bool files_only = false;
    SizeOperator size_op = SizeOperator::None;
    uint64_t size_value = 0;
    uint64_t size_upper = 0;  // the bound past a Range; 0 leaves it open
    bool negate_size = false;
    // A modification time at or after `date_from` and, unless `date_to` is 0, before it (FILETIMEs).
    bool has_date = false;
    uint64_t date_from = 0;
    uint64_t date_to = 0;
    bool negate_date = false;

    // Folds the value into `text` and picks the comparison; an empty value leaves the term as it is.
    void SetName(std::wstring_view value, bool quoted);
};

// An OR-list of AND-groups; no groups means every item matches.
struct Query {
    std::vector<std::vector<QueryTerm>> groups;
    bool pinyin = true;      // cleared by "nopinyin:"
    std::wstring path_scope;  // the folder of the first absolute path: token; empty = no scope
    // Words the items' contents must hold, and words they must not; the name index alone cannot
    // answer a query that has any.
    std::vector<std::wstring> content_terms;
    std::vector<std::wstring> excluded_content_terms;
};

// The span of a name that a fuzzy match covers.
struct FuzzyMatch {
    bool matched = false;
    uint32_t start = 0;
    uint32_t length = 0;
    bool whole_syllables = false;  // the text matched whole syllables, not only their initials
};

// The fold table: entry u is towlower of u in the C locale, in which only 'A'-'Z' change. Built
// once on first use, safely from any thread, and read-only afterwards.
const std::array<wchar_t, 65536>& CaseFoldTable();

// Every UTF-16 unit through the process's fold table: towlower of the C locale, so only 'A'-'Z'
// change. The copy has the length of the text.
std::wstring FoldCase(std::wstring_view text);
// One unit through the same table.
wchar_t FoldUnit(wchar_t unit);
// The same fold written into a buffer of the caller's, which holds at least `text.size()` units,
// so that a caller folding many short names in a loop pays for no allocation and one call per
// name rather than one per unit.
void FoldCaseInto(std::wstring_view text, wchar_t* out);

// Splits a query text into tokens; `groupStarts`, when given, receives the token index at each '|'.
std::vector<QueryToken> TokenizeQuery(std::wstring_view text, std::vector<size_t>* groupStarts = nullptr);
// Whether the token is the keyword, bare or followed by ':' or U+FF1A and a value (quotes around
// the value removed). The value keeps its case.
bool MatchKeyword(std::wstring_view token, std::wstring_view keyword, std::wstring* value);
// The term of one token.
QueryTerm ParseQueryTerm(std::wstring_view text, bool quoted, bool negated);
// Two ASCII letters directly one after the other anywhere in the text.
bool HasAdjacentAsciiLetters(std::wstring_view text);
// The whole parse; never fails.
Query ParseQuery(std::wstring_view text);

// One AND-group of one plain name condition: not negated, not on the path, no extension, size,
// date or files/folders switch, and a Contains or Exact text.
bool IsSingleSimpleTerm(const Query& query);
// Whether some term of some group has a size or a date condition.
bool HasSizeOrDateTerm(const Query& query);
// Whether every item that matches `next` also matches `previous`, so that the previous results
// may be filtered instead of searching again: both single simple Contains terms without the
// fuzzy match, without content words, with the same path scope, the new text beginning with the
// previous one. False when the previous text is empty.
bool IsQueryNarrowing(std::wstring_view previous, std::wstring_view next);

// The term tests on a name that is not folded; each folds the name's units through the table as it
// compares them and allocates nothing. Negation is the caller's.
// The term text occurs in the name (an empty text always does).
bool ContainsFolded(std::wstring_view name, const QueryTerm& term);
// The folded name is the term text.
bool EqualsFolded(std::wstring_view name, const QueryTerm& term);
// The term text as a pattern ('*' any run, '?' any one unit) covers the whole folded name.
bool MatchWildcard(std::wstring_view name, const QueryTerm& term);
// The name's extension is in the term's extension list (always true for an empty list).
bool MatchExtensionTerm(std::wstring_view name, const QueryTerm& term);
// The size satisfies the term's size operator (always true without one).
bool MatchSizeTerm(uint64_t size, const QueryTerm& term);
// The FILETIME lies in the term's date range (always true without a date).
bool MatchDateTerm(uint64_t fileTime, const QueryTerm& term);
// The relevance of a name for a ranked result list: the best score of the query's name terms
// (600 the whole name, 500 its start, 400 after a separator, 300 anywhere, 200 and 100 through the
// pinyin match, 150 a wildcard; at least 1), plus 40 for a folder and a bonus for short names.
int ScoreName(const wchar_t* name, size_t length, bool isDirectory, const Query& query);

// Whether the name (not folded) satisfies the term's name condition: Exact compares the whole
// folded name, Wildcard matches the pattern against it, Contains finds the text in it or, with
// `pinyin`, asks the fuzzy match. A term without a name condition, or an empty Contains text,
// accepts every name. Negation is left to the caller.
bool TermMatchesName(const wchar_t* name, size_t count, const QueryTerm& term);
// The same test for a caller that has already folded the name (with FoldCase), so that one fold
// serves every term.
bool TermMatchesFoldedName(std::wstring_view name, std::wstring_view foldedName, const QueryTerm& term);
// Whether the whole of the folded name matches a pattern of '*' (any run) and '?' (one unit).
bool WildcardMatch(std::wstring_view foldedName, std::wstring_view pattern);
// The pinyin-aware match of a name against a term text, over the readings of pinyin_readings.h. It
// matches nothing until the name search brings the matcher itself.
FuzzyMatch FuzzyNameMatch(std::wstring_view name, std::wstring_view termText);

}  // namespace quorl::index
