#include "app/places/window_ops/tag_ads.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// A field of a record line, with the separators of the stream form replaced.
std::wstring StreamField(const std::wstring& text) {
    std::wstring field = text;
    for (wchar_t& unit : field) {
        if (unit == L'\t' || unit == L'\r' || unit == L'\n') unit = L' ';
    }
    return field;
}

// Whether `key` lies strictly inside the folder whose key is `folder` (both path keys).
bool LiesBelow(const std::wstring& key, const std::wstring& folder) {
    if (folder.empty() || key.size() <= folder.size() + 1 || key.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == L'\\' || key[folder.size()] == L'\\';
}

void AddUpdate(std::vector<TagAdsUpdate>& out, std::unordered_set<std::wstring>& seen,
               const app::PlacesCatalog& catalog, const std::wstring& path) {
    const std::wstring stored = app::CatalogPath(path);
    if (stored.empty() || fs::IsVirtualPath(stored)) return;
    // The stored form is its own catalog form, so its folded text is its key in the tag index.
    const auto [key, added] = seen.insert(app::FoldAsciiCase(stored));
    if (!added) return;
    TagAdsUpdate update;
    update.path = stored;
    const auto tagged = catalog.path_tags.find(*key);
    if (tagged != catalog.path_tags.end()) {
        for (const int32_t position : tagged->second) {
            if (position < 0 || static_cast<size_t>(position) >= catalog.tags.size()) continue;
            const app::TagEntry& tag = catalog.tags[static_cast<size_t>(position)];
            update.records.push_back(app::TagStreamRecord{tag.id, tag.name, tag.rgb});
        }
    }
    out.push_back(std::move(update));
}

}  // namespace

void BuildTagAdsUpdates(std::vector<TagAdsUpdate>& out, const app::PlacesCatalog& catalog,
                        const std::vector<std::wstring>& paths, bool include_below) {
    std::unordered_set<std::wstring> seen;
    for (const TagAdsUpdate& update : out) seen.insert(app::FoldAsciiCase(update.path));
    for (const std::wstring& path : paths) AddUpdate(out, seen, catalog, path);
    if (!include_below) return;
    // The tagged paths inside the given ones, in the order of the first given path that holds
    // each and then in catalog order; found through each tagged path's folders, so that the cost
    // grows with the catalog and not with the catalog times the paths.
    std::unordered_map<std::wstring, size_t> folders;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::wstring folder = app::PathKey(paths[i]);
        if (folder.empty() || fs::IsVirtualPath(folder)) continue;
        folders.emplace(std::move(folder), i);
    }
    if (folders.empty()) return;
    struct Below {
        size_t holder;
        const std::wstring* path;
    };
    std::vector<Below> below;
    for (const app::TagEntry& tag : catalog.tags) {
        for (const std::wstring& tagged : tag.paths) {
            const std::wstring key = app::PathKey(tagged);
            size_t holder = SIZE_MAX;
            for (size_t slash = key.rfind(L'\\'); slash != std::wstring::npos && slash > 3;
                 slash = key.rfind(L'\\', slash - 1)) {
                for (const size_t length : {slash, slash + 1}) {
                    if (length == key.size() || (length == slash + 1 && key[slash - 1] != L':')) continue;
                    const std::wstring folder = key.substr(0, length);
                    const auto found = folders.find(folder);
                    if (found != folders.end() && LiesBelow(key, folder)) holder = std::min(holder, found->second);
                }
            }
            if (holder != SIZE_MAX) below.push_back(Below{holder, &tagged});
        }
    }
    std::stable_sort(below.begin(), below.end(), [](const Below& a, const Below& b) { return a.holder < b.holder; });
    for (const Below& entry : below) AddUpdate(out, seen, catalog, *entry.path);
}

void QueueTagAds(AppState& state, std::vector<TagAdsUpdate> updates) {
    if (updates.empty()) return;
    auto batch = std::make_shared<std::vector<TagAdsUpdate>>(std::move(updates));
    // One batch at a time, so that two quick changes of one file are written in their order.
    state.workerPool.PostExclusive([batch] {
        for (const TagAdsUpdate& update : *batch) WriteTagStream(update.path, update.records);
    });
}

std::wstring TagStreamText(const std::vector<app::TagStreamRecord>& records) {
    std::wstring text = app::kTagStreamHeader;
    for (const app::TagStreamRecord& record : records) {
        wchar_t colour[8] = {};
        std::swprintf(colour, std::size(colour), L"%06X", static_cast<unsigned>(record.rgb & 0xFFFFFF));
        text += StreamField(record.id);
        text += L'\t';
        text += colour;
        text += L'\t';
        text += StreamField(record.name);
        text += L"\r\n";
    }
    return text;
}

bool WriteTagStream(const std::wstring& path, const std::vector<app::TagStreamRecord>& records) {
    const std::wstring file = app::CatalogPath(path);
    if (file.empty() || fs::IsVirtualPath(file) || !app::VolumeHasNamedStreams(file)) return false;
    const std::wstring stream = file + app::kTagStreamSuffix;
    if (records.empty()) return DeleteFileW(stream.c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
    const std::wstring text = TagStreamText(records);
    common::UniqueFile handle(
        CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return false;
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    return WriteFile(handle.Get(), text.data(), bytes, &written, nullptr) != FALSE && written == bytes;
}

}  // namespace quorl
