#pragma once

// The query text a parsed search form came from, kept so that writing the form back changes only
// what was edited: alternatives, Chinese keyword aliases, second scopes and the terms the form
// cannot hold survive. The same token machinery merges a raw query text with a composed one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/search/search_form.h"
#include "index/query/query.h"

namespace quorl::app {

// One token of a query text with its exact characters.
struct QueryTextToken {
    // As typed, with its leading '!' marks and the blanks after them.
    std::wstring raw;
    // Without those marks and blanks.
    std::wstring body;
    bool quoted = false;   // the body starts with a double quote
    bool negated = false;  // an odd number of leading '!' marks
};

// The categories of the form a token belongs to, and in a rewrite the categories that changed.
enum class TokenClass : uint32_t {
    None = 0,
    Name = 1,             // a positive name term
    ExcludedName = 2,     // a negated name term
    Type = 4,             // an extension, type, folder-only or file-only condition
    Scope = 8,            // the first path scope of the text
    Date = 16,            // a date keyword
    Size = 32,            // a size keyword
    Content = 64,         // a content keyword, not negated
    ExcludedContent = 128,
    ContentMode = 256,    // changes together with Content
    WholeWord = 512,
    MatchCase = 1024,
    NoPinyin = 2048,
};

constexpr TokenClass operator|(TokenClass a, TokenClass b) {
    return static_cast<TokenClass>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr TokenClass operator&(TokenClass a, TokenClass b) {
    return static_cast<TokenClass>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr TokenClass& operator|=(TokenClass& a, TokenClass b) { return a = a | b; }
// Whether the two sets share a flag.
constexpr bool Shares(TokenClass a, TokenClass b) { return (a & b) != TokenClass::None; }

// The tokens of a text grouped by the alternatives that '|' separates; always at least one group.
std::vector<std::vector<QueryTextToken>> SplitQueryTextTokens(std::wstring_view text);

// Whether the token's quote runs unclosed to the end of the text it came from, so that whatever
// were written after it would become part of it.
bool LeavesQuoteOpen(const QueryTextToken& token);

// The category of one token. `scopeSeen` tells whether the text had its path scope before this
// token and is set by the token that is it; `queryWide` receives whether the token applies to the
// whole query rather than to its alternative; `term` receives the token's term, when it is one.
TokenClass ClassifyQueryTextToken(const QueryTextToken& token, bool& scopeSeen, bool& queryWide,
                                  index::QueryTerm& term);

// The query text of a term's name condition, negation included.
std::wstring FormatTermText(const index::QueryTerm& term);

// The last step of a parse: fills the ends of a Custom date from the text and gives the form its
// origin.
void AttachSearchOrigin(SearchForm& form, std::wstring_view text);

// The origin's text with the tokens of the changed categories replaced by the text of the changed
// members; the text unchanged when nothing changed.
std::wstring FormatAgainstOrigin(const SearchForm& form);

// A raw query text and a composed one as one query: the query-wide tokens of both first, then each
// alternative of the raw text followed by the composed terms.
std::wstring MergeRawQueryText(std::wstring_view raw, std::wstring_view composed);

}  // namespace quorl::app
