/*
 * Keeps place items in step with the disk: one pass asks again whether local paths exist, the
 * other rewrites paths after a folder has moved. Attribute questions go through one process-wide
 * atomic function pointer, shared by the single lookup and the refresh pass. Both passes edit the
 * caller's sections in place, and only the refresh reports whether something changed.
 */
#include "app/places/place_existence.h"

#include <atomic>
#include <string>

#include "common/critical_errors.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// Never null, since installing null puts GetFileAttributesW back, so it is called without a check.
std::atomic<FileAttributesQuery> g_place_attributes{&GetFileAttributesW};

// Both buffers must hold at least `length` units; the callers compare sizes first.
bool PlacePrefixEqualsIgnoringCase(const wchar_t* a, const wchar_t* b, size_t length) {
    if (length == 0) return true;
    return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

}  // namespace

FileAttributesQuery ReplacePlaceAttributesQuery(FileAttributesQuery query) {
    return g_place_attributes.exchange(query != nullptr ? query : &GetFileAttributesW);
}

DWORD QueryPlaceAttributes(const std::wstring& path) {
    const common::CriticalErrorsSilenced quiet;
    return g_place_attributes.load()(path.c_str());
}

bool RefreshPlaceExistence(std::vector<app::PlaceSection>& sections) {
    // Loaded once, so a query installed during the pass counts only from the next one.
    const FileAttributesQuery query = g_place_attributes.load();
    const common::CriticalErrorsSilenced quiet;
    // One drive-type question per letter and pass; a drive can be mapped between two passes.
    fs::RemotePathTest drives;
    bool changed = false;
    for (app::PlaceSection& section : sections) {
        for (app::PlaceItem& item : section.items) {
            if (item.path.empty() || fs::IsVirtualPath(item.path)) continue;
            // Shares in any spelling and mapped drives are never asked on this thread.
            if (drives(item.path)) continue;
            // Any failed query counts as missing, a denied one included.
            const bool exists = query(item.path.c_str()) != INVALID_FILE_ATTRIBUTES;
            if (exists != item.exists) {
                item.exists = exists;
                changed = true;
            }
        }
    }
    return changed;
}

void RebasePlacePaths(std::vector<app::PlaceSection>& sections, const std::wstring& old_path,
                      const std::wstring& new_path) {
    // Item paths are compared as stored, so an item matches only if it is already in this form.
    const std::wstring from = fs::ToExtendedPath(old_path);
    const std::wstring to = fs::ToExtendedPath(new_path);
    if (from.empty() || to.empty()) return;
    // Loses its trailing backslashes because `rest` brings its own separator.
    std::wstring base = to;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    for (app::PlaceSection& section : sections) {
        for (app::PlaceItem& item : section.items) {
            if (!item.special_item.empty()) continue;
            std::wstring& path = item.path;
            if (path.size() == from.size() && PlacePrefixEqualsIgnoringCase(path.c_str(), from.c_str(), from.size())) {
                path = to;
                continue;
            }
            if (path.size() <= from.size() || !PlacePrefixEqualsIgnoringCase(path.c_str(), from.c_str(), from.size())) continue;
            // "C:\Photos" is no folder above "C:\Photos 2024".
            if (from.back() != L'\\' && path[from.size()] != L'\\') continue;
            std::wstring rest = path.substr(from.size());
            if (rest.front() != L'\\') rest.insert(rest.begin(), L'\\');
            path = base + rest;
        }
    }
}

}  // namespace quorl
