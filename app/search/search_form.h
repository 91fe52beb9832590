#pragma once

// The structured, editable view of a search query text and the operations that go between text and
// form. A parsed form remembers the text it came from, so that writing it back changes only what
// was edited (search_origin.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/query/query.h"

namespace quorl::app {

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

struct AdvancedSearchOrigin;

// The structured form of a query: its name words, its type, date and size filters, its content
// words with their mode, the folder it is limited to and its query-wide switches. A copy shares
// the origin of the form it was copied from.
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
    // The query's path scope, or a folder chosen by the user; empty when there is none.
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
    // The text the form was parsed from and the form as parsed; null for a form built member by
    // member.
    std::shared_ptr<const AdvancedSearchOrigin> origin;
};

// Where a parsed form came from. Made once per parse and never changed afterwards.
struct AdvancedSearchOrigin {
    // The query text exactly as it was given to the parse, blanks and all.
    std::wstring text;
    // The form as parsed, without an origin of its own.
    SearchForm form;
};

// A query text split once into what the folder search, the content search and the advanced search
// window need of it.
struct SearchTextParts {
    // The text without its path scope and without content and option switches.
    std::wstring name_query;
    std::wstring scope_path;
    // The values of the content switches as typed, and of the negated ones.
    std::vector<std::wstring> content_terms;
    std::vector<std::wstring> excluded_content_terms;
    index::ContentMode content_mode = index::ContentMode::All;
    bool whole_word = false;
    bool match_case = false;
    // Some term has an extension list.
    bool has_extension_filter = false;
    // Some term has a name condition that is not on the path, negated or not.
    bool has_name_terms = false;
    // Some term selects only folders or only files.
    bool has_kind_filter = false;
};

// Reads a query typed in `folder` (which may be empty) into its form, with the text and the form
// as parsed kept as its origin. Text that names no filter sets nothing; no text fails.
SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder);

// Writes a form as query text. A form with `keep_raw_text` merges its raw text with the
// composition of its other members; a parsed form gives back the text it came from with only the
// changed parts rewritten; any other form is composed member by member.
std::wstring FormatSearchForm(const SearchForm& form);

// The members of a form written as query text in a fixed order (name, excluded name, kind, path,
// date, size, content, excluded content, switches) joined by single blanks, each value quoted
// where the parser would otherwise split it or read a keyword. Neither the origin nor
// `keep_raw_text` is looked at.
std::wstring ComposeSearchForm(const SearchForm& form);

// The folder that the form's path mode selects, in plain form; empty without a scope.
std::wstring SearchFormScopePath(const SearchForm& form);

SearchTextParts SplitSearchText(std::wstring_view text);
// A search of contents alone: content words, no scope, and no name, extension or kind condition.
bool IsContentOnly(const SearchTextParts& parts);

// What a search looks for, as its title shows it (tab titles, the search history, status lines):
// the content words when it has any, else its name words; empty for a query of switches and
// filters only.
std::wstring SearchNameText(std::wstring_view text);

// The suggestions that fit a query whose search found nothing, in this order: 0 when it has a type,
// date or size filter, 1 when it has name words and no content words, 2 when it is limited to a
// folder. Writes their codes into `kinds` and returns how many there are (0 to 3).
int32_t SearchFacetKinds(std::wstring_view text, std::array<uint8_t, 3>& kinds);

// The query as one of those suggestions changes it: code 0 without its type, date and size filters,
// code 1 with its name words searched for in the contents instead, code 2 without its folder
// scope. The rest of the text stays as typed; any other code gives the text unchanged.
std::wstring ApplySearchSuggestion(std::wstring_view text, int32_t code);

// The query limited to `folder`; the text unchanged for an empty folder.
std::wstring QueryWithScopePath(std::wstring_view text, std::wstring_view folder);
// The query without its folder scope.
std::wstring QueryWithoutScopePath(std::wstring_view text);

}  // namespace quorl::app
