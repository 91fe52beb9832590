#pragma once

// The text of "places.json", its writer and the readers of its lists.

#include <string>
#include <string_view>
#include <vector>

#include "app/places/places_catalog.h"

namespace quorl::app {

// Appends the strings as a JSON array, escaped, without spaces: ["a","b"], or [] when empty.
void WriteJsonStringArray(const std::vector<std::wstring>& values, std::wstring& out);
// The raw texts of the objects of the top-level array member `key`; empty when the member is
// missing or no array.
std::vector<std::wstring> JsonArrayObjects(std::wstring_view text, std::wstring_view key);
// "folder" 2, "file" 1, anything else 0.
PlaceKind ParsePlaceKind(std::wstring_view word);
// 2 "folder", 1 "file", anything else "unknown".
const wchar_t* PlaceKindWord(PlaceKind kind);

// The whole text of the places file for the snapshot.
std::wstring BuildPlacesJson(const PlacesSnapshot& snapshot);
// Writes "places.json" of the data folder; false, with the Win32 error as the last error, when it
// was not written.
bool WritePlacesJson(const PlacesSnapshot& snapshot);

// The lists of a places text (cleared first): the active workspace, workspaces, network places,
// Quick access paths, starred items (or the older "starred" paths), Quick access badges and the
// recent items, the newest 100 of them newest first; starred folders come first.
void ReadPlacesLists(std::wstring_view text, PlacesCatalog& catalog);
// The places file's copy of the tags: tags without a name are dropped, one without an id gets a
// new id.
std::vector<TagEntry> ReadPlacesTags(std::wstring_view text);

}  // namespace quorl::app
