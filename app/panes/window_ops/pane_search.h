#pragma once

// Searching in panes: a pane at "quorl:search:<query>" shows the answer of a file-name search or of
// a content search.

#include <cstdint>
#include <string>

#include "app/panes/window_tabs.h"
#include "index/query/folder_search_request.h"

namespace quorl {

class AppState;

// Starts (fresh) or continues (the next page) the search of a pane for a query text. The pane's
// search session id is given from the window's shared request counter on its first search.
//
// A fresh name search draws a new request id into `requested_generation` and `search_request_id`,
// clears the banner, drops rows that were listed for a folder rather than for a search, marks a
// pane that shows no rows as loading and hands the request to the index host
// (SubmitSearchRequest). When the host does not take it (it is not connected) no rows would ever
// arrive: the pane keeps the ids it drew but enters nothing pending, stops loading, shows an empty
// list under a banner that says the search cannot run, and is marked `search_unavailable`.
//
// A query with content terms starts no name search. A fresh one records the content index's
// change counter that the search starts from, shows the content status notice (unless one is
// shown already) and, since no content agent answers yet, leaves the pane not loading with the
// rows it had for a search; when it is not fresh the pane stops loading.
//
// Either fresh start unfreezes results that were stopped or restored. Callers that re-run a search
// first copy the focused row's path into `restore_path` (RememberFocusedRowPath).
void StartTabSearch(AppState& state, app::Tab& pane, const std::wstring& text, bool fresh);

// Hands a pane's file-name search request to the index host under the pane's `search_request_id`
// and enters it in the window's table of pending index requests (`searchKeys`, query id to request
// id). False, with nothing entered, when the index host does not take it (it is not connected).
bool SubmitSearchRequest(AppState& state, app::Tab& pane, FolderSearchRequest request);

// Forgets the pane's outstanding index request in the table of pending index requests, so that a
// late answer is not routed to a pane that has moved on.
void ForgetTabSearchRequest(AppState& state, const app::Tab& pane);

// Copies the full path of the focused row (when it is a row) into `restore_path`, so that the
// focus returns to that item once a re-run search answers.
void RememberFocusedRowPath(app::Tab& pane);

// Drops the live network walk of a search owner (a pane's search session id) and cancels it.
// Commands that move a pane away from its results, close it or list it anew call it.
void CancelLiveNetworkSearch(AppState& state, uint64_t owner_id);

}  // namespace quorl
