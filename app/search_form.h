#pragma once

// Search query texts split into the parts that the searches of the panes need.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The structured form of a query as far as the panes read it: the folder its scope names.
struct SearchForm {
    // The folder of the query's first absolute "path:" term in plain form; empty when it names
    // none.
    std::wstring scope;
    // The folder the query was typed in, as given.
    std::wstring folder;
};
SearchForm ParseSearchForm(std::wstring_view text, std::wstring_view folder);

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
