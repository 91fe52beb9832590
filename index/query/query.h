#pragma once

// The search query language in its first form: plain, quoted and wildcard name terms, the '!'
// negation, path terms and OR-groups, with the one case-folding table that every comparison of
// names goes through. The other keywords and switches come with the full name search; until then
// their tokens read as plain name terms.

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

    // Folds the value into `text` and picks the comparison; an empty value leaves the term as it is.
    void SetName(std::wstring_view value, bool quoted);
};

// An OR-list of AND-groups; no groups means every item matches.
struct Query {
    std::vector<std::vector<QueryTerm>> groups;
    bool pinyin = true;      // cleared by "nopinyin:"
    std::wstring path_scope;  // the folder of the first absolute path: token; empty = no scope
};

// The span of a name that a fuzzy match covers.
struct FuzzyMatch {
    bool matched = false;
    uint32_t start = 0;
    uint32_t length = 0;
};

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
// The pinyin-aware match of a name against a term text. It matches nothing until the name search
// brings its pinyin tables.
FuzzyMatch FuzzyNameMatch(std::wstring_view name, std::wstring_view termText);

}  // namespace quorl::index
