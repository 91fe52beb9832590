#include <windows.h>

#include <algorithm>
#include <string>

#include "app/places/catalog_file.h"
#include "app/places/places_catalog.h"
#include "app/places/places_file.h"
#include "app/places/tags_file.h"
#include "common/data_folder.h"

namespace quorl::app {

namespace {

// Reads one stored catalog file and its tags generation. A file that is not one JSON object, or
// whose generation is malformed, is moved aside and read as missing, so that the next save neither
// loses its changes nor replaces it. False when the file could not be read or moved aside: the
// load then fails and nothing is written for the run.
bool ReadStoredCatalogFile(const std::wstring& folder, const wchar_t* name, uint32_t tags_flag, std::wstring& text,
                           uint64_t& generation) {
    generation = 0;
    const CatalogFileRead read = ReadCatalogFileChecked(folder, std::wstring(L"\\") + name, text);
    if (read == CatalogFileRead::kUnreadable) return false;
    if (read == CatalogFileRead::kRead && ReadTagsGeneration(text, generation)) return true;
    text.clear();
    generation = 0;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return SetAsideDamagedCatalogFile(folder, name, tags_flag, now);
}

}  // namespace

void PlacesCatalog::Load() {
    EndPlacesSaveThread();
    EndTagsSaveThread();
    {
        std::lock_guard<std::mutex> hold(tags_mutex);
        pending_tags.reset();
    }
    const auto fail = [this] {
        load_failed = true;
        loaded = false;
        RaiseSaveNotice(kSaveNoticeLoadFailed);
    };
    const std::wstring folder = GetUserDataDirectory();
    if (folder.empty()) return fail();
    std::wstring places_text;
    std::wstring tags_text;
    uint64_t places_generation_read = 0;
    uint64_t tags_generation_read = 0;
    if (!ReadStoredCatalogFile(folder, L"places.json", 0, places_text, places_generation_read)) return fail();
    if (!ReadStoredCatalogFile(folder, L"tags.json", 1, tags_text, tags_generation_read)) return fail();
    load_failed = false;
    loaded = true;

    // The pending file holds the tags of a write of the tags file that failed; it is newer when its
    // save generation is. A damaged one is simply not used: the tags file and the places copy stay.
    bool pending_won = false;
    std::wstring pending_text;
    if (ReadCatalogFile(folder, L"\\tags.pending.json", pending_text) && !pending_text.empty() &&
        ReadSaveGeneration(tags_text) < ReadSaveGeneration(pending_text)) {
        uint64_t pending_generation = 0;
        if (ReadTagsGeneration(pending_text, pending_generation)) {
            tags_text = std::move(pending_text);
            tags_generation_read = pending_generation;
            pending_won = true;
        }
    }

    ReadPlacesLists(places_text, *this);
    std::vector<TagEntry> places_tags = ReadPlacesTags(places_text);
    bool explicitly_empty = false;
    std::vector<TagEntry> file_tags;
    if (!tags_text.empty()) file_tags = ReadTagsFileTags(tags_text, explicitly_empty);
    // An empty list in the tags file wins only when it was written on purpose (a generation of its
    // own) and is not older than the places copy.
    const bool take_file_tags = !tags_text.empty() &&
                                (!file_tags.empty() || (tags_generation_read != 0 && explicitly_empty)) &&
                                tags_generation_read >= places_generation_read;
    tags = take_file_tags ? std::move(file_tags) : std::move(places_tags);
    {
        std::lock_guard<std::mutex> hold(tags_mutex);
        tags_generation = std::max(places_generation_read, tags_generation_read);
        pending_tags.reset();
        last_tag_save_error = 0;
    }
    if (tags.empty()) {
        SeedDefaultTags();
    } else {
        RebuildTagIndex();
    }
    RebuildStarredKeys();
    // The newest tags go to the tags file: those of the pending file, or the places copy that was
    // kept in place of the tags file's.
    if (pending_won || (!places_text.empty() && !take_file_tags)) ScheduleTagSave();
}

}  // namespace quorl::app
