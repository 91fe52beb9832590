/*
 * Turns a catalog snapshot into the text of "places.json" and reads such text back into a catalog.
 * On the way out, BuildPlacesJson assembles the whole text in memory from a value copy, and
 * WritePlacesJson hands it to the catalog file writer. On the way in, ReadPlacesLists refills
 * every list except the tags, which ReadPlacesTags returns separately so that the caller decides
 * what to do with them. Both readers cut arrays into object texts with JsonArrayObjects and then
 * look up members in each piece. Entries are normalised, filtered and ordered while reading, so a
 * member added to the writer needs its counterpart in the reader.
 */
#include "app/places/places_file.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "app/places/catalog_file.h"
#include "app/places/tags_file.h"
#include "common/data_folder.h"
#include "common/json.h"
#include "fs/path_forms.h"
#include "ui/graphics/view_mode.h"

namespace quorl::app {

namespace {

// Every string value of the file goes through here or through WriteJsonStringArray, which calls
// it, so backslashes and quotes in paths are escaped in one place. Keys are written raw and must
// need no escaping.
void AppendQuoted(std::wstring_view value, std::wstring& out) {
    out += L'"';
    JsonAppendEscaped(value, out);
    out += L'"';
}

// Writes one array member of objects: its opening line, one object per line, its closing line.
template <typename Item, typename Append>
void AppendObjectArray(const wchar_t* key, const std::vector<Item>& items, bool last, std::wstring& out,
                       Append append) {
    out += L"  \"";
    out += key;
    out += L"\":[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        out += L"    ";
        append(items[i], out);
        // JSON allows no comma after the final element: three items get two commas, and an empty
        // list writes just the opening and closing lines.
        if (i + 1 < items.size()) out += L',';
        out += L'\n';
    }
    // The same rule one level up: `last` must be true for the final member of the enclosing object
    // and false for the others.
    out += last ? L"  ]\n" : L"  ],\n";
}

void AppendWorkspace(const Workspace& workspace, std::wstring& out) {
    out += L"{\"name\":";
    AppendQuoted(workspace.name, out);
    out += L",\"root\":";
    AppendQuoted(workspace.root, out);
    out += L",\"layout\":" + std::to_wstring(workspace.layout);
    out += L",\"panes\":";
    WriteJsonStringArray(workspace.panes, out);
    // View modes are stored by name, and the byte is normalised first so that a name is looked up
    // for a normalised mode only. ReadWorkspaces turns the names back with ParseViewMode.
    std::vector<std::wstring> views;
    views.reserve(workspace.views.size());
    for (const uint8_t view : workspace.views) {
        views.emplace_back(ui::ViewModeName(ui::NormalizeViewModeByte(view)));
    }
    out += L",\"views\":";
    WriteJsonStringArray(views, out);
    std::vector<std::wstring> frequent;
    frequent.reserve(workspace.frequent_folders.size());
    for (const FrequentFolder& folder : workspace.frequent_folders) {
        // Path and count share one string, split by a tab, which a Windows file name cannot
        // contain. A folder visited three times becomes the path, a tab and "3"; ReadWorkspaces
        // splits it at the first tab.
        frequent.push_back(folder.path + L'\t' + std::to_wstring(folder.count));
    }
    out += L",\"freq\":";
    WriteJsonStringArray(frequent, out);
    out += L'}';
}

// CatalogPath yields an empty text for a path it cannot normalise and passes "quorl:" texts
// through unchanged, so this check belongs after the conversion, not before it.
bool IsStorablePath(const std::wstring& path) { return !path.empty() && !fs::IsVirtualPath(path); }

// Compares the texts directly and folds only A to Z, so both sides must be in catalog form
// already; otherwise two spellings of one item would count as different. Each call scans the list,
// which makes the first occurrence in the file the one that stays.
bool HasPathFoldingAscii(const auto& items, const std::wstring& path) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return EqualFoldingAscii(item.path, path); });
}

void ReadWorkspaces(std::wstring_view text, std::vector<Workspace>& out) {
    for (const std::wstring& object : JsonArrayObjects(text, L"workspaces")) {
        Workspace workspace;
        workspace.name = JsonGetString(object, L"name");
        workspace.root = JsonGetString(object, L"root");
        // The root is the workspace's identity, so an entry without one could not be found again
        // and is dropped.
        if (workspace.root.empty()) continue;
        workspace.layout = JsonGetInt(object, L"layout", 0);
        workspace.panes = JsonGetStringArray(object, L"panes");
        // Names are read in pane order and the loop below adds the default mode until each pane
        // has a view. With three panes and one stored name, the second and third pane get the
        // default; surplus names are kept.
        for (const std::wstring& name : JsonGetStringArray(object, L"views")) {
            workspace.views.push_back(static_cast<uint8_t>(ui::ParseViewMode(name)));
        }
        while (workspace.views.size() < workspace.panes.size()) workspace.views.push_back(ui::kDefaultViewMode);
        for (const std::wstring& entry : JsonGetStringArray(object, L"freq")) {
            FrequentFolder folder;
            const size_t tab = entry.find(L'\t');
            // An entry without a tab is a bare path and counts as one visit.
            if (tab == std::wstring::npos) {
                folder.path = entry;
                folder.count = 1;
            } else {
                folder.path = entry.substr(0, tab);
                // The number starts one unit after the tab. wcstol gives 0 when no digits follow,
                // so a damaged count keeps the folder with count 0.
                folder.count = static_cast<int32_t>(std::wcstol(entry.c_str() + tab + 1, nullptr, 10));
            }
            if (folder.path.empty()) continue;
            workspace.frequent_folders.push_back(std::move(folder));
        }
        out.push_back(std::move(workspace));
    }
}

void ReadStarred(std::wstring_view text, std::vector<StarredItem>& out) {
    // The presence of the member decides, not its content: an empty "starred_items" array means
    // nothing is starred, and the plain path list is then not consulted.
    if (JsonFindMemberIn(text, L"starred_items") >= 0) {
        for (const std::wstring& object : JsonArrayObjects(text, L"starred_items")) {
            StarredItem item;
            item.path = CatalogPath(JsonGetString(object, L"path"));
            if (!IsStorablePath(item.path) || HasPathFoldingAscii(out, item.path)) continue;
            item.kind = ParsePlaceKind(JsonGetString(object, L"kind"));
            item.badge_text = NormalizeBadgeText(JsonGetString(object, L"badge"));
            item.badge_colour = JsonGetColor(object);
            out.push_back(std::move(item));
        }
        return;
    }
    // A file of an older version lists the starred paths only.
    for (const std::wstring& path : JsonGetStringArray(text, L"starred")) {
        StarredItem item;
        item.path = CatalogPath(path);
        if (!IsStorablePath(item.path)) continue;
        // A bare path does not tell file from folder, so the kind stays unknown until a listing
        // reports it through SetStarredKind.
        item.kind = 0;
        item.badge_colour = kDefaultBadgeColour;
        out.push_back(std::move(item));
    }
}

}  // namespace

void WriteJsonStringArray(const std::vector<std::wstring>& values, std::wstring& out) {
    out += L'[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += L',';
        AppendQuoted(values[i], out);
    }
    out += L']';
}

// Returns the text of each top-level object in the named array, braces included, without parsing
// its members. A missing key or a value that is no array gives an empty result, elements that are
// not objects are skipped, and an object cut off by the end of the text is left out.
std::vector<std::wstring> JsonArrayObjects(std::wstring_view text, std::wstring_view key) {
    std::vector<std::wstring> objects;
    const int64_t at = JsonFindMemberIn(text, key);
    if (at < 0 || static_cast<size_t>(at) >= text.size() || text[static_cast<size_t>(at)] != L'[') return objects;
    // The scan starts on the array's own bracket, so the depth becomes 1 at once. For
    // [{"a":"]}"},{"b":[1]}] the bracket and brace inside the string are ignored, the inner array
    // raises the depth to 2 and back, and the last bracket, met at depth 1, ends the scan with two
    // objects.
    int bracket_depth = 0;
    int brace_depth = 0;
    bool in_string = false;
    size_t object_start = 0;
    for (size_t i = static_cast<size_t>(at); i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (in_string) {
            // Skips the escaped unit as well, so that an escaped quote does not end the string and
            // an escaped backslash does not hide the closing quote after it.
            if (unit == L'\\') {
                ++i;
            } else if (unit == L'"') {
                in_string = false;
            }
            continue;
        }
        if (unit == L'"') {
            in_string = true;
        } else if (unit == L'[') {
            ++bracket_depth;
        } else if (unit == L']') {
            if (bracket_depth == 1) break;
            --bracket_depth;
        } else if (unit == L'{') {
            if (brace_depth == 0) object_start = i;
            ++brace_depth;
        } else if (unit == L'}') {
            // Only the brace that brings the depth back to 0 completes an object; nested objects
            // stay inside their parent's text. A stray closing brace at depth 0 is ignored.
            if (brace_depth > 0 && --brace_depth == 0) objects.emplace_back(text.substr(object_start, i - object_start + 1));
        }
    }
    return objects;
}

// The inverse of PlaceKindWord. The comparison is exact, and any other word, "unknown" and an
// empty text included, gives 0.
PlaceKind ParsePlaceKind(std::wstring_view word) {
    if (word == L"folder") return 2;
    if (word == L"file") return 1;
    return 0;
}

const wchar_t* PlaceKindWord(PlaceKind kind) {
    if (kind == 2) return L"folder";
    if (kind == 1) return L"file";
    return L"unknown";
}

std::wstring BuildPlacesJson(const PlacesSnapshot& snapshot) {
    std::wstring out;
    out += L"{\n  \"places_version\":2,\n  \"tag_version\":2,\n";
    // Written as a string, like "opened_at" below, because many JSON readers hold numbers as
    // doubles, which are exact only up to 2^53. A present-day FILETIME value, around 1.3e17, lies
    // beyond that.
    out += L"  \"tags_generation\":\"" + std::to_wstring(snapshot.tags_generation) + L"\",\n";
    out += L"  \"active_workspace\":" + std::to_wstring(snapshot.active_workspace) + L",\n";
    AppendObjectArray(L"workspaces", snapshot.workspaces, false, out, AppendWorkspace);
    AppendObjectArray(L"tags", snapshot.tags, false, out, AppendTagObject);
    AppendObjectArray(L"networks", snapshot.network_places, false, out, [](const NetworkPlace& place, std::wstring& o) {
        o += L"{\"name\":";
        AppendQuoted(place.name, o);
        o += L",\"unc\":";
        AppendQuoted(place.unc, o);
        o += L'}';
    });
    // The starred paths are written twice, here as plain strings and below as full objects.
    // ReadStarred prefers the objects, so both must come from the same snapshot list.
    std::vector<std::wstring> starred_paths;
    starred_paths.reserve(snapshot.starred_items.size());
    for (const StarredItem& item : snapshot.starred_items) starred_paths.push_back(item.path);
    // Older versions read only the paths.
    out += L"  \"starred\":";
    WriteJsonStringArray(starred_paths, out);
    out += L",\n  \"quick_access_paths\":";
    WriteJsonStringArray(snapshot.quick_access_paths, out);
    out += L",\n";
    AppendObjectArray(L"starred_items", snapshot.starred_items, false, out, [](const StarredItem& item, std::wstring& o) {
        o += L"{\"path\":";
        AppendQuoted(item.path, o);
        o += L",\"kind\":";
        AppendQuoted(PlaceKindWord(item.kind), o);
        o += L",\"badge\":";
        AppendQuoted(item.badge_text, o);
        o += L",\"rgb\":";
        AppendCatalogColour(item.badge_colour, o);
        o += L'}';
    });
    AppendObjectArray(L"quick_access_badges", snapshot.quick_access_badges, false, out,
                      [](const QuickAccessBadge& badge, std::wstring& o) {
                          o += L"{\"path\":";
                          AppendQuoted(badge.path, o);
                          o += L",\"badge\":";
                          AppendQuoted(badge.badge_text, o);
                          o += L",\"rgb\":";
                          AppendCatalogColour(badge.badge_colour, o);
                          o += L'}';
                      });
    AppendObjectArray(L"recent_items", snapshot.recent_items, true, out, [](const RecentItem& item, std::wstring& o) {
        o += L"{\"path\":";
        AppendQuoted(item.path, o);
        o += L",\"kind\":";
        AppendQuoted(PlaceKindWord(item.kind), o);
        o += L",\"opened_at\":\"" + std::to_wstring(item.opened_at) + L"\"}";
    });
    out += L"}\n";
    return out;
}

bool WritePlacesJson(const PlacesSnapshot& snapshot) {
    const std::wstring folder = GetUserDataDirectory();
    // Without a data folder the names below would start at the root of the current drive, so
    // nothing is touched and the save counts as failed.
    if (folder.empty()) return false;
    const std::wstring text = BuildPlacesJson(snapshot);
    // The temporary name of older versions; a leftover would only take space.
    DeleteFileW((folder + L"\\places.tmp").c_str());
    return WriteCatalogJson(folder + L"\\places.json", text, 0);
}

// Replaces the lists instead of merging into them; members absent from the text leave their lists
// empty. The tags and the derived `starred_keys` are not touched, so the caller has to run
// RebuildStarredKeys afterwards.
void ReadPlacesLists(std::wstring_view text, PlacesCatalog& catalog) {
    catalog.workspaces.clear();
    catalog.network_places.clear();
    catalog.quick_access_paths.clear();
    catalog.starred_items.clear();
    catalog.quick_access_badges.clear();
    catalog.recent_items.clear();
    // A file without the member means that no workspace is active. Relying on the default of 0
    // alone would select the first workspace instead.
    catalog.active_workspace =
        text.find(L"\"active_workspace\"") == std::wstring_view::npos ? -1 : JsonGetInt(text, L"active_workspace", 0);
    ReadWorkspaces(text, catalog.workspaces);
    for (const std::wstring& object : JsonArrayObjects(text, L"networks")) {
        NetworkPlace place;
        place.name = JsonGetString(object, L"name");
        place.unc = JsonGetString(object, L"unc");
        if (!place.unc.empty()) catalog.network_places.push_back(std::move(place));
    }
    for (const std::wstring& path : JsonGetStringArray(text, L"quick_access_paths")) {
        std::wstring stored = CatalogPath(path);
        if (!IsStorablePath(stored)) continue;
        // The entry is in catalog form already, so folding its letters is enough to compare it
        // with the others. Of two spellings of one folder the first keeps its place in the user's
        // order.
        const std::wstring key = FoldAsciiCase(stored);
        const bool listed = std::any_of(catalog.quick_access_paths.begin(), catalog.quick_access_paths.end(),
                                        [&](const std::wstring& entry) { return FoldAsciiCase(entry) == key; });
        if (!listed) catalog.quick_access_paths.push_back(std::move(stored));
    }
    ReadStarred(text, catalog.starred_items);
    for (const std::wstring& object : JsonArrayObjects(text, L"quick_access_badges")) {
        QuickAccessBadge badge;
        badge.path = CatalogPath(JsonGetString(object, L"path"));
        if (badge.path.empty() || HasPathFoldingAscii(catalog.quick_access_badges, badge.path)) continue;
        badge.badge_text = NormalizeBadgeText(JsonGetString(object, L"badge"));
        badge.badge_colour = JsonGetColor(object) & 0xFFFFFFu;
        catalog.quick_access_badges.push_back(std::move(badge));
    }
    for (const std::wstring& object : JsonArrayObjects(text, L"recent_items")) {
        RecentItem item;
        item.path = CatalogPath(JsonGetString(object, L"path"));
        if (!IsStorablePath(item.path) || HasPathFoldingAscii(catalog.recent_items, item.path)) continue;
        item.kind = ParsePlaceKind(JsonGetString(object, L"kind"));
        const std::wstring opened = JsonGetString(object, L"opened_at");
        item.opened_at = opened.empty() ? 0 : std::wcstoull(opened.c_str(), nullptr, 10);
        catalog.recent_items.push_back(std::move(item));
    }
    // Sorting has to come before the cut below, so that the oldest items go and not merely the
    // last ones in the file: of 120 items the 20 oldest are dropped. Items with equal times keep
    // their file order.
    std::stable_sort(catalog.recent_items.begin(), catalog.recent_items.end(),
                     [](const RecentItem& a, const RecentItem& b) { return a.opened_at > b.opened_at; });
    if (catalog.recent_items.size() > PlacesCatalog::kRecentItemLimit) {
        catalog.recent_items.resize(PlacesCatalog::kRecentItemLimit);
    }
    // Restores the rule that folders come first while each group keeps the user's order. Items of
    // unknown kind stay with the files.
    std::stable_partition(catalog.starred_items.begin(), catalog.starred_items.end(),
                          [](const StarredItem& item) { return item.kind == 2; });
}

// Tags come back in file order, which matters because a tag's position serves as its index
// elsewhere. Their paths are taken as stored, without conversion to catalog form.
std::vector<TagEntry> ReadPlacesTags(std::wstring_view text) {
    std::vector<TagEntry> tags;
    for (const std::wstring& object : JsonArrayObjects(text, L"tags")) {
        TagEntry tag;
        tag.name = JsonGetString(object, L"name");
        if (tag.name.empty()) continue;
        tag.id = JsonGetString(object, L"id");
        // A nameless tag is dropped, but one without an id is kept and given a fresh one. Reading
        // the same text twice therefore gives such a tag two different ids.
        if (tag.id.empty()) tag.id = NewTagId();
        tag.rgb = JsonGetColor(object);
        tag.paths = JsonGetStringArray(object, L"paths");
        tags.push_back(std::move(tag));
    }
    return tags;
}

}  // namespace quorl::app
