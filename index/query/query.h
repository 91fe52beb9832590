#pragma once

// The search query language: the tokenizer, the keywords and switches with their English and
// Chinese aliases, the kinds, size and date words, and the parsed model that both the program and
// the index host match names with. Parsing never fails; text that fits no keyword degrades to a
// weaker condition. The one case-folding table that every comparison goes through lives here too.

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
enum class SizeOp : uint8_t {
    None = 0,     // no size condition
    Equal = 1,    // s = v
    Greater = 2,  // s > v
    AtLeast = 3,  // s >= v
    Less = 4,     // s < v
    AtMost = 5,   // s <= v
    Range = 6,    // v <= s and, unless u is 0, s < u
};

// One token of a query text.
struct QueryToken {
    std::wstring text;  // as typed, without the leading '!' marks and without the quotes
    bool quoted = false;
    bool negated = false;  // an odd number of '!' preceded it
};

// One condition of an AND-group; a default term matches every item.
struct QueryTerm {
    std::wstring text{};  // folded name text; empty without a name condition
    NameMatch name_match = NameMatch::None;
    bool on_path = false;  // the text applies to the components of the full path
    bool negated = false;
    bool pinyin = false;  // a failed Contains match may still match through the fuzzy name match
    // The item's extension (after the name's last '.') must be one of these, folded and without
    // the dot; an empty entry stands for no extension, an empty list for any.
    std::vector<std::wstring> extensions{};
    bool exclude_extensions = false;
    bool folders_only = false;
    bool files_only = false;
    SizeOp size_op = SizeOp::None;
    uint64_t size_value = 0;
    uint64_t size_max = 0;  // the bound past a Range; 0 leaves it open
    bool exclude_size = false;
    // A modification time at or after `date_from` and, unless `date_to` is 0, before it (FILETIMEs).
    bool has_date = false;
    uint64_t date_from = 0;
    uint64_t date_to = 0;
    bool exclude_date = false;

    // Folds the value into `text` and picks the comparison; an empty value leaves the term as it is.
    void SetName(std::wstring_view value, bool quoted);
    // Appends the extensions of a list text, as ParseExtensionList reads them.
    void SetExtensions(std::wstring_view list);
};

// An OR-list of AND-groups; no groups means every item matches.
struct Query {
    std::vector<std::vector<QueryTerm>> groups;
    // Values of the content switches as typed (not folded), and of the negated ones; the name
    // index alone cannot answer a query that has any.
    std::vector<std::wstring> content_terms;
    std::vector<std::wstring> excluded_content_terms;
    ContentMode content_mode = ContentMode::All;
    bool whole_word = false;      // "ww:"
    bool case_sensitive = false;  // "case:"
    bool pinyin = true;           // cleared by "nopinyin:"
    // The folder of the first absolute "path:" token without a long-path prefix; empty = no scope.
    std::wstring path_scope;

    bool HasContentTerms() const;
    bool HasExtensionTerms() const;
    bool HasFileOrFolderTerms() const;
    // Some term has a name condition that is not on the path.
    bool HasNameTerms() const;
    bool HasPinyinTerms() const;
    // One group of one plain name condition: not negated, not on the path, no extension, size,
    // date or files/folders switch, and a Contains or Exact text.
    bool IsSimpleNameQuery() const;
    bool HasSizeOrDateTerms() const;
};

// The fold table: entry u is towlower of u in the C locale, in which only 'A'-'Z' change. Built
// once on first use, safely from any thread, and read-only afterwards.
const std::array<wchar_t, 65536>& CaseFoldTable();

// Every UTF-16 unit through the process's fold table. The copy has the length of the text.
std::wstring FoldCase(std::wstring_view text);
// One unit through the same table.
wchar_t FoldUnit(wchar_t unit);
// The same fold written into a buffer of the caller's, which holds at least `text.size()` units,
// so that a caller folding many short names in a loop pays for no allocation and one call per
// name rather than one per unit.
void FoldCaseInto(std::wstring_view text, wchar_t* out);

// Splits a query text into tokens; `groupStarts`, when given, receives the token index at each '|'.
std::vector<QueryToken> TokenizeQuery(std::wstring_view text, std::vector<size_t>* groupStarts = nullptr);
// The term of one token.
QueryTerm ParseQueryTerm(std::wstring_view text, bool quoted, bool negated);
// Applies a query-wide switch of the token to the query; false when the token is a term.
bool ApplyQuerySwitch(const QueryToken& token, Query& query);
// The "ww:", "case:" and "contentmode:" families; false when the text is none of them.
bool ApplyOptionSwitch(std::wstring_view text, Query& query);
// "content", "内容" or "包含", bare or with a value.
bool MatchContentKeyword(std::wstring_view text, std::wstring* value);
// Whether the token is the keyword, bare or followed by ':' or U+FF1A and a value (quotes around
// the value removed). The value keeps its case.
bool MatchKeyword(std::wstring_view token, std::wstring_view keyword, std::wstring* value);
// The whole parse; never fails.
Query ParseQuery(std::wstring_view text);

// Appends the extensions of a list text ("txt;.md,pdf"): folded, split at ';' and ',', one leading
// dot removed, empty pieces skipped.
void ParseExtensionList(std::wstring_view list, std::vector<std::wstring>& extensions);
// The kind a kind word names; Custom for every word that names none.
SearchKind ParseSearchKind(std::wstring_view word);
// The extension list of a kind value and whether it selects folders; false when the value selects
// nothing (an empty custom list).
bool KindExtensions(std::wstring_view value, std::vector<std::wstring>& extensions, bool& isFolder);
// The fixed extension list text of Document to Code; empty for the others.
std::wstring SearchKindExtensionText(SearchKind kind);
// The English keyword of a kind; empty for Any.
const wchar_t* SearchKindName(SearchKind kind);
// The extension filter a content search without one of its own is given, as a query fragment.
std::wstring DefaultContentExtensionFilter();

// The date condition of a "dm:" value: a date word, a date or a range of two dates, resolved
// against the local date now; a value that fits none leaves the term without one.
void ParseDateTerm(QueryTerm& term, std::wstring_view value);
// A date as "yyyy", "yyyy-mm" or "yyyy-mm-dd"; precision 1 year, 2 month, 3 day.
bool ParseDateText(std::wstring_view text, int& year, int& month, int& day, int& precision);
// The FILETIME (UTC) of local midnight starting the date; 0 when the calendar lacks the date or
// the time zone cannot convert it.
uint64_t LocalMidnightUtc(int year, int month, int day);

// The size condition of a "size:" value: a size word, a comparison and a number with a unit.
void ParseSizeTerm(QueryTerm& term, std::wstring_view value);
// One of the six size words, as a range [from, to) with 0 for an open end.
bool ParseSizeWord(std::wstring_view value, uint64_t& from, uint64_t& to);
// Digits and a unit ("10", "10kb", "2g"), or "empty"; false for anything else and for values that
// do not fit in 64 bits.
bool ParseSizeValue(std::wstring_view value, uint64_t& bytes);

// Two ASCII letters directly one after the other anywhere in the text.
bool HasAdjacentAsciiLetters(std::wstring_view text);
// The query text rebuilt without its path scope and without option and content switches.
std::wstring NameQueryText(std::wstring_view text);
// Whether NameQueryText drops the token as a switch.
bool IsSwitchToken(const QueryToken& token);
// Whether every item that matches `next` also matches `previous`, so that the previous results
// may be filtered instead of searching again: both simple Contains name queries without the
// pinyin match, without content words, with the same path scope, the new text beginning with the
// previous one. False when the previous text is empty.
bool IsQueryNarrowing(std::wstring_view previous, std::wstring_view next);

}  // namespace quorl::index
