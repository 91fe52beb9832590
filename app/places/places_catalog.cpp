#include "app/places/places_catalog.h"
#include "app/places/places_follow.h"
#include "app/places/tag_id.h"
#include "app/places/tag_ads_journal.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/text_trim.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

wchar_t FoldAsciiUnit(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Whether `path` is the item `base` or lies below it; both are path keys. A base that ends in a
// separator (a drive root) has its children right after it.
bool IsAtOrBelow(std::wstring_view path, std::wstring_view base) {
    if (base.empty() || path.size() < base.size() || path.compare(0, base.size(), base) != 0) return false;
    if (path.size() == base.size()) return true;
    return base.back() == L'\\' || path[base.size()] == L'\\';
}

// The catalog path `path` moved from under `from_key` to under `to` (catalog form): the new base
// followed by the part of `path` after the old one. Empty when the path is not at or below it.
std::wstring Rebased(const std::wstring& path, const std::wstring& from_key, const std::wstring& to) {
    const std::wstring key = PathKey(path);
    if (!IsAtOrBelow(key, from_key)) return {};
    const std::wstring catalog = CatalogPath(path);
    if (catalog.size() != key.size()) return {};
    std::wstring rest = catalog.substr(from_key.size());
    if (!rest.empty() && rest.front() != L'\\' && !to.empty() && to.back() != L'\\') rest.insert(rest.begin(), L'\\');
    if (!rest.empty() && rest.front() == L'\\' && !to.empty() && to.back() == L'\\') rest.erase(rest.begin());
    return to + rest;
}

// The path key of a stored tag path. Paths are stored in catalog form, and for one in extended
// form with back slashes only (not a bare drive) that form is the path itself, so the key is its
// fold: the rebuild of the index then copies each path once instead of three times.
std::wstring IndexKey(const std::wstring& path) {
    constexpr std::wstring_view kExtended = L"\\\\?\\";
    if (path.size() > 6 && std::wstring_view(path).starts_with(kExtended) && path.find(L'/') == std::wstring::npos) {
        return FoldAsciiCase(path);
    }
    return PathKey(path);
}

// A name read from a file's stream as the catalog keeps it: without control characters, which
// another program may have put there and no display or file format of the tags expects, and
// without surrounding blanks.
std::wstring ImportedTagName(const std::wstring& text) {
    std::wstring name;
    name.reserve(text.size());
    for (const wchar_t unit : text) {
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) continue;
        name += unit;
    }
    return TrimBlanks(name);
}

// Whether a path names something the catalog can follow on disk.
bool IsFollowablePath(const std::wstring& key) { return !key.empty() && !fs::IsVirtualPath(key); }

}  // namespace

std::wstring FoldAsciiCase(std::wstring_view text) {
    std::wstring folded(text);
    for (wchar_t& c : folded) c = FoldAsciiUnit(c);
    return folded;
}

bool EqualFoldingAscii(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiUnit(a[i]) != FoldAsciiUnit(b[i])) return false;
    }
    return true;
}

std::wstring NewTagId() {
    GUID guid{};
    wchar_t text[40] = {};
    if (SUCCEEDED(CoCreateGuid(&guid)) && StringFromGUID2(guid, text, 40) == 39) {
        return FoldAsciiCase(std::wstring_view(text + 1, 36));
    }
    // A tag is never left without an identity.
    return L"tag-" + std::to_wstring(GetTickCount64());
}

std::wstring CatalogPath(const std::wstring& path) {
    if (path.empty() || fs::IsVirtualPath(path)) return path;
    return fs::ToExtendedPath(path);
}

std::wstring PathKey(const std::wstring& path) { return FoldAsciiCase(CatalogPath(path)); }

std::wstring PlacesCatalog::ResolveTagId(const std::wstring& text) const {
    if (text.empty()) return {};
    const int32_t named = TagIndex(text);
    if (named >= 0) return tags[static_cast<size_t>(named)].id;
    // A position as the C library reads a number, so that "quorl:tag:2" and a tag batch's "2" agree
    // with what other tools write; anything after the number ("2x") names no tag.
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long position = std::wcstol(begin, &end, 10);
    if (end == begin || *end != L'\0' || errno == ERANGE) return {};
    if (position < 0 || static_cast<unsigned long>(position) >= tags.size()) return {};
    return tags[static_cast<size_t>(position)].id;
}

int32_t PlacesCatalog::TagIndex(const std::wstring& id) const {
    for (size_t i = 0; i < tags.size(); ++i) {
        if (EqualFoldingAscii(tags[i].id, id)) return static_cast<int32_t>(i);
    }
    return -1;
}

const TagEntry* PlacesCatalog::FindTag(const std::wstring& id) const {
    const int32_t index = TagIndex(id);
    return index < 0 ? nullptr : &tags[static_cast<size_t>(index)];
}

std::vector<std::wstring> PlacesCatalog::TagPaths(const std::wstring& id) const {
    const TagEntry* tag = FindTag(id);
    return tag != nullptr ? tag->paths : std::vector<std::wstring>();
}

bool PlacesCatalog::RenameTag(const std::wstring& id, const std::wstring& name) {
    const int32_t index = TagIndex(id);
    if (index < 0) return false;
    std::wstring normalised = TrimBlanks(name);
    if (normalised.empty()) return false;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (static_cast<int32_t>(i) != index && EqualFoldingAscii(tags[i].name, normalised)) return false;
    }
    TagEntry& tag = tags[static_cast<size_t>(index)];
    // Nothing changes, so nothing has to be saved or rewritten into the tagged files.
    if (tag.name == normalised) return false;
    // The catalog's save thread reads the tags under the lock.
    tag.name = std::move(normalised);
    ++revision;
    ScheduleTagSave();
    return true;
}

std::vector<int32_t> PlacesCatalog::PathTags(const std::wstring& path) const {
    const auto found = path_tags.find(PathKey(path));
    if (found == path_tags.end()) return {};
    return found->second;
}

void PlacesCatalog::RebuildTagIndex() {
    path_tags.clear();
    size_t listed = 0;
    for (const TagEntry& tag : tags) listed += tag.paths.size();
    // One table of the right size: growing it step by step would hash every key again.
    path_tags.reserve(listed);
    for (size_t i = 0; i < tags.size(); ++i) {
        TagEntry& tag = tags[i];
        if (tag.id.empty()) tag.id = NewTagId();
        for (const std::wstring& path : tag.paths) {
            std::wstring key = IndexKey(path);
            // Neither an empty nor a "quorl:" location can carry a tag.
            if (key.empty() || fs::IsVirtualPath(key)) continue;
            std::vector<int32_t>& positions = path_tags[std::move(key)];
            // A path listed twice by one tag still counts that tag once.
            if (positions.empty() || positions.back() != static_cast<int32_t>(i)) {
                positions.push_back(static_cast<int32_t>(i));
            }
        }
    }
    ++revision;
}

void PlacesCatalog::RebuildAndSaveTags() {
    RebuildTagIndex();
    ScheduleTagSave();
}

void PlacesCatalog::SeedDefaultTags() {
    if (!tags.empty()) return;
    struct DefaultTag {
        const wchar_t* id;
        const wchar_t* chinese;
        const wchar_t* english;
        uint32_t rgb;
    };
    static constexpr DefaultTag kDefaults[] = {
        {L"finder-red", L"\u7d27\u6025\u4fee\u8865", L"Urgent", 0xEF4444},
        {L"finder-orange", L"\u8bbe\u8ba1\u5ba1\u9605", L"Design review", 0xF59E0B},
        {L"finder-green", L"\u8fdb\u884c\u4e2d", L"In progress", 0x22C55E},
        {L"finder-yellow", L"\u5f85\u786e\u8ba4", L"Pending", 0xEAB308},
        {L"finder-purple", L"\u7075\u611f\u53c2\u8003", L"Inspiration", 0xA855F7},
        {L"finder-blue", L"\u53c2\u8003\u8d44\u6599", L"Reference", 0x3B82F6},
        {L"finder-gray", L"\u5f52\u6863", L"Archive", 0x94A3B8},
    };
    static_assert(std::size(kDefaults) == kBuiltInColourTags);
    {
        for (const DefaultTag& made : kDefaults) {
            TagEntry tag;
            tag.id = made.id;
            // Named once, in the language of the start that creates them.
            tag.name = ui::PickLocalized(made.chinese, made.english);
            tag.rgb = made.rgb;
            tags.push_back(std::move(tag));
        }
    }
    RebuildTagIndex();
}

const std::vector<int32_t>* PlacesCatalog::FindPathTags(const std::wstring& path) const {
    const auto found = path_tags.find(PathKey(path));
    return found == path_tags.end() ? nullptr : &found->second;
}

void PlacesCatalog::ImportFileTags(const std::wstring& path, const std::vector<TagStreamRecord>& records,
                                   const std::vector<std::wstring>& names) {
    // A newer write of this stream still waits (or the journal could not be read): what the file
    // holds may be stale and must not overrule the catalog.
    if (IsTagStreamPending(path)) return;
    const std::wstring stored = CatalogPath(path);
    if (stored.empty() || fs::IsVirtualPath(stored)) return;
    const std::wstring key = PathKey(stored);
    bool added = false;
    // The save thread reads the tags under the lock.
    const auto add_to = [&](size_t index) {
        TagEntry& tag = tags[index];
        for (const std::wstring& listed : tag.paths) {
            if (PathKey(listed) == key) return;
        }
        tag.paths.push_back(stored);
        added = true;
    };
    const auto first_named = [&](const std::wstring& name) -> int32_t {
        for (size_t i = 0; i < tags.size(); ++i) {
            if (EqualFoldingAscii(tags[i].name, name)) return static_cast<int32_t>(i);
        }
        return -1;
    };
    const size_t record_count = std::min(records.size(), kImportedRecordLimit);
    for (size_t r = 0; r < record_count; ++r) {
        const TagStreamRecord& record = records[r];
        const std::wstring name = ImportedTagName(record.name);
        // An id that could not stand in a registry key or a file name is never taken over; the
        // record then finds its tag by name or gets an id of this catalog.
        const bool usable_id = IsValidTagId(record.id);
        int32_t target = usable_id ? TagIndex(record.id) : -1;
        if (target < 0 && !name.empty()) target = first_named(name);
        if (target < 0) {
            if (tags.size() >= kImportedTagCeiling) continue;
            TagEntry made;
            made.id = usable_id ? record.id : NewTagId();
            made.name = !name.empty() ? name : std::wstring(ui::PickLocalized(L"\u5bfc\u5165\u7684\u6807\u7b7e", L"Imported tag"));
            made.rgb = record.rgb;
            tags.push_back(std::move(made));
            target = static_cast<int32_t>(tags.size() - 1);
            added = true;
        }
        add_to(static_cast<size_t>(target));
    }
    if (records.empty()) {
        const size_t name_count = std::min(names.size(), kImportedRecordLimit);
        for (size_t n = 0; n < name_count; ++n) {
            const std::wstring name = ImportedTagName(names[n]);
            if (name.empty()) continue;
            for (size_t i = 0; i < tags.size(); ++i) {
                if (EqualFoldingAscii(tags[i].name, name)) add_to(i);
            }
        }
    }
    if (added) RebuildAndSaveTags();
}

void PlacesCatalog::NoteRecentItem(const std::wstring& path, int32_t kind, uint64_t time) {
    const std::wstring stored = CatalogPath(path);
    if (stored.empty()) return;
    const std::wstring key = PathKey(stored);
    RecentItem item{stored, kind == 1 || kind == 2 ? kind : 1, time};
    // The catalog's save thread reads the list under the lock.
    const auto existing = std::find_if(recent_items.begin(), recent_items.end(),
                                       [&key](const RecentItem& r) { return PathKey(r.path) == key; });
    if (existing != recent_items.end()) {
        if (kind == 0) item.kind = existing->kind;
        recent_items.erase(existing);
    }
    recent_items.insert(recent_items.begin(), std::move(item));
    if (recent_items.size() > kRecentItemLimit) recent_items.resize(kRecentItemLimit);
    ++places_generation;
}

void PlacesCatalog::CountWorkspaceVisit(const std::wstring& path) {
    const std::wstring folder = CatalogPath(path);
    if (folder.empty() || fs::IsVirtualPath(folder)) return;
    for (Workspace& workspace : workspaces) {
        const std::wstring root = CatalogPath(workspace.root);
        if (root.empty() || root.size() >= folder.size() || folder.compare(0, root.size(), root) != 0) continue;
        if (folder[root.size()] != L'\\' && root.back() != L'\\') continue;
        std::vector<FrequentFolder>& folders = workspace.frequent_folders;
        const auto known = std::find_if(folders.begin(), folders.end(),
                                        [&folder](const FrequentFolder& f) { return f.path == folder; });
        if (known != folders.end()) {
            ++known->count;
        } else {
            folders.push_back(FrequentFolder{folder, 1});
        }
        // Stable, so that folders with equal counts keep the order in which they were first seen.
        std::stable_sort(folders.begin(), folders.end(),
                         [](const FrequentFolder& a, const FrequentFolder& b) { return a.count > b.count; });
        if (folders.size() > Workspace::kFrequentFolderLimit) folders.resize(Workspace::kFrequentFolderLimit);
    }
}

std::vector<std::wstring> PlacesCatalog::WorkspaceFrequentPaths(int32_t index, size_t count) const {
    std::vector<std::wstring> paths;
    if (index < 0 || static_cast<size_t>(index) >= workspaces.size()) return paths;
    for (const FrequentFolder& folder : workspaces[static_cast<size_t>(index)].frequent_folders) {
        if (paths.size() >= count) break;
        paths.push_back(folder.path);
    }
    return paths;
}

std::vector<std::wstring> PlacesCatalog::RecentFolders(size_t limit) const {
    std::vector<std::wstring> folders;
    for (const RecentItem& item : recent_items) {
        if (folders.size() >= limit) break;
        if (item.kind == 2) folders.push_back(item.path);
    }
    return folders;
}

std::vector<RecentItem> PlacesCatalog::RecentItems(int32_t sub_view) const {
    std::vector<RecentItem> items;
    for (const RecentItem& item : recent_items) {
        if (sub_view == 1 && item.kind != 2) continue;
        if (sub_view == 2 && item.kind == 2) continue;
        items.push_back(item);
    }
    return items;
}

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

bool PlacesCatalog::IsStarred(const std::wstring& path) const {
    const std::wstring key = PathKey(path);
    return std::any_of(starred_items.begin(), starred_items.end(),
                       [&key](const StarredItem& item) { return PathKey(item.path) == key; });
}

const StarredItem* PlacesCatalog::FindStarredItem(const std::wstring& path) const {
    const std::wstring key = PathKey(path);
    if (key.empty()) return nullptr;
    for (const StarredItem& item : starred_items) {
        if (PathKey(item.path) == key) return &item;
    }
    return nullptr;
}

const RecentItem* PlacesCatalog::FindRecentItem(const std::wstring& path) const {
    const std::wstring key = PathKey(path);
    if (key.empty()) return nullptr;
    for (const RecentItem& item : recent_items) {
        if (PathKey(item.path) == key) return &item;
    }
    return nullptr;
}

const QuickAccessBadge* PlacesCatalog::FindQuickAccessBadge(const std::wstring& path) const {
    if (path.empty()) return nullptr;
    const std::wstring catalog_path = CatalogPath(path);
    if (catalog_path.empty()) return nullptr;
    for (const QuickAccessBadge& badge : quick_access_badges) {
        if (EqualFoldingAscii(badge.path, catalog_path)) return &badge;
    }
    return nullptr;
}

bool PlacesCatalog::PathHasTag(const std::wstring& path, int32_t tag) const {
    const std::vector<int32_t>* tags = FindPathTags(path);
    return tags != nullptr && std::binary_search(tags->begin(), tags->end(), tag);
}

int32_t PlacesCatalog::FindNetworkPlace(const std::wstring& path) const {
    if (path.empty()) return -1;
    const std::wstring wanted = CatalogPath(path);
    if (wanted.empty()) return -1;
    for (size_t i = 0; i < network_places.size(); ++i) {
        if (CatalogPath(network_places[i].unc) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

bool PlacesCatalog::ReportNetworkPlaceReachable(const std::wstring& path, bool reachable) {
    const std::wstring key = PathKey(path);
    bool changed = false;
    for (NetworkPlace& place : network_places) {
        if ((place.probe_state == 3) == !reachable || PathKey(place.unc) != key) continue;
        place.probe_state = reachable ? 1u : 3u;
        changed = true;
    }
    if (changed) ++places_generation;
    return changed;
}

bool PlacesCatalog::ToggleStarred(const std::wstring& path, int32_t kind) {
    if (path.empty() || path.starts_with(L"quorl:")) return false;
    const std::wstring stored = CatalogPath(path);
    if (stored.empty()) return false;
    const std::wstring key = PathKey(stored);
    // The catalog's save thread reads the list under the lock.
    const auto existing = std::find_if(starred_items.begin(), starred_items.end(),
                                       [&key](const StarredItem& item) { return PathKey(item.path) == key; });
    ++places_generation;
    if (existing != starred_items.end()) {
        starred_items.erase(existing);
        return false;
    }
    StarredItem item;
    item.path = stored;
    item.kind = kind == 1 || kind == 2 ? kind : 0;
    starred_items.push_back(std::move(item));
    return true;
}

std::vector<std::wstring> PlacesCatalog::StarredFolders() const {
    std::vector<std::wstring> paths;
    for (const StarredItem& item : starred_items) {
        if (item.kind == 2) paths.push_back(item.path);
    }
    return paths;
}

bool PlacesCatalog::MoveStarredFolder(const std::wstring& path, int32_t target) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    int32_t folders = 0;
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
    const int32_t wanted = std::clamp(target, 0, folders - 1);
    if (wanted == current) return false;
    StarredItem item = std::move(starred_items[at]);
    starred_items.erase(starred_items.begin() + static_cast<ptrdiff_t>(at));
    const size_t place = std::min(static_cast<size_t>(wanted), starred_items.size());
    starred_items.insert(starred_items.begin() + static_cast<ptrdiff_t>(place), std::move(item));
    ++revision;
    ++places_generation;
    return true;
}

bool PlacesCatalog::SetQuickAccessPinned(const std::vector<std::wstring>& paths, bool pin) {
    bool changed = false;
    for (const std::wstring& path : paths) {
        if (path.empty() || path.starts_with(L"quorl:")) continue;
        const std::wstring stored = CatalogPath(path);
        if (stored.empty()) continue;
        const std::wstring key = PathKey(stored);
        if (pin) {
            const bool present = std::any_of(quick_access_paths.begin(), quick_access_paths.end(),
                                             [&key](const std::wstring& entry) { return PathKey(entry) == key; });
            if (present) continue;
            quick_access_paths.push_back(stored);
            changed = true;
        } else {
            changed |= std::erase_if(quick_access_paths, [&key](const std::wstring& entry) { return PathKey(entry) == key; }) != 0;
        }
    }
    if (changed) ++places_generation;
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
    const auto found = std::find_if(quick_access_paths.begin(), quick_access_paths.end(),
                                    [&key](const std::wstring& entry) { return PathKey(entry) == key; });
    if (found == quick_access_paths.end()) return false;
    const int32_t current = static_cast<int32_t>(found - quick_access_paths.begin());
    int32_t wanted = std::clamp(index, 0, static_cast<int32_t>(quick_access_paths.size()));
    if (current < wanted) --wanted;
    if (wanted == current) return false;
    std::wstring entry = std::move(*found);
    quick_access_paths.erase(found);
    quick_access_paths.insert(quick_access_paths.begin() + wanted, std::move(entry));
    ++places_generation;
    return true;
}

bool PlacesCatalog::SetTagOnPaths(int32_t index, const std::vector<std::wstring>& paths, bool add,
                                  std::vector<std::wstring>* changed) {
    if (index < 0 || static_cast<size_t>(index) >= tags.size()) return false;
    TagEntry& tag = tags[static_cast<size_t>(index)];
    std::unordered_set<std::wstring> keys;
    for (const std::wstring& path : tag.paths) keys.insert(PathKey(path));
    std::unordered_set<std::wstring> seen;
    std::vector<std::wstring> touched;
    {
        for (const std::wstring& path : paths) {
            if (path.empty() || path.starts_with(L"quorl:")) continue;
            const std::wstring stored = CatalogPath(path);
            if (stored.empty()) continue;
            const std::wstring key = PathKey(stored);
            if (!seen.insert(key).second) continue;
            if (add) {
                if (!keys.insert(key).second) continue;
                tag.paths.push_back(stored);
            } else {
                if (keys.erase(key) == 0) continue;
            }
            touched.push_back(stored);
        }
        if (touched.empty()) return false;
        if (!add) {
            std::erase_if(tag.paths, [&keys](const std::wstring& entry) { return keys.count(PathKey(entry)) == 0; });
        }
    }
    RebuildTagIndex();
    if (changed != nullptr) changed->insert(changed->end(), touched.begin(), touched.end());
    ScheduleTagSave();
    return true;
}

bool PlacesCatalog::ClearRecent() {
    if (recent_items.empty()) return false;
    recent_items.clear();
    ++places_generation;
    return true;
}

void PlacesCatalog::SetRecentItemKind(const std::wstring& path, int32_t kind) {
    const std::wstring key = PathKey(path);
    // The catalog's save thread reads the list under the lock.
    for (RecentItem& item : recent_items) {
        if (item.kind == kind || PathKey(item.path) != key) continue;
        item.kind = kind;
        ++places_generation;
    }
}

}  // namespace quorl::app

namespace quorl::app {

bool PlacesCatalog::MovePath(const std::wstring& from, const std::wstring& to) {
    return MoveCatalogPaths(*this, {{from, to}});
}

bool MoveCatalogPaths(PlacesCatalog& catalog, const std::vector<std::pair<std::wstring, std::wstring>>& moves) {
    // The moves by the key of their source, each source with the positions of its moves in order.
    struct Move {
        std::wstring from_key;
        std::wstring to;
    };
    std::vector<Move> valid;
    std::unordered_map<std::wstring, std::vector<size_t>> by_source;
    for (const auto& [from, to] : moves) {
        Move move{PathKey(from), CatalogPath(to)};
        const std::wstring to_key = FoldAsciiCase(move.to);
        if (!IsFollowablePath(move.from_key) || !IsFollowablePath(to_key) || to_key == move.from_key) continue;
        by_source[move.from_key].push_back(valid.size());
        valid.push_back(std::move(move));
    }
    if (valid.empty()) return false;

    // The first move after `after` whose source is the path or one of its folders; npos for none.
    // The folders of a key end before each of its separators; a drive root keeps its separator.
    const auto next_move = [&](const std::wstring& key, size_t after) {
        size_t best = std::wstring::npos;
        const auto consider = [&](size_t length) {
            const auto found = by_source.find(key.substr(0, length));
            if (found == by_source.end()) return;
            for (const size_t index : found->second) {
                if ((after == std::wstring::npos || index > after) && index < best) best = index;
            }
        };
        consider(key.size());
        for (size_t slash = key.rfind(L'\\'); slash != std::wstring::npos && slash > 3; slash = key.rfind(L'\\', slash - 1)) {
            consider(slash);
            if (key[slash - 1] == L':') consider(slash + 1);
        }
        return best;
    };
    bool changed = false;
    bool tags_changed = false;
    const auto follow = [&](std::wstring& path) {
        bool moved = false;
        size_t after = std::wstring::npos;
        for (;;) {
            const std::wstring key = PathKey(path);
            if (!IsFollowablePath(key)) break;
            const size_t index = next_move(key, after);
            if (index == std::wstring::npos) break;
            std::wstring rebased = Rebased(path, valid[index].from_key, valid[index].to);
            if (rebased.empty()) break;
            path = std::move(rebased);
            moved = true;
            after = index;
        }
        changed |= moved;
        return moved;
    };
    for (TagEntry& tag : catalog.tags) {
        for (std::wstring& path : tag.paths) tags_changed |= follow(path);
    }
    for (StarredItem& item : catalog.starred_items) follow(item.path);
    for (RecentItem& item : catalog.recent_items) follow(item.path);
    for (QuickAccessBadge& badge : catalog.quick_access_badges) follow(badge.path);
    if (!changed) return false;
    if (tags_changed) {
        // A path moved onto one that a tag listed already is listed once.
        for (TagEntry& tag : catalog.tags) {
            std::vector<std::wstring> kept;
            std::unordered_set<std::wstring> keys;
            for (std::wstring& path : tag.paths) {
                if (!keys.insert(PathKey(path)).second) continue;
                kept.push_back(std::move(path));
            }
            tag.paths = std::move(kept);
        }
        catalog.RebuildTagIndex();
    }
    ++catalog.revision;
    ++catalog.places_generation;
    return true;
}

bool PlacesCatalog::CopyPathTags(const std::wstring& from, const std::wstring& to) {
    const std::wstring from_key = PathKey(from);
    const std::wstring target = CatalogPath(to);
    if (!IsFollowablePath(from_key) || !IsFollowablePath(PathKey(to)) || PathKey(to) == from_key) return false;
    bool changed = false;
    for (TagEntry& tag : tags) {
        std::vector<std::wstring> added;
        for (const std::wstring& path : tag.paths) {
            std::wstring copy = Rebased(path, from_key, target);
            if (copy.empty()) continue;
            const std::wstring key = PathKey(copy);
            const bool listed = std::any_of(tag.paths.begin(), tag.paths.end(),
                                            [&key](const std::wstring& other) { return PathKey(other) == key; }) ||
                                std::any_of(added.begin(), added.end(),
                                            [&key](const std::wstring& other) { return PathKey(other) == key; });
            if (!listed) added.push_back(std::move(copy));
        }
        if (added.empty()) continue;
        tag.paths.insert(tag.paths.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        changed = true;
    }
    if (!changed) return false;
    RebuildTagIndex();
    ++places_generation;
    return true;
}

bool PlacesCatalog::ForgetPath(const std::wstring& path) {
    const std::wstring key = PathKey(path);
    if (!IsFollowablePath(key)) return false;
    bool changed = false;
    bool tags_changed = false;
    const auto gone = [&key](const std::wstring& item) { return IsAtOrBelow(PathKey(item), key); };
    for (TagEntry& tag : tags) {
        const size_t before = tag.paths.size();
        std::erase_if(tag.paths, gone);
        tags_changed |= tag.paths.size() != before;
    }
    changed |= tags_changed;
    changed |= std::erase_if(starred_items, [&gone](const StarredItem& item) { return gone(item.path); }) != 0;
    changed |= std::erase_if(recent_items, [&gone](const RecentItem& item) { return gone(item.path); }) != 0;
    changed |= std::erase_if(quick_access_badges, [&gone](const QuickAccessBadge& item) { return gone(item.path); }) != 0;
    if (!changed) return false;
    if (tags_changed) RebuildTagIndex();
    ++revision;
    ++places_generation;
    return true;
}

}  // namespace quorl::app

namespace quorl::app {

namespace {

// The stream update of one path from the tags it carries now.
TagAdsUpdate UpdateFromIndex(const PlacesCatalog& catalog, const std::wstring& path) {
    TagAdsUpdate update;
    update.path = path;
    for (const int32_t index : catalog.PathTags(path)) {
        if (index < 0 || static_cast<size_t>(index) >= catalog.tags.size()) continue;
        const TagEntry& tag = catalog.tags[static_cast<size_t>(index)];
        update.names.push_back(tag.name);
        update.records.push_back(TagStreamRecord{tag.id, tag.name, tag.rgb});
    }
    return update;
}

void HandOver(TagAdsUpdate update, std::vector<TagAdsUpdate>* out) {
    if (out != nullptr) {
        out->push_back(std::move(update));
    } else {
        WriteTagStream(update.path, update.records);
    }
}

}  // namespace

std::wstring NormalizeBadgeText(const std::wstring& text) {
    std::wstring trimmed = TrimBlanks(text);
    if (trimmed.size() > kBadgeTextLimit) trimmed.resize(kBadgeTextLimit);
    return trimmed;
}

int32_t PlacesCatalog::TagCoverage(const std::wstring& id, const std::vector<std::wstring>& paths) const {
    const int32_t index = TagIndex(id);
    if (index < 0 || paths.empty()) return 0;
    size_t tagged = 0;
    for (const std::wstring& path : paths) {
        if (PathHasTag(path, index)) ++tagged;
    }
    if (tagged == 0) return 0;
    return tagged == paths.size() ? 2 : 1;
}

bool PlacesCatalog::ApplyTagById(const std::wstring& id, const std::vector<std::wstring>& paths, bool add,
                                 std::vector<TagAdsUpdate>* out) {
    std::vector<std::wstring> changed;
    if (!SetTagOnPaths(TagIndex(id), paths, add, &changed)) return false;
    for (const std::wstring& path : changed) HandOver(UpdateFromIndex(*this, path), out);
    return true;
}

std::wstring PlacesCatalog::CreateTag(const std::wstring& name, uint32_t rgb) {
    std::wstring normalised = TrimBlanks(name);
    if (normalised.empty()) return {};
    for (const TagEntry& tag : tags) {
        if (EqualFoldingAscii(tag.name, normalised)) return {};
    }
    TagEntry tag;
    tag.id = NewTagId();
    tag.name = std::move(normalised);
    tag.rgb = rgb & 0xFFFFFF;
    std::wstring id = tag.id;
    tags.push_back(std::move(tag));
    RebuildTagIndex();
    ScheduleTagSave();
    return id;
}

size_t PlacesCatalog::DeleteTag(const std::wstring& id, std::vector<TagAdsUpdate>* out) {
    const int32_t index = TagIndex(id);
    if (index < 0) return 0;
    std::vector<std::wstring> former;
    {
        former = std::move(tags[static_cast<size_t>(index)].paths);
        tags.erase(tags.begin() + index);
    }
    StreamUpdatesForPaths(former, out);
    return former.size();
}

bool PlacesCatalog::SetTagColor(const std::wstring& id, uint32_t rgb) {
    const int32_t index = TagIndex(id);
    if (index < 0) return false;
    TagEntry& tag = tags[static_cast<size_t>(index)];
    const uint32_t colour = rgb & 0xFFFFFF;
    if (tag.rgb == colour) return false;
    tag.rgb = colour;
    ++revision;
    ScheduleTagSave();
    return true;
}

void PlacesCatalog::StreamUpdatesForPaths(const std::vector<std::wstring>& paths, std::vector<TagAdsUpdate>* out) {
    RebuildTagIndex();
    for (const std::wstring& path : paths) HandOver(UpdateFromIndex(*this, path), out);
    ScheduleTagSave();
}

bool PlacesCatalog::SetStarredBadge(const std::wstring& path, const std::wstring& text, uint32_t rgb) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    const std::wstring badge = NormalizeBadgeText(text);
    const uint32_t colour = rgb & 0xFFFFFF;
    for (StarredItem& item : starred_items) {
        if (PathKey(item.path) != key) continue;
        if (item.badge_text == badge && item.badge_colour == colour) return false;
        item.badge_text = badge;
        item.badge_colour = colour;
        ++revision;
        ++places_generation;
        return true;
    }
    return false;
}

bool PlacesCatalog::SetQuickAccessBadge(const std::wstring& path, const std::wstring& text, uint32_t rgb) {
    if (path.empty()) return false;
    const std::wstring stored = CatalogPath(path);
    if (stored.empty()) return false;
    const std::wstring badge = NormalizeBadgeText(text);
    const uint32_t colour = rgb & 0xFFFFFF;
    const bool clear = badge.empty() && colour == kDefaultBadgeColour;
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
    ++places_generation;
    return true;
}

bool PlacesCatalog::RemoveRecent(const std::wstring& path) {
    const std::wstring key = PathKey(path);
    if (key.empty()) return false;
    const size_t removed =
        std::erase_if(recent_items, [&key](const RecentItem& item) { return PathKey(item.path) == key; });
    if (removed == 0) return false;
    ++places_generation;
    return true;
}

}  // namespace quorl::app
