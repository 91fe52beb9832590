/*
 * Answers a folder totals request by asking the engine for all folders in one call, filtering the
 * result by what the caller may see, and queueing it encoded. Entries match the requested folders
 * by position.
 */
#include "index/host/folder_totals_request.h"

#include <utility>

#include "index/engine/engine.h"
#include "index/host/caller_filtering.h"
#include "index/host/client.h"
#include "index/host/host_state.h"
#include "index/host/index_codec.h"

namespace quorl::index {

std::vector<FolderTotalEntry> FolderTotalsFor(Engine& engine, const FolderTotalsRequest& request,
                                              PathVisibility& visibility) {
    const std::vector<FolderTotal> totals = engine.GetFolderTotals(request.folders);
    std::vector<FolderTotalEntry> entries(request.folders.size());
    // Sized by the request and bounded by both lists: with 3 folders and 2 totals, the third entry
    // keeps its defaults.
    for (size_t i = 0; i < entries.size() && i < totals.size(); ++i) {
        // The visibility check runs only for folders with a known total.
        if (!totals[i].known || !visibility.IsVisible(request.folders[i])) continue;
        entries[i].known = true;
        entries[i].bytes = totals[i].total;
    }
    return entries;
}

bool HandleFolderTotalsRequest(Client& client, const ipc::FrameHeader& header, const FolderTotalsRequest& request) {
    HostState& state = TheHostState();
    if (state.engine == nullptr) return false;
    PathVisibility visibility(FiltersCallers(state), client.CallerToken());
    std::vector<uint8_t> payload;
    if (!EncodeFolderTotalsPayload(FolderTotalsFor(*state.engine, request, visibility), payload)) return false;
    return QueueReply(client, ReplyCode(IndexOp::FolderTotals), header.requestId, std::move(payload));
}

}  // namespace quorl::index
