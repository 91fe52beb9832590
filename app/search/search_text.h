#pragma once

// Small text operations that the search form, its rewrites and the plain-word filters share.

#include <string>
#include <string_view>
#include <vector>

#include "app/search/search_form.h"
#include "index/query/query.h"

namespace quorl::app {

// The maximal runs of characters that are not white space (iswspace).
std::vector<std::wstring> SplitWhitespace(std::wstring_view text);
// Removes leading and trailing white space in place.
void TrimWhitespace(std::wstring& text);
// The non-empty items joined with single blanks.
std::wstring JoinWithBlanks(const std::vector<std::wstring>& items);
// The same length and equal after the query's case fold.
bool EqualsFolded(std::wstring_view a, std::wstring_view b);

// A value written so that the parser reads it back as one term: quoted when it would otherwise
// negate, split or read as a keyword. Quotes inside cannot be written and are dropped.
std::wstring QuoteTermIfNeeded(std::wstring_view text);
// A folder in plain form, quoted when a blank, a tab, a quote or a bar would split it. A colon is
// part of every drive path and needs no quotes here.
std::wstring QuotePathIfNeeded(std::wstring_view path);
// Items separated by white space, commas or semicolons, stars before them and full stops around
// them dropped (a star inside an item stays), joined by ';'; letter case is kept.
std::wstring NormalizeExtensionList(std::wstring_view text);
// The kind whose own list this is, in its order; Custom for any other list, Any for none.
index::SearchKind KindOfExtensionList(const std::vector<std::wstring>& extensions);
// The modified-date preset of a query text: its first unquoted, not negated date token that names
// one decides; Custom for any other date value.
SearchDatePreset DatePresetOfText(std::wstring_view text);
// The size tokens of a query as typed, joined by single blanks. Quotes are not looked at.
std::wstring CollectSizeTokens(std::wstring_view text);

}  // namespace quorl::app
