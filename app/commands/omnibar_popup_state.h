#pragma once

// What one window keeps of its omnibar popup: the text typed last, the live name-search results and
// the search they belong to. Read and written on the window's UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/omnibar_entries.h"

namespace quorl {

struct OmnibarPopupState {
    // The text last handed to the suggestion builder, prefix included; it outlives the popup, so
    // that the show-all command can search with it after the popup has closed.
    std::wstring typed;
    // The current results and the total the index reported (it may exceed the list).
    std::vector<OmnibarResult> hits;
    uint64_t hit_total = 0;
    // The search the results belong to: its query text, scope folder and whether it ran in
    // project-folder mode.
    std::wstring last_query;
    std::wstring last_scope;
    bool last_project = false;
    // The id of the omnibar's current search request; results under any other id are stale.
    int32_t request_id = 0;
    // A search was started and has not answered yet.
    bool searching = false;
    // The popup is open over the address bar.
    bool shown = false;
};

}  // namespace quorl
