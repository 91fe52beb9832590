#pragma once

// The terms that mark the parts of a name which a typed text or a search query matched, made with
// the query language, and the ranges of a name that they match. The drawing of the marks takes the
// ranges alone (ui/graphics/search_highlight.h), so the rendering foundation needs no query.

#include <string_view>
#include <vector>

#include "index/query/query.h"
#include "ui/graphics/search_highlight.h"

namespace quorl::ui {

// The terms that mark names: the typed words (without their '#' tags) as one term, then every
// plain, quoted or wildcard name term of the query that is neither negated nor a path term and
// holds no ':'.
std::vector<index::QueryTerm> HighlightTerms(std::wstring_view words, std::wstring_view query);
// The ranges of the name that the terms match, overlapping occurrences included.
std::vector<HighlightRange> FindHighlightRanges(std::wstring_view name, const std::vector<index::QueryTerm>& terms);

}  // namespace quorl::ui
