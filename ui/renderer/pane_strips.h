#pragma once

// The helpers of the pane strips between a pane's header band and its body: the colours of the
// folder-compare legend and the labels of the search facet buttons.

#include <d2d1.h>

#include <string>

namespace quorl::ui {

struct SearchFacets;

// The opaque dot colour of a compare category: 1 only here, 2 newer, 3 older, 4 (and any other)
// different; lighter shades on a dark theme.
D2D1_COLOR_F CompareLegendColor(int category, bool dark);

// The labels of the five facet buttons of a search's facets: 0 type, 1 date, 2 size, 3 contents
// (each its value when the query sets it, else the facet's name) and 4 "Advanced search".
void BuildSearchFacetLabels(const SearchFacets& facets, std::wstring labels[5]);

}  // namespace quorl::ui
