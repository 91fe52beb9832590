#pragma once

// The name searches a window asks of the index for a single answer (the omnibar's suggestions).
// Their answer comes back to the window as AppMessage::IndexSearchResults under the request id.

#include <cstdint>
#include <functional>
#include <string>

namespace quorl {

class AppState;

// One name search as its caller words it.
struct NameSearchQuery {
    std::wstring text;
    // The folder the search is confined to; empty for the whole index.
    std::wstring scope;
    // The search runs for the project-folder popup.
    bool project = false;
    uint32_t limit = 0;
    // Results are wanted in relevance order.
    bool ranked = true;
};

// Hands the search to the index client under `request_id`. While the client takes no queries (the
// index host is not connected), an empty answer is posted for the id at once, so that the asker
// shows "no matches" instead of waiting for an answer that cannot come.
void StartNameSearch(AppState& state, const NameSearchQuery& query, int32_t request_id);

// A test's stand-in for the index: when set, StartNameSearch hands it every search instead.
using NameSearchStarter = std::function<void(const NameSearchQuery& query, int32_t request_id)>;
void SetNameSearchStarterForTesting(NameSearchStarter starter);

}  // namespace quorl
