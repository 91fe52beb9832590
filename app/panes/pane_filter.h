#pragma once

// The filter text of a pane: a name pattern (a substring, or a whole-name pattern with "*" and
// "?") and tag terms (words that begin with "#"), both folded to lower case for A to Z only. The
// pane's visible rows combine it with the attribute rules of the pane (app/panes/window_tabs.h); content
// search results are filtered by their store with the predicate of ContentFilter.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::app {

class PlacesCatalog;
struct TagEntry;

// Splits a filter text at runs of white space: tokens of "#" and at least one more unit are tag
// terms without their "#"; the other tokens, joined by one blank, form the name pattern.
void ParseFilterText(const std::wstring& text, std::wstring& pattern, std::vector<std::wstring>& terms);

// Whether a name passes the pattern: an empty pattern passes everything; a pattern with "*" or "?"
// must match the whole name; any other pattern must occur in it.
bool NameMatchesFilter(const std::wstring& name, const std::wstring& pattern);

// Whether a tag at a position of the catalog answers to a folded term: its folded name contains the
// term, or the term is the colour word of a built-in colour tag.
bool TagMatchesTerm(const TagEntry& tag, int32_t position, const std::wstring& term);

// The filter for content-search results: an empty function for an empty text. The predicate holds
// copies, so a later change of the catalog does not reach it.
std::function<bool(const fs::DirEntry&)> ContentFilter(const std::wstring& text, const PlacesCatalog& catalog);

}  // namespace quorl::app
