#pragma once

// Search query texts split into the parts that the searches of the panes need.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/query.h"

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
// words and the folder it is limited to.
struct SearchForm {
    // The positive name words, folded as the query compares them; with `keep_raw_text`, a raw query
    // text instead.
    std::wstring name_text;
    bool keep_raw_text = false;
    SearchNameMode name_mode = SearchNameMode::Words;
    index::SearchKind kind = index::SearchKind::Any;
    // The extension list of a Custom kind, items joined with ';'.
    std::wstring extensions;
    SearchPathMode path_mode = SearchPathMode::None;
    // The folder the query was typed in, long-path prefix removed.
    std::wstring current_folder;
    // The folder of the query's first absolute "path:" term in plain form; empty when it names
    // none.
    std::wstring scope_path;
    SearchDatePreset date_preset = SearchDatePreset::None;
    SearchSizePreset size_preset = SearchSizePreset::None;
    // The content words joined by single blanks, letter case kept.
    std::wstring content_text;
};

// Reads a query typed in `folder` (which may be empty) into its form. Text that names no filter
// sets nothing; no text fails.
SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder);

// The suggestions that fit a query whose search found nothing, in this order: 0 when it has a type,
// date or size filter, 1 when it has name words and no content words, 2 when it is limited to a
// folder. Writes their codes into `kinds` and returns how many there are (0 to 3).
int32_t SearchFacetKinds(std::wstring_view text, std::array<uint8_t, 3>& kinds);

// The plain name part of a query: its name terms that are not negated and not keywords, as typed,
// joined by one blank; empty when there is none.
std::wstring SearchNameText(std::wstring_view text);

// The query rewritten for one of the suggestions of an empty search result: kind 0 without its
// extension, type, folder-only, file-only, date and size conditions (a folder or file condition
// with a name keeps the name); kind 1 with its name terms moved into one content switch; kind 2
// without its path scope. The other tokens stay as typed; any other kind, and a query the kind
// changes nothing in, give the text unchanged.
std::wstring RewriteSearchForKind(std::wstring_view text, int32_t kind);

}  // namespace quorl::app
