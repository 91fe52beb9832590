#pragma once

// Helpers of the sidebar model: entries for known folders and drives, the view-model form of a
// list of entries, and the two passes that keep a window's place items current (places that
// appear or disappear, folders that are renamed or moved).
//
// The file-system questions of these helpers go through replaceable queries, because the cases
// worth testing (a drive nearly full, a mapped network drive that must never be touched from the
// UI thread) cannot be made on every machine that runs the tests.

#include <windows.h>
#include <shtypes.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "app/places/places_catalog.h"
#include "ui/view_model/sidebar_view.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

// GetFileAttributesW, or a replacement with its signature.
using FileAttributesQuery = DWORD(WINAPI*)(LPCWSTR path);
// GetDiskFreeSpaceExW, or a replacement with its signature.
using DiskSpaceQuery = BOOL(WINAPI*)(LPCWSTR path, PULARGE_INTEGER available, PULARGE_INTEGER total,
                                     PULARGE_INTEGER total_free);

// Install a query for the whole process and return the one replaced; null installs the system's
// query again. The drive type that tells a mapped network drive is asked through the replaceable
// query of fs/drive_type.h.
FileAttributesQuery ReplacePlaceAttributesQuery(FileAttributesQuery query);
DiskSpaceQuery ReplaceDiskSpaceQuery(DiskSpaceQuery query);

// The attributes of a place's path through the query in use; INVALID_FILE_ATTRIBUTES when it
// cannot be read. Critical-error boxes are off during the call, so an empty removable drive answers
// at once; callers on the UI thread keep network paths away from it.
DWORD QueryPlaceAttributes(const std::wstring& path);

// An entry for a known folder of the shell: its extended path and, as title, the given one or the
// folder's display name. A folder the shell cannot resolve gives an entry titled with the English
// name and without a path, which callers leave out.
app::SidebarRow MakeKnownFolderEntry(const KNOWNFOLDERID& id, const std::wstring& glyph,
                                       const std::wstring& english_name, const std::array<float, 4>& glyph_colour,
                                       const std::optional<std::wstring>& title = std::nullopt);

// Fills the free-space text, the used fraction and the low-space flag of every entry from its
// path. Runs on the sidebar load's worker: it may wait on slow drives, and it keeps empty card
// readers and disc drives from raising system dialogs.
void UpdateDriveSpaceTexts(std::vector<app::SidebarRow>& entries);

// A REG_SZ value of at most 2048 bytes with its trailing NULs removed; empty when the value is
// missing, of another type or longer.
std::wstring ReadRegistryText(HKEY root, const std::wstring& subkey, const std::wstring& value);

// The view-model section of a list of entries: kind -1 and no header button, which the caller
// sets as the section needs.
ui::SidebarSection BuildSidebarSection(const std::wstring& title, const std::vector<app::SidebarRow>& entries,
                                       bool collapsed);

// Starts the frame record of a window: resets `vm`, sets the window flags, the navigation flags, the
// clipboard and selection flags, the active location and the active pane's view (through
// BuildRowPresentation), the status bar's count, selection, loading and search-progress texts, and
// the eight sidebar sections in the window's order (each kind once), each with its collapsed and
// hidden bit and its place entries. The pane may be null: only the window flags and the sidebar are
// set then.
void BuildSidebarAndPaneView(ui::WindowViewModel& vm, app::Pane* pane, const std::vector<app::PlaceSection>& places,
                             bool active_pane_focused, bool maximized, bool dark_theme,
                             const app::PlacesCatalog* catalog, int32_t collapsed_mask, int32_t hidden_mask,
                             const std::vector<int32_t>& order);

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
