#pragma once

// The two passes that keep a window's place items current: places that appear or disappear, and
// folders that are renamed or moved.
//
// The attribute question goes through a replaceable query, because the cases worth testing (a
// mapped network drive that must never be touched from the UI thread, an empty card reader) cannot
// be made on every machine that runs the tests.

#include <windows.h>

#include <string>
#include <vector>

#include "app/places/places_catalog.h"

namespace quorl {

// GetFileAttributesW, or a replacement with its signature.
using FileAttributesQuery = DWORD(WINAPI*)(LPCWSTR path);

// Installs a query for the whole process and returns the one replaced; null installs the system's
// query again. The drive type that tells a mapped network drive is asked through the replaceable
// query of fs/drive_type.h.
FileAttributesQuery ReplacePlaceAttributesQuery(FileAttributesQuery query);

// The attributes of a place's path through the query in use; INVALID_FILE_ATTRIBUTES when it
// cannot be read. Critical-error boxes are off during the call, so an empty removable drive answers
// at once; callers on the UI thread keep network paths away from it.
DWORD QueryPlaceAttributes(const std::wstring& path);

// Looks up every local place item again and records whether it exists; true when a flag changed.
// Network places (shares in either form, and drives mapped to shares) are never looked up: an
// unreachable server would stall the UI thread. Empty paths and "quorl:" locations name no file
// and keep their flag.
bool RefreshPlaceExistence(std::vector<app::PlaceSection>& sections);

// Follows a renamed or moved folder: plain folder items at the old path or below it take the new
// path. Items whose folder only begins with the same letters are left alone.
void RebasePlacePaths(std::vector<app::PlaceSection>& sections, const std::wstring& old_path,
                      const std::wstring& new_path);

}  // namespace quorl
