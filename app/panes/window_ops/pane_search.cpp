#include "app/panes/window_ops/pane_search.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/window/app_state.h"
#include "app/input/content_notices.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/search/search_form.h"
#include "app/panes/window_ops/virtual_location.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTextSearchStopped = 1939;
constexpr int32_t kTextSearchingContentIndexedFolders = 1838;

// Rows listed for a folder (the location the search was entered from) are no search results;
// rows of an earlier search stay until the new answer replaces them.
bool ShowsRowsOfAFolder(const app::Tab& pane) { return pane.listing && !app::IsSearchLocation(pane.listing_path); }

void StartContentSearch(AppState& state, app::Tab& pane) {
    pane.results_frozen = false;
    pane.search_has_content_terms = true;
    pane.content_index_status = state.contentSearch.StatusSnapshot().changeCounter;
    if (ShowsRowsOfAFolder(pane)) pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>());
    // Nothing answers a content query yet, so the pane does not wait for one.
    pane.loading = false;
    if (!IsContentStatusNotice(pane.banner_title)) {
        pane.banner_title = ui::LocalizedString(kTextSearchingContentIndexedFolders);
        pane.banner_text = state.omnibar.contentStatusText;
    }
}

// No answer comes to a name search that the index host did not take: the pane stops waiting and
// tells why its list stays empty.
void ShowSearchUnavailable(AppState& state, app::Tab& pane) {
    ForgetTabSearchRequest(state, pane);
    pane.loading = false;
    pane.search_fetching = false;
    pane.search_unavailable = true;
    pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>());
    pane.banner_title =
        ui::PickLocalized(L"无法搜索：文件索引未连接", L"Search cannot run: the file index is not connected");
    pane.banner_text.clear();
}

}  // namespace

void app::Tab::StopSearch() {
    loading = false;
    search_unavailable = false;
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
    if (fresh) pane.search_unavailable = false;

    const app::SearchTextParts parts = app::SplitSearchText(text);
    if (!parts.content_terms.empty() || !parts.excluded_content_terms.empty()) {
        // Content queries belong to the content search; asking for a further page of one
        // requests nothing.
        if (fresh) {
            StartContentSearch(state, pane);
        } else {
            pane.loading = false;
        }
        return;
    }
    // Pages after the first are fetched as the pane scrolls towards the end of its rows.
    if (!fresh) return;

    pane.results_frozen = false;
    pane.banner_title.clear();
    pane.banner_text.clear();
    if (ShowsRowsOfAFolder(pane)) pane.SetListing(nullptr);
    // A pane that still shows rows keeps them until the answer arrives.
    if (pane.RowCount() == 0) pane.loading = true;
    ForgetTabSearchRequest(state, pane);
    const uint64_t request_id = ++state.searchRequestCounter;
    pane.requested_generation = request_id;
    pane.search_request_id = request_id;
    if (!SubmitSearchRequest(state, pane, BuildPaneNameQuery(pane, text, 0))) ShowSearchUnavailable(state, pane);
}

bool SubmitSearchRequest(AppState& state, app::Tab& pane, FolderSearchRequest request) {
    request.owner_id = pane.search_session_id;
    request.owner_kind = 1;
    const uint64_t query_id = pane.search_request_id;
    if (query_id == 0 || !state.indexClient.SubmitQuery(request, query_id)) return false;
    state.searchKeys[query_id] = static_cast<uint32_t>(query_id);
    return true;
}

void ForgetTabSearchRequest(AppState& state, const app::Tab& pane) {
    if (pane.search_request_id == 0) return;
    std::erase_if(state.searchKeys, [&pane](const auto& entry) { return entry.second == pane.search_request_id; });
}

void RememberFocusedRowPath(app::Tab& pane) {
    if (pane.caret < 0 || static_cast<uint64_t>(pane.caret) >= pane.RowCount()) return;
    pane.restore_path = pane.EntryAt(static_cast<uint64_t>(pane.caret)).path;
}

// Live walks of network folders are not started yet, so no owner has one to cancel.
void CancelLiveNetworkSearch(AppState&, uint64_t) {}

}  // namespace quorl
