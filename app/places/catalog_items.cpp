/*
 * Keeps the user's starred items, recent items and quick access entries, with the badges that go
 * with them. Incoming paths are turned into catalog form before they are stored, and lookups
 * ignore ASCII case, so one item is found under different spellings. An edit changes the list in
 * memory and then saves or marks the places as dirty, while a call that changes nothing returns
 * before that. The set `starred_keys` is derived from `starred_items` and has to be rebuilt when a
 * starred path is added or removed.
 */
#include "app/places/places_catalog.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text_trim.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

// Whether a path in catalog form names something a list can keep: the program's own locations
// are no items of the user's.
bool IsItemPath(const std::wstring& stored) { return !stored.empty() && !fs::IsVirtualPath(stored); }

// `key` must already be in the form PathKey gives, as only the entries are converted here. Returns
// the first match or the end iterator, after a linear search that builds a key for each entry it
// passes.
template <typename Items, typename PathOf>
auto FindByKey(Items& items, const std::wstring& key, PathOf path_of) {
    return std::find_if(items.begin(), items.end(), [&](const auto& item) { return PathKey(path_of(item)) == key; });
}

// Joins the two halves of a FILETIME into one count of 100-nanosecond steps since 1601 in UTC,
// which is what `opened_at` holds for items added without a time.
uint64_t SystemTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

// Blanks are trimmed before the cut, so leading ones do not use up the limit. The limit counts
// wchar_t units, not visible characters.
std::wstring NormalizeBadgeText(const std::wstring& text) {
    std::wstring trimmed = TrimBlanks(text);
    if (trimmed.size() > kBadgeTextLimit) trimmed.resize(kBadgeTextLimit);
    return trimmed;
}

// Items that give no key are left out, so an empty key is never in the set.
void PlacesCatalog::RebuildStarredKeys() {
    starred_keys.clear();
    for (const StarredItem& item : starred_items) {
        std::wstring key = PathKey(item.path);
        if (!key.empty()) starred_keys.insert(std::move(key));
    }
}

// Returns the new state, not whether something changed: false means either that the star was
// removed or that the path cannot be an item.
bool PlacesCatalog::ToggleStarred(const std::wstring& path, PlaceKind kind) {
    const std::wstring stored = CatalogPath(path);
    if (!IsItemPath(stored)) return false;
    // Folded from the path already converted, which spares a second conversion. It has to equal
    // what PathKey gives for the same path, or the lookup would miss and star the item twice.
    const std::wstring key = FoldAsciiCase(stored);
    const auto existing = FindByKey(starred_items, key, [](const StarredItem& item) -> const std::wstring& { return item.path; });
    bool starred = false;
    if (existing != starred_items.end()) {
        starred_items.erase(existing);
    } else {
        StarredItem item;
        item.path = stored;
        item.kind = kind;
        // Folders lead the list; a new one goes behind the folders already there.
        auto place = starred_items.end();
        if (kind == 2) {
            // With kinds 2, 2, 1 the search stops at index 2 and the new folder becomes the third
            // entry. Where all entries are folders it gives the end, where items of other kinds go
            // anyway.
            place = std::find_if(starred_items.begin(), starred_items.end(),
                                 [](const StarredItem& other) { return other.kind != 2; });
        }
        starred_items.insert(place, std::move(item));
        starred = true;
    }
    // IsStarred reads only the key set, so without this it would go on answering for the list as
    // it was.
    RebuildStarredKeys();
    ++revision;
    SavePlaces();
    return starred;
}

bool PlacesCatalog::IsStarred(const std::wstring& path) const {
    if (path.empty()) return false;
    return starred_keys.count(PathKey(path)) != 0;
}

// The pointer leads into the list itself and holds only until `starred_items` is next changed.
const StarredItem* PlacesCatalog::FindStarredItem(const std::wstring& path) const {
    const std::wstring key = PathKey(path);
    if (key.empty()) return nullptr;
    for (const StarredItem& item : starred_items) {
        if (PathKey(item.path) == key) return &item;
    }
    return nullptr;
}

bool PlacesCatalog::SetStarredBadge(const std::wstring& path, const std::wstring& text, uint32_t rgb) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    const auto item = FindByKey(starred_items, key, [](const StarredItem& s) -> const std::wstring& { return s.path; });
    if (item == starred_items.end()) return false;
    const std::wstring badge = NormalizeBadgeText(text);
    // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030.
    const uint32_t colour = rgb & 0xFFFFFF;
    // Compared after trimming and masking, so input that differs only in what those drop causes no
    // save.
    if (item->badge_text == badge && item->badge_colour == colour) return false;
    item->badge_text = badge;
    item->badge_colour = colour;
    ++revision;
    SavePlaces();
    return true;
}

bool PlacesCatalog::SetStarredKind(const std::wstring& path, PlaceKind kind) {
    const std::wstring key = PathKey(path);
    if (key.empty() || kind == 0) return false;
    const auto item = FindByKey(starred_items, key, [](const StarredItem& s) -> const std::wstring& { return s.path; });
    if (item == starred_items.end() || item->kind == kind) return false;
    item->kind = kind;
    // Changing the kind can put the item on the wrong side of the border between folders and the
    // rest. If C becomes a folder in A (folder), B (file), C, the order becomes A, C, B, and the
    // order within each group stays. `item` may point at another entry afterwards. The paths are
    // the same, so the key set needs no rebuild.
    std::stable_partition(starred_items.begin(), starred_items.end(),
                          [](const StarredItem& s) { return s.kind == 2; });
    ++revision;
    MarkPlacesDirty();
    return true;
}

// `target` is the place among the folders that the item has after the move, unlike the index of
// MoveQuickAccessPath, which counts places before it.
bool PlacesCatalog::MoveStarredFolder(const std::wstring& path, int32_t target) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    int32_t folders = 0;
    // `current` is the item's number among the folders and `at` its index in the whole list. The
    // loop runs on after the match because `folders` must count them all for the clamp.
    int32_t current = -1;
    size_t at = 0;
    for (size_t i = 0; i < starred_items.size(); ++i) {
        if (starred_items[i].kind != 2) continue;
        if (current < 0 && PathKey(starred_items[i].path) == key) {
            current = folders;
            at = i;
        }
        ++folders;
    }
    if (current < 0) return false;
    // At least one folder was found, so the upper bound is not negative. Moving A in A, B, C to 5
    // gives 2: taking A out leaves B, C, and inserting at 2 gives B, C, A.
    const int32_t wanted = std::clamp(target, 0, folders - 1);
    if (wanted == current) return false;
    StarredItem item = std::move(starred_items[at]);
    starred_items.erase(starred_items.begin() + static_cast<ptrdiff_t>(at));
    // Uses a folder number as an index into the whole list, which relies on the folders standing
    // first.
    const size_t place = std::min(static_cast<size_t>(wanted), starred_items.size());
    starred_items.insert(starred_items.begin() + static_cast<ptrdiff_t>(place), std::move(item));
    ++revision;
    SavePlaces();
    return true;
}

std::vector<std::wstring> PlacesCatalog::StarredFolders() const {
    std::vector<std::wstring> paths;
    for (const StarredItem& item : starred_items) {
        if (item.kind == 2) paths.push_back(item.path);
    }
    return paths;
}

// Goes through the list twice so that folders come first even when the list itself is not in that
// order. Each group keeps its list order.
std::vector<std::wstring> PlacesCatalog::StarredPaths() const {
    std::vector<std::wstring> paths;
    paths.reserve(starred_items.size());
    for (const StarredItem& item : starred_items) {
        if (item.kind == 2) paths.push_back(item.path);
    }
    for (const StarredItem& item : starred_items) {
        if (item.kind != 2) paths.push_back(item.path);
    }
    return paths;
}

void PlacesCatalog::AddRecent(const std::wstring& path, PlaceKind kind) { AddRecent(path, kind, SystemTimeNow()); }

void PlacesCatalog::AddRecent(const std::wstring& path, PlaceKind kind, uint64_t opened_at) {
    const std::wstring stored = CatalogPath(path);
    if (!IsItemPath(stored)) return;
    RecentItem item{stored, kind, opened_at};
    const auto existing =
        FindByKey(recent_items, FoldAsciiCase(stored), [](const RecentItem& r) -> const std::wstring& { return r.path; });
    if (existing != recent_items.end()) {
        // Kind 0 does not replace a kind learned earlier.
        if (kind == 0) item.kind = existing->kind;
        // The old entry goes before the new one is inserted, since the insertion would invalidate
        // `existing`. The item thus moves to the front and is held once.
        recent_items.erase(existing);
    }
    recent_items.insert(recent_items.begin(), std::move(item));
    // New entries go in at the front, so the cut drops those at the end, the ones added longest
    // ago.
    if (recent_items.size() > kRecentItemLimit) recent_items.resize(kRecentItemLimit);
    MarkPlacesDirty();
}

// As with FindStarredItem, the pointer does not outlive the next change of its list.
const RecentItem* PlacesCatalog::FindRecentItem(const std::wstring& path) const {
    const std::wstring key = PathKey(path);
    if (key.empty()) return nullptr;
    for (const RecentItem& item : recent_items) {
        if (PathKey(item.path) == key) return &item;
    }
    return nullptr;
}

std::vector<std::wstring> PlacesCatalog::RecentFolders(size_t limit) const {
    // A limit of 0 is taken as 1, so the newest folder is still given when there is one.
    const size_t wanted = std::max<size_t>(limit, 1);
    std::vector<std::wstring> folders;
    for (const RecentItem& item : recent_items) {
        if (folders.size() >= wanted) break;
        if (item.kind == 2) folders.push_back(item.path);
    }
    return folders;
}

// View 1 keeps folders and view 2 keeps kind 1. Other values give the whole list, including items
// of kind 0, which neither filter lets through. The items are copies, so later changes to the list
// do not affect them.
std::vector<RecentItem> PlacesCatalog::RecentItems(int32_t sub_view) const {
    std::vector<RecentItem> items;
    for (const RecentItem& item : recent_items) {
        if (sub_view == 1 && item.kind != 2) continue;
        if (sub_view == 2 && item.kind != 1) continue;
        items.push_back(item);
    }
    return items;
}

// Corrects the kind in place: the item keeps its position and its time, which AddRecent would
// renew. Kind 0 is refused, so a known kind cannot be lost.
bool PlacesCatalog::SetRecentKind(const std::wstring& path, PlaceKind kind) {
    if (kind == 0) return false;
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    const auto item = FindByKey(recent_items, key, [](const RecentItem& r) -> const std::wstring& { return r.path; });
    if (item == recent_items.end() || item->kind == kind) return false;
    item->kind = kind;
    MarkPlacesDirty();
    return true;
}

bool PlacesCatalog::RemoveRecent(const std::wstring& path) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    const size_t removed =
        std::erase_if(recent_items, [&key](const RecentItem& item) { return PathKey(item.path) == key; });
    if (removed == 0) return false;
    SavePlaces();
    return true;
}

bool PlacesCatalog::ClearRecent() {
    if (recent_items.empty()) return false;
    recent_items.clear();
    SavePlaces();
    return true;
}

// Handles a whole selection with at most one save. Paths that are no items are skipped without
// failing the rest, and the result is true when at least one entry was added or removed.
bool PlacesCatalog::SetQuickAccessPinned(const std::vector<std::wstring>& paths, bool pin) {
    bool changed = false;
    for (const std::wstring& path : paths) {
        const std::wstring stored = CatalogPath(path);
        if (!IsItemPath(stored)) continue;
        const std::wstring key = FoldAsciiCase(stored);
        const auto same = [&key](const std::wstring& entry) { return PathKey(entry) == key; };
        if (pin) {
            // Also catches a path given twice in one call, because the first one is in the list by
            // then.
            if (std::any_of(quick_access_paths.begin(), quick_access_paths.end(), same)) continue;
            quick_access_paths.push_back(stored);
            changed = true;
        } else {
            changed |= std::erase_if(quick_access_paths, same) != 0;
        }
    }
    if (changed) SavePlaces();
    return changed;
}

bool PlacesCatalog::IsQuickAccessPath(const std::wstring& path) const {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    return std::any_of(quick_access_paths.begin(), quick_access_paths.end(),
                       [&key](const std::wstring& entry) { return PathKey(entry) == key; });
}

bool PlacesCatalog::MoveQuickAccessPath(const std::wstring& path, int32_t index) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    const auto found = FindByKey(quick_access_paths, key, [](const std::wstring& entry) -> const std::wstring& { return entry; });
    if (found == quick_access_paths.end()) return false;
    const int32_t current = static_cast<int32_t>(found - quick_access_paths.begin());
    int32_t wanted = std::clamp(index, 0, static_cast<int32_t>(quick_access_paths.size()));
    // `index` names a gap in the list as it stands before the move, and taking the entry out
    // shifts later gaps down by one. Moving B in A, B, C, D to gap 3 gives 2, and inserting there
    // into A, C, D yields A, C, B, D. Gaps 1 and 2 both leave B where it is.
    if (current < wanted) --wanted;
    if (wanted == current) return false;
    std::wstring entry = std::move(*found);
    quick_access_paths.erase(found);
    quick_access_paths.insert(quick_access_paths.begin() + wanted, std::move(entry));
    SavePlaces();
    return true;
}

bool PlacesCatalog::SetQuickAccessBadge(const std::wstring& path, const std::wstring& text, uint32_t rgb) {
    const std::wstring stored = CatalogPath(path);
    // Only an empty path is refused. Unlike pinning, a badge may also be set on the program's own
    // locations.
    if (stored.empty()) return false;
    const std::wstring badge = NormalizeBadgeText(text);
    const uint32_t colour = rgb & 0xFFFFFF;
    // No text in the default colour is the same as having no badge, so such a record is removed,
    // or not created, instead of being stored.
    const bool clear = badge.empty() && colour == kDefaultBadgeColour;
    // Record paths are compared as they stand, without PathKey, so they must be held in catalog
    // form to be found.
    const auto found = std::find_if(quick_access_badges.begin(), quick_access_badges.end(),
                                    [&stored](const QuickAccessBadge& record) { return EqualFoldingAscii(record.path, stored); });
    if (found == quick_access_badges.end()) {
        if (clear) return false;
        quick_access_badges.push_back(QuickAccessBadge{stored, badge, colour});
    } else if (clear) {
        quick_access_badges.erase(found);
    } else {
        if (found->badge_text == badge && found->badge_colour == colour) return false;
        found->badge_text = badge;
        found->badge_colour = colour;
    }
    SavePlaces();
    return true;
}

// Converts the path once and then compares without building a key per record. The pointer holds
// until the badge list changes, and null means the path has no record.
const QuickAccessBadge* PlacesCatalog::FindQuickAccessBadge(const std::wstring& path) const {
    if (path.empty()) return nullptr;
    const std::wstring stored = CatalogPath(path);
    if (stored.empty()) return nullptr;
    for (const QuickAccessBadge& badge : quick_access_badges) {
        if (EqualFoldingAscii(badge.path, stored)) return &badge;
    }
    return nullptr;
}

}  // namespace quorl::app
