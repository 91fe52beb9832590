#include "ui/preview/folder_thumbnail_client.h"

namespace quorl::ui {

void FolderThumbnailClient::BeginFrame() {
    changed = false;
    for (auto& [key, entry] : entries) entry.seen = false;
}

void FolderThumbnailClient::EndFrame() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.seen) {
            it = entries.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (!changed) return;
    // Until the host answers folders nothing is stored or pending, so every remaining entry may ask
    // again.
    for (auto& [key, entry] : entries) {
        entry.overBudget = false;
        entry.requested = false;
        entry.inFlight = false;
    }
}

int FolderThumbnailClient::DrawFolderThumbnail(ID2D1DeviceContext*, const D2D1_RECT_F& rect, std::wstring_view,
                                               uint32_t, int32_t, uint64_t, uint64_t, uint64_t, float, bool,
                                               D2D1_RECT_F* covered, bool) {
    // Until the host makes folder pictures every folder answers as one without a context, a path or
    // a usable size does.
    if (covered) *covered = rect;
    return preview::kThumbnailNotApplicable;
}

void FolderThumbnailClient::Shutdown() {
    entries.clear();
    client.Shutdown();
}

}  // namespace quorl::ui
