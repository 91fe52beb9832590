#pragma once

// The omnibar: one text field over the address bar that navigates to typed paths, runs commands by
// name, searches file names through the index and offers recent folders. Its popup modes show the
// window's popup menu with a search field whose entries are rebuilt for every change of the text.
// UI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/omnibar_entries.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

enum class OmnibarMode : int32_t {
    // The inline edit over the address bar; no popup.
    AddressEdit = 0,
    // Paths, commands (">") and searches ("?") together.
    General = 1,
    // Starts with ">": commands only.
    Commands = 2,
    // Every text is a name search, confined to the project folder.
    ProjectFolder = 3,
};

// The most name-search results one omnibar search asks for.
inline constexpr uint32_t kOmnibarSearchLimit = 24;
// At most this many recent folders are offered to the entry builder.
inline constexpr size_t kOmnibarRecentFolderLimit = 16;

// Opens the omnibar in `mode` and returns once its popup has closed and the choice was carried out:
// a chosen entry is dispatched; Enter on the typed text searches or navigates by it.
void ShowOmnibar(AppState& state, OmnibarMode mode = OmnibarMode::AddressEdit);

// The popup's entries for the typed text; `project` is set in project-folder mode. Remembers the
// text, starts a name search when the text asks for one that is not running yet, and shows
// "Searching..." above the entries while it runs.
std::vector<ui::FluentMenuItem> BuildOmnibarSuggestions(AppState& state, bool project, const std::wstring& typed);

// Takes the answer of an omnibar name search: results under an id other than the current request's
// are dropped. The open popup rebuilds its entries from them.
void TakeOmnibarSearchResults(AppState& state, int32_t request_id, std::vector<OmnibarResult> hits,
                              uint64_t hit_total);

// The folder a project-folder search is confined to: the active workspace's folder, else the
// repository that holds the active pane's folder, else that folder when it is not virtual; empty
// when there is none of these.
std::wstring ProjectScopeFolder(const AppState& state);

// Where typed text leads: shell folders, class ids, environment variables and "quorl:" locations
// are interpreted (`special` then true), anything else is cleaned as a typed path.
std::wstring ResolveOmnibarPath(const std::wstring& typed, bool& special);

// A test's stand-in for the attribute read with which Enter checks that plain typed text names an
// existing item; it answers as GetFileAttributesW does.
using OmnibarAttributeReader = std::function<DWORD(const std::wstring& path)>;
void SetOmnibarAttributeReaderForTesting(OmnibarAttributeReader reader);

}  // namespace quorl
