/*
 * Turns a list of changed paths into one tag update per file and hands the updates to the tag
 * stream sync. BuildTagAdsUpdates reads the catalog as it stands, so the tag change and its
 * RebuildTagIndex must come first. QueueTagAds then starts the drain, whose jobs run on the worker
 * pool and whose failures come back to a window as a message through PostTagAdsReport.
 */
#include "app/places/window_ops/tag_ads.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

#include "app/places/places_catalog.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "fs/path_forms.h"

namespace quorl {

std::vector<TagAdsUpdate> BuildTagAdsUpdates(const app::PlacesCatalog& catalog, const std::vector<std::wstring>& paths,
                                             bool with_descendants) {
    std::vector<std::wstring> list = paths;
    if (with_descendants) {
        // Tag paths are stored in catalog form, so the given paths are compared in that form.
        std::vector<std::wstring> roots;
        for (const std::wstring& path : paths) {
            std::wstring root = app::CatalogPath(path);
            if (!root.empty() && !fs::IsVirtualPath(root)) roots.push_back(std::move(root));
        }
        for (const app::TagEntry& tag : catalog.tags) {
            for (const std::wstring& tagged : tag.paths) {
                const std::wstring stored = app::CatalogPath(tagged);
                for (const std::wstring& root : roots) {
                    if (app::IsPathAtOrUnder(stored, root)) {
                        list.push_back(tagged);
                        // One matching root is enough, so nested roots add a tagged path once per
                        // tag. A path that several tags list is still added for each of them and
                        // is thinned out by `seen` below.
                        break;
                    }
                }
            }
        }
    }
    std::vector<TagAdsUpdate> updates;
    std::unordered_set<std::wstring> seen;
    for (const std::wstring& path : list) {
        const std::wstring key = app::PathKey(path);
        // The insert comes last, so only usable keys enter the set. The first spelling wins:
        // "C:\Data\a.txt" followed by "\\?\c:\data\A.TXT" gives one update, with the first text as
        // its path.
        if (key.empty() || fs::IsVirtualPath(key) || !seen.insert(key).second) continue;
        TagAdsUpdate update;
        update.path = path;
        // A file that no tag lists any more still gets an update, with both lists empty, which is
        // how the loss of its last tag is expressed.
        for (const int32_t index : catalog.PathTags(path)) {
            if (index < 0 || static_cast<size_t>(index) >= catalog.tags.size()) continue;
            const app::TagEntry& tag = catalog.tags[static_cast<size_t>(index)];
            update.names.push_back(tag.name);
            update.records.push_back(app::TagStreamRecord{tag.id, tag.name, tag.rgb});
        }
        updates.push_back(std::move(update));
    }
    return updates;
}

void QueueTagAds(AppState& state, std::vector<TagAdsUpdate> updates) {
    // A run that keeps nothing (a test instance, a self-test) neither journals nor writes streams.
    if (!state.settings.persistent) return;
    const HWND host = state.shared.hostWindow.hwnd;
    const HWND owner = host != nullptr ? host : state.hwnd;
    // The job callback keeps this bare pointer, so the pool must outlive every call of it.
    app::WorkerPool* pool = &state.workerPool;
    app::StartDrain(
        std::move(updates), [pool](std::function<void()> job) { pool->PostExclusive(std::move(job)); },
        [owner](std::vector<app::TagAdsFailure> failures) { PostTagAdsReport(owner, std::move(failures)); });
}

bool PostTagAdsReport(HWND owner, std::vector<app::TagAdsFailure> failures) {
    auto record = std::make_unique<app::TagAdsReport>();
    record->sequence = app::NextTagAdsReportSequence();
    record->failures = std::move(failures);
    return PostOwnedPayload(owner, AppMessage::TagSyncDone, std::move(record));
}

}  // namespace quorl
