#pragma once

// The text of "tags.json" and "tags.pending.json" and the readers of the tag lists and generations
// of the catalog files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/places/places_catalog.h"

namespace quorl::app {

// Appends `rgb` as a bare hexadecimal number of its low 24 bits, "0xRRGGBB", as the catalog files
// write colours.
void AppendCatalogColour(uint32_t rgb, std::wstring& out);
// Appends one tag as the catalog files write it:
// {"id":"…","name":"…","rgb":0xRRGGBB,"paths":["…"]}.
void AppendTagObject(const TagEntry& tag, std::wstring& out);

// The whole text of the tags file for the tags saved as generation `generation`.
std::wstring BuildTagsJson(const std::vector<TagEntry>& tags, uint64_t generation);
// Writes "tags.json" of the data folder; on success removes "tags.pending.json", on failure writes
// the same text there instead and returns false with the error of "tags.json" as the last error.
bool WriteTagsJson(const std::vector<TagEntry>& tags, uint64_t generation);

// The "rgb" member of an object text: 0xEF4444 when missing, a bare "0x"/"0X" number read as
// hexadecimal, anything else as a decimal integer (0 when it is none).
uint32_t JsonGetColor(std::wstring_view object);
// The "tags_generation" member: true with 0 when it is missing; otherwise true only for a string of
// decimal digits whose value fits 64 bits and is not all bits set.
bool ReadTagsGeneration(std::wstring_view text, uint64_t& out);
// The "save_generation" member's string read as a decimal number; 0 when missing or empty.
uint64_t ReadSaveGeneration(std::wstring_view text);

// The tags of the "tags" array of a tags file: objects without an id or a name are dropped.
// `explicitly_empty` tells whether the array is written as "[" and "]" with only white space between.
std::vector<TagEntry> ReadTagsFileTags(std::wstring_view text, bool& explicitly_empty);

}  // namespace quorl::app
