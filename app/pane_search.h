#pragma once

// Searching in panes: a pane at "quorl:search:<query>" shows the answer of a file-name search.

#include <cstdint>
#include <string>

#include "app/window_tabs.h"

namespace quorl {

class AppState;

// Starts (fresh) or continues (the next page) the search of a pane for a query text. The pane's
// search session id is given from the window's shared request counter on its first search, and a
// fresh name search draws a new request id into `requested_generation` and `search_request_id`,
// clears the banner and marks a pane that shows no rows as loading. A query with content terms
// starts no name search; when it is not fresh the pane stops loading. Callers that re-run a search
// first copy the focused row's path into `restore_path`.
void StartTabSearch(AppState& state, app::Tab& pane, const std::wstring& text, bool fresh);

// Drops the live network walk of a search owner (a pane's search session id) and cancels it.
// Commands that move a pane away from its results, close it or list it anew call it.
void CancelLiveNetworkSearch(AppState& state, uint64_t owner_id);

}  // namespace quorl
