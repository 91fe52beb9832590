#include "app/places/places_catalog.h"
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

bool PlacesCatalog::PathHasTag(const std::wstring& path, int32_t tag) const {
    const std::vector<int32_t>* tags = FindPathTags(path);
    return tags != nullptr && std::binary_search(tags->begin(), tags->end(), tag);
}

bool PlacesCatalog::SetTagOnPaths(int32_t index, const std::vector<std::wstring>& paths, bool add,
                                  std::vector<std::wstring>* changed) {
    return SetTagOnPaths(index, paths, add, changed, nullptr);
}

bool PlacesCatalog::SetTagOnPaths(int32_t index, const std::vector<std::wstring>& paths, bool add,
                                  std::vector<std::wstring>* changed, std::vector<std::wstring>* changed_keys) {
    if (index < 0 || static_cast<size_t>(index) >= tags.size()) return false;
    TagEntry& tag = tags[static_cast<size_t>(index)];
    std::unordered_set<std::wstring> keys;
    for (const std::wstring& path : tag.paths) keys.insert(PathKey(path));
    std::unordered_set<std::wstring> seen;
    std::vector<std::wstring> touched;
    std::vector<std::wstring> touched_keys;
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
            if (changed_keys != nullptr) touched_keys.push_back(key);
        }
        if (touched.empty()) return false;
        if (!add) {
            std::erase_if(tag.paths, [&keys](const std::wstring& entry) { return keys.count(PathKey(entry)) == 0; });
        }
    }
    RebuildTagIndex();
    if (changed != nullptr) {
        changed->insert(changed->end(), std::make_move_iterator(touched.begin()), std::make_move_iterator(touched.end()));
    }
    if (changed_keys != nullptr) {
        changed_keys->insert(changed_keys->end(), std::make_move_iterator(touched_keys.begin()),
                             std::make_move_iterator(touched_keys.end()));
    }
    ScheduleTagSave();
    return true;
}

}  // namespace quorl::app

namespace quorl::app {

namespace {

// The stream update of a path from the tags it carries now, found under its key.
TagAdsUpdate UpdateFromKey(const PlacesCatalog& catalog, std::wstring path, const std::wstring& key) {
    TagAdsUpdate update;
    update.path = std::move(path);
    const auto found = catalog.path_tags.find(key);
    if (found == catalog.path_tags.end()) return update;
    update.names.reserve(found->second.size());
    update.records.reserve(found->second.size());
    for (const int32_t index : found->second) {
        if (index < 0 || static_cast<size_t>(index) >= catalog.tags.size()) continue;
        const TagEntry& tag = catalog.tags[static_cast<size_t>(index)];
        update.names.push_back(tag.name);
        update.records.push_back(TagStreamRecord{tag.id, tag.name, tag.rgb});
    }
    return update;
}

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
    std::vector<std::wstring> keys;
    if (!SetTagOnPaths(TagIndex(id), paths, add, &changed, &keys)) return false;
    if (out != nullptr) out->reserve(out->size() + changed.size());
    for (size_t i = 0; i < changed.size(); ++i) HandOver(UpdateFromKey(*this, std::move(changed[i]), keys[i]), out);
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

}  // namespace quorl::app
