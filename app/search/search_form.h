#pragma once

// Search query texts split into the parts that the searches of the panes need.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/query/query.h"

namespace quorl::app {

// The parts of one query text.
struct SearchTextParts {
    // Values of the content switches ("content:", "内容:", "包含:"), as typed, in query order.
    std::vector<std::wstring> content_terms;
    // Values of the negated content switches ("!content:x").
    std::vector<std::wstring> excluded_content_terms;
};

// Splits a query text once, reading it as the query parser reads it: tokens are separated by
// blanks, tabs and '|'; a quoted token is always a name term; an odd number of leading '!' negates
// a token; a keyword's value follows ':' or '：' and loses one pair of surrounding quotes; keywords
// compare with A to Z folded and values keep their case. An empty content value adds nothing.
SearchTextParts SplitSearchText(std::wstring_view text);

// How a form's name text matches.
enum class SearchNameMode : uint8_t {
    Words = 0,     // each word occurs in the name
    Wildcard = 1,  // a prefix pattern: the name text without its single trailing star
    Exact = 2,     // the whole name equals the name text (a quoted term)
};

// Which folder limits a search.
enum class SearchPathMode : uint8_t {
    None = 0,
    CurrentFolder = 1,  // `current_folder`
    ChosenPath = 2,     // `scope_path`
};

enum class SearchDatePreset : uint8_t {
    None = 0,
    Today = 1,
    Yesterday = 2,
    ThisWeek = 3,
    ThisMonth = 4,
    ThisYear = 5,
    Custom = 6,
};

enum class SearchSizePreset : uint8_t {
    None = 0,
    Empty = 1,
    Under1MB = 2,
    From1To10MB = 3,
    Over10MB = 4,
    Over100MB = 5,
    Over1GB = 6,
    Custom = 7,
};

// The structured form of a query: its name words, its type, date and size filters, its content
// words with their mode, the folder it is limited to and its query-wide switches.
struct SearchForm {
    // The positive name words, folded as the query compares them; with `keep_raw_text`, a raw query
    // text instead.
    std::wstring name_text;
    bool keep_raw_text = false;
    // Pinyin matching of names; false is written as "nopinyin:".
    bool pinyin = true;
    SearchNameMode name_mode = SearchNameMode::Words;
    index::SearchKind kind = index::SearchKind::Any;
    // The extension list of a Custom kind, items joined with ';'.
    std::wstring extensions;
    SearchPathMode path_mode = SearchPathMode::None;
    // The folder the query was typed in, long-path prefix removed.
    std::wstring current_folder;
    // The folder of the query's first absolute "path:" term in plain form, or a folder chosen by
    // the user; empty when there is none.
    std::wstring scope_path;
    SearchDatePreset date_preset = SearchDatePreset::None;
    // The two ends of a Custom date as typed; not checked here.
    std::wstring date_from;
    std::wstring date_to;
    SearchSizePreset size_preset = SearchSizePreset::None;
    // The size tokens of a Custom size as typed.
    std::wstring size_text;
    // The content words joined by single blanks, letter case kept, and how they combine.
    std::wstring content_text;
    index::ContentMode content_mode = index::ContentMode::All;
    // The words the content must not hold, joined by single blanks.
    std::wstring excluded_content;
    bool whole_word = false;
    bool match_case = false;
    // The text of the last negated name term.
    std::wstring excluded_name;
};

// Reads a query typed in `folder` (which may be empty) into its form. Text that names no filter
// sets nothing; no text fails.
SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder);

// Writes a form as query text: its members in a fixed order (name, excluded name, kind, path,
// date, size, content, excluded content, switches) joined by single blanks, each value quoted
// where the parser would otherwise split it or read a keyword. A form with `keep_raw_text` gives
// its trimmed raw text followed by the composition of its other members. A parsed form is written
// the same way: the text it was parsed from is not kept, so terms the form cannot hold (words
// after a quoted name, alternatives, terms on the path) are not written back.
std::wstring FormatSearchForm(const SearchForm& form);

// The query limited to `folder` as its "path:" scope; the text unchanged for an empty folder.
std::wstring QueryWithScopePath(std::wstring_view text, std::wstring_view folder);

// The query without its folder scope.
std::wstring QueryWithoutScopePath(std::wstring_view text);

// Splits plain words that name filters (kinds, extensions, dates, sizes) off a typed text into
// `form`, the other words into `rest`; true when at least one was recognised. No word is
// recognised yet: `form` is a default form, `rest` the whole text, and the result false.
bool ExtractNaturalFilters(std::wstring_view text, SearchForm& form, std::wstring& rest);

// The suggestions that fit a query whose search found nothing, in this order: 0 when it has a type,
// date or size filter, 1 when it has name words and no content words, 2 when it is limited to a
// folder. Writes their codes into `kinds` and returns how many there are (0 to 3).
int32_t SearchFacetKinds(std::wstring_view text, std::array<uint8_t, 3>& kinds);

// What a search looks for, as its title shows it (tab titles, the search history): the content
// words when it has any, else its name words (folded as the query compares them); empty for a
// query of switches and filters only.
std::wstring SearchNameText(std::wstring_view text);

// The query rewritten for one of the suggestions of an empty search result: kind 0 without its
// extension, type, folder-only, file-only, date and size conditions (a folder or file condition
// with a name keeps the name); kind 1 with its name terms moved into one content switch; kind 2
// without its path scope. The other tokens stay as typed; any other kind, and a query the kind
// changes nothing in, give the text unchanged.
std::wstring RewriteSearchForKind(std::wstring_view text, int32_t kind);

}  // namespace quorl::app
