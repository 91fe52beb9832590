/*
 * Puts an opened path at the front of the catalog's recent items, under the catalog's mutex, so
 * that the list stays newest first with one entry per path key.
 */
#include "app/recent_paths.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "app/app_state.h"
#include "app/places_catalog.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr size_t kRecentItemLimit = 100;

uint64_t FileTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

void NoteRecentPath(AppState& state, const std::wstring& path, int32_t kind) {
    if (path.empty() || fs::IsVirtualPath(path)) return;
    const std::wstring stored = app::CatalogPath(path);
    if (stored.empty()) return;
    const std::wstring key = app::PathKey(stored);
    app::PlacesCatalog& catalog = state.places;
    // The catalog's save thread reads the list under the lock.
    std::lock_guard guard(catalog.mutex);
    std::vector<app::RecentItem>& items = catalog.recent_items;
    app::RecentItem item;
    item.path = stored;
    item.kind = kind == 1 || kind == 2 ? kind : 1;
    const auto existing =
        std::find_if(items.begin(), items.end(), [&key](const app::RecentItem& r) { return app::PathKey(r.path) == key; });
    if (existing != items.end()) {
        // Kind 0 keeps the kind already known: a folder noted again with 0 stays 2, while a new
        // item falls back to 1. It is read before the erase invalidates the iterator.
        if (kind == 0) item.kind = existing->kind;
        items.erase(existing);
    }
    item.time = FileTimeNow();
    items.insert(items.begin(), std::move(item));
    // The newest item sits in front, so the cut drops the oldest.
    if (items.size() > kRecentItemLimit) items.resize(kRecentItemLimit);
    ++catalog.places_generation;
}

}  // namespace quorl
