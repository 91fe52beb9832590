/*
 * Sends a name search to the index client, or to the test's starter when one is set. The answer is
 * matched to its asker by the request id alone, so a refused query still produces a message under
 * that id.
 */
#include "app/index_clients/window_ops/name_search.h"

#include <windows.h>

#include <utility>

#include "index/query/folder_search_request.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"

namespace quorl {
namespace {

NameSearchStarter& NameSearchStarterHook() {
    static NameSearchStarter starter;
    return starter;
}

}  // namespace

void SetNameSearchStarterForTesting(NameSearchStarter starter) { NameSearchStarterHook() = std::move(starter); }

void StartNameSearch(AppState& state, const NameSearchQuery& query, int32_t request_id) {
    if (NameSearchStarterHook()) {
        NameSearchStarterHook()(query, request_id);
        return;
    }
    FolderSearchRequest request;
    // A one-shot request: no pane session supersedes it, the caller's request id does.
    request.owner_kind = 0;
    request.query = query.text;
    request.root = query.scope;
    request.limit = query.limit;
    request.relevance = query.ranked;
    // The cast through uint32_t stops a negative id from being sign-extended: -1 travels as
    // 4294967295 here and in the posted message alike.
    if (state.indexClient.SubmitQuery(request, static_cast<uint64_t>(static_cast<uint32_t>(request_id)))) return;
    if (state.hwnd != nullptr) {
        PostMessageW(state.hwnd, AppMessage::IndexSearchResults, static_cast<WPARAM>(static_cast<uint32_t>(request_id)),
                     0);
    }
}

}  // namespace quorl
