#include "app/places/places_catalog.h"
#include "app/places/places_follow.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fs/path_forms.h"

namespace quorl::app {

namespace {

// A file operation's path in catalog form, or empty when the catalog cannot follow it: the
// program's own locations are never copied, moved or deleted on disk.
std::wstring FollowedPath(const std::wstring& path) {
    std::wstring stored = CatalogPath(path);
    if (fs::IsVirtualPath(stored)) stored.clear();
    return stored;
}

// A stored path in catalog form. The lists hold that form, but texts read from older files may
// spell an item otherwise; they follow their item all the same. A path in extended form with back
// slashes only is in catalog form already, which spares the conversion for nearly every path.
std::wstring StoredCatalogForm(const std::wstring& path) {
    if (path.size() > 6 && path.starts_with(L"\\\\?\\") && path.find(L'/') == std::wstring::npos) return path;
    return CatalogPath(path);
}

// The path `path`, at or under `from`, moved to under `to`: `to` followed by what comes after
// `from`. A root that ends in a separator (a drive) and one that does not meet with exactly one
// separator between them.
std::wstring Rerooted(const std::wstring& path, const std::wstring& from, const std::wstring& to) {
    std::wstring rest = path.substr(from.size());
    if (!rest.empty() && !to.empty()) {
        const bool rest_separated = rest.front() == L'\\' || rest.front() == L'/';
        if (to.back() == L'\\' && rest_separated) {
            rest.erase(rest.begin());
        } else if (to.back() != L'\\' && !rest_separated) {
            rest.insert(rest.begin(), L'\\');
        }
    }
    return to + rest;
}

// Drops every element whose path key repeats an earlier one's; the first of each stays.
template <typename Items, typename PathOf>
void DropRepeatedKeys(Items& items, PathOf path_of) {
    std::unordered_set<std::wstring> seen;
    std::erase_if(items, [&](const auto& item) { return !seen.insert(PathKey(path_of(item))).second; });
}

void SortTagPaths(std::vector<TagEntry>& tags) {
    for (TagEntry& tag : tags) {
        std::sort(tag.paths.begin(), tag.paths.end());
        tag.paths.erase(std::unique(tag.paths.begin(), tag.paths.end()), tag.paths.end());
    }
}

// What every change of these lists ends with: the indices derived from them, the tags file and
// the places file.
void StoreFollowedChanges(PlacesCatalog& catalog) {
    catalog.RebuildTagIndex();
    catalog.RebuildStarredKeys();
    catalog.ScheduleTagSave();
    catalog.SavePlaces();
}

}  // namespace

bool IsPathAtOrUnder(std::wstring_view path, std::wstring_view root) {
    if (EqualFoldingAscii(path, root)) return true;
    if (root.size() >= path.size() || !EqualFoldingAscii(path.substr(0, root.size()), root)) return false;
    const wchar_t next = path[root.size()];
    return (!root.empty() && root.back() == L'\\') || next == L'\\' || next == L'/';
}

bool PlacesCatalog::CopyPathEntries(const std::wstring& source, const std::wstring& destination) {
    const std::wstring from = FollowedPath(source);
    const std::wstring to = FollowedPath(destination);
    if (from.empty() || to.empty()) return false;
    bool added = false;
    for (TagEntry& tag : tags) {
        std::vector<std::wstring> copies;
        for (const std::wstring& path : tag.paths) {
            const std::wstring stored = StoredCatalogForm(path);
            if (IsPathAtOrUnder(stored, from)) copies.push_back(Rerooted(stored, from, to));
        }
        if (copies.empty()) continue;
        std::unordered_set<std::wstring> held(tag.paths.begin(), tag.paths.end());
        for (std::wstring& copy : copies) {
            if (!held.insert(copy).second) continue;
            tag.paths.push_back(std::move(copy));
            added = true;
        }
    }
    // The copies of starred items join at the end; the list is put in order again when it is read.
    const size_t originals = starred_items.size();
    for (size_t i = 0; i < originals; ++i) {
        const std::wstring stored = StoredCatalogForm(starred_items[i].path);
        if (!IsPathAtOrUnder(stored, from)) continue;
        StarredItem copy = starred_items[i];
        copy.path = Rerooted(stored, from, to);
        if (FindStarredItem(copy.path) != nullptr) continue;
        starred_items.push_back(std::move(copy));
        added = true;
    }
    if (!added) return false;
    StoreFollowedChanges(*this);
    return true;
}

bool PlacesCatalog::MovePathEntries(const std::wstring& old_path, const std::wstring& new_path) {
    return MoveCatalogPaths(*this, {{old_path, new_path}});
}

bool PlacesCatalog::ForgetPathEntries(const std::wstring& deleted_path) {
    const std::wstring gone = FollowedPath(deleted_path);
    if (gone.empty()) return false;
    const auto under = [&gone](const std::wstring& path) { return IsPathAtOrUnder(StoredCatalogForm(path), gone); };
    size_t removed = 0;
    for (TagEntry& tag : tags) removed += std::erase_if(tag.paths, under);
    removed += std::erase_if(starred_items, [&under](const StarredItem& item) { return under(item.path); });
    removed += std::erase_if(recent_items, [&under](const RecentItem& item) { return under(item.path); });
    if (removed == 0) return false;
    StoreFollowedChanges(*this);
    return true;
}

bool MoveCatalogPaths(PlacesCatalog& catalog, const std::vector<std::pair<std::wstring, std::wstring>>& moves) {
    struct Move {
        std::wstring from;
        std::wstring to;
    };
    std::vector<Move> valid;
    // The positions of the moves by the folded text of their source, each list ascending.
    std::unordered_map<std::wstring, std::vector<size_t>> by_source;
    for (const auto& [old_path, new_path] : moves) {
        Move move{FollowedPath(old_path), FollowedPath(new_path)};
        if (move.from.empty() || move.to.empty() || EqualFoldingAscii(move.from, move.to)) continue;
        by_source[FoldAsciiCase(move.from)].push_back(valid.size());
        valid.push_back(std::move(move));
    }
    if (valid.empty()) return false;

    // The first move after `after` (npos: from the start) whose source the path is at or under. A
    // source is the whole path, or a beginning of it that a separator follows or that ends in one.
    const auto next_move = [&](const std::wstring& folded, size_t after) {
        size_t best = std::wstring::npos;
        const auto consider = [&](size_t length) {
            const auto found = by_source.find(folded.substr(0, length));
            if (found == by_source.end()) return;
            for (const size_t index : found->second) {
                if (after != std::wstring::npos && index <= after) continue;
                best = std::min(best, index);
                break;
            }
        };
        consider(folded.size());
        for (size_t i = 1; i < folded.size(); ++i) {
            if (folded[i] != L'\\' && folded[i] != L'/') continue;
            consider(i);
            if (folded[i] == L'\\') consider(i + 1);
        }
        return best;
    };
    // Applies the moves to one stored path in their order, as one move after the other would: a
    // path that a move took is taken again by a later move of its new place.
    bool changed = false;
    const auto follow = [&](std::wstring& path) {
        std::wstring stored = StoredCatalogForm(path);
        size_t after = std::wstring::npos;
        bool moved = false;
        for (;;) {
            const size_t index = next_move(FoldAsciiCase(stored), after);
            if (index == std::wstring::npos) break;
            stored = Rerooted(stored, valid[index].from, valid[index].to);
            moved = true;
            after = index;
        }
        if (!moved) return;
        path = std::move(stored);
        changed = true;
    };
    for (TagEntry& tag : catalog.tags) {
        for (std::wstring& path : tag.paths) follow(path);
    }
    for (std::wstring& path : catalog.quick_access_paths) follow(path);
    for (StarredItem& item : catalog.starred_items) follow(item.path);
    for (QuickAccessBadge& badge : catalog.quick_access_badges) follow(badge.path);
    for (RecentItem& item : catalog.recent_items) follow(item.path);
    if (!changed) return false;
    // A path moved onto one a list held already is held once.
    SortTagPaths(catalog.tags);
    DropRepeatedKeys(catalog.quick_access_paths, [](const std::wstring& path) -> const std::wstring& { return path; });
    DropRepeatedKeys(catalog.quick_access_badges, [](const QuickAccessBadge& badge) -> const std::wstring& { return badge.path; });
    StoreFollowedChanges(catalog);
    return true;
}

}  // namespace quorl::app
