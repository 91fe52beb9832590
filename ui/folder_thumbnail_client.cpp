#include "ui/folder_thumbnail_client.h"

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

void FolderThumbnailClient::Shutdown() {
    entries.clear();
    client.Shutdown();
}

}  // namespace quorl::ui
