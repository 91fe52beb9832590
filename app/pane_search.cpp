#include "app/pane_search.h"

#include "app/app_state.h"
#include "app/search_form.h"

namespace quorl {

void StartTabSearch(AppState& state, app::Tab& pane, const std::wstring& text, bool fresh) {
    // Session ids and request ids come from one counter, so they never collide across windows.
    if (pane.search_session_id == 0) pane.search_session_id = ++state.searchRequestCounter;

    const app::SearchTextParts parts = app::SplitSearchText(text);
    if (!parts.content_terms.empty() || !parts.excluded_content_terms.empty()) {
        // Content queries belong to the content search; asking for a further page of one
        // requests nothing.
        if (!fresh) pane.loading = false;
        return;
    }
    // Pages after the first are fetched as the pane scrolls towards the end of its rows.
    if (!fresh) return;

    pane.banner_title.clear();
    pane.banner_text.clear();
    // A pane that still shows rows keeps them until the answer arrives.
    if (pane.RowCount() == 0) pane.loading = true;
    const uint64_t request_id = ++state.searchRequestCounter;
    pane.requested_generation = request_id;
    pane.search_request_id = request_id;
}

// Live walks of network folders are not started yet, so no owner has one to cancel.
void CancelLiveNetworkSearch(AppState&, uint64_t) {}

}  // namespace quorl
