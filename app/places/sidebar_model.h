#pragma once

// Builders of the rows of the process's sidebar model that come from the machine: rows for known
// folders of the shell, the OneDrive accounts, the drives with their free space. They run on the
// sidebar load's worker, because the registry, the shell and every volume can keep them waiting.
//
// The free-space question goes through a replaceable query, because the cases worth testing (a
// drive nearly full, a card reader without a card) cannot be made on every machine that runs the
// tests.

#include <windows.h>
#include <shtypes.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"

namespace quorl {

// GetDiskFreeSpaceExW, or a replacement with its signature.
using DiskSpaceQuery = BOOL(WINAPI*)(LPCWSTR path, PULARGE_INTEGER available, PULARGE_INTEGER total,
                                     PULARGE_INTEGER total_free);

// Installs a query for the whole process and returns the one replaced; null installs the system's
// query again.
DiskSpaceQuery ReplaceDiskSpaceQuery(DiskSpaceQuery query);

namespace app {

// 0xRRGGBB as RGBA with alpha 1.
std::array<float, 4> SidebarColour(uint32_t rgb);

// A row for a known folder of the shell with the glyph, key and icon colour: its extended path as
// location and, as title, the given one or, without one, the folder's display name. A folder the
// shell cannot resolve gives a row titled with the key and without a location.
SidebarRow MakeKnownFolderRow(const KNOWNFOLDERID& id, const std::wstring& glyph, const std::wstring& key,
                              const std::array<float, 4>& icon_colour, const wchar_t* title = nullptr);

// Fills the free-space text ("5.0G / 100G"), the used fraction and the low-space flag of every row
// from its location; a row whose space cannot be read keeps them cleared. Empty card readers and
// disc drives raise no system dialog meanwhile.
void FillDriveFreeSpace(std::vector<SidebarRow>& rows);

// A REG_SZ value of fewer than 1024 characters with its trailing NULs removed; empty when the
// value is missing, of another type or longer.
std::wstring ReadRegistryString(HKEY key, const std::wstring& subkey, const std::wstring& value);

// The title of a drive row: the volume label, or the default text "Local Disk" when it has none,
// and the letter, as "Data (D:)".
std::wstring DriveRowTitle(wchar_t letter, const std::wstring& volume_label);

// One row per OneDrive account of the user (personal first, then the business ones), each folder
// once whatever its letter case; empty when OneDrive keeps no accounts.
std::vector<SidebarRow> ListOneDriveAccounts();

}  // namespace app
}  // namespace quorl
