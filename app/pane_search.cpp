#include "app/pane_search.h"

#include "app/app_state.h"
#include "app/search_form.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTextSearchStopped = 1939;

}  // namespace

void app::Tab::StopSearch() {
    loading = false;
    search_fetching = false;
    content_search_running = false;
    results_frozen = true;
    content_results_id = -1;
    banner_title = ui::LocalizedString(kTextSearchStopped);
    banner_text.clear();
}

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
