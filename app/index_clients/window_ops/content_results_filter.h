#pragma once

// The filter of a pane's content-search results. The result rows come from the content agent, which
// filters them itself; the pane keeps the text it asked for. UI thread only.

#include <string>

namespace quorl {

class AppState;

// Applies `text` as the filter of the active pane's content results: the selection is cleared (its
// rows would stand for other results once the view changes), the text is kept as the pane's content
// filter, and a command that waited for the old selection's rows is dropped. Nothing when the active
// pane shows no content results.
void FilterContentResults(AppState& state, const std::wstring& text);

}  // namespace quorl
