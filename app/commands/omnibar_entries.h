#pragma once

// The entries of the omnibar's suggestion popup, built afresh for every change of the typed text:
// the commands whose labels match, the live name-search results with an entry that shows them
// all, and the recent folders that match; and the small text functions the builder reads the
// typed text with. Pure functions of their arguments; UI thread only, because the labels come
// from the string table of the UI language.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

// How the typed text is meant, after its prefix was read.
inline constexpr int32_t kOmnibarModePlain = 0;
inline constexpr int32_t kOmnibarModeCommands = 1;   // typed after ">"
inline constexpr int32_t kOmnibarModeSearch = 2;     // typed after "/" or "?"
inline constexpr int32_t kOmnibarModeForcedSearch = 3;  // the project-folder popup: always a search

// The typed text after reading its mode prefix.
struct OmnibarInput {
    int32_t mode = kOmnibarModePlain;
    // Without the prefix and without leading and trailing blanks.
    std::wstring text;
    // The prefix character that was read; 0 when none.
    wchar_t prefix = 0;
    bool operator==(const OmnibarInput&) const = default;
};

// One live name-search result of the omnibar, as the index client delivers it.
struct OmnibarResult {
    std::wstring path;  // the full path, in any form the file system takes
    std::wstring name;
    bool is_folder = false;
};

// The command ids that pick an entry of the popup: a listed result by its index, a recent folder
// by its index in the recent-folder list the builder was given, and the show-all entry.
inline constexpr uint32_t kOmnibarFirstResultCommand = 1000;
inline constexpr uint32_t kOmnibarFirstRecentCommand = 200;
inline constexpr uint32_t kOmnibarShowAllCommand = 59;

// At most this many results and recent folders are listed.
inline constexpr size_t kOmnibarMaxResults = 48;
inline constexpr size_t kOmnibarMaxRecentFolders = 6;

// With forced search no prefix is read (mode 3). Otherwise a first ">" gives the commands mode and
// a first "/" or "?" the search mode, the character removed; any other text is plain. The text is
// then trimmed of blanks.
OmnibarInput ParseOmnibarInput(std::wstring_view text, bool forced_search);

// Whether the trimmed text reads as a path rather than a name: a drive letter and ":" or two
// backslashes at its start, or a backslash anywhere.
bool IsPathLikeText(std::wstring_view text);

// Whether the needle occurs in the text, both lower-cased by the user's locale; an empty needle
// occurs in every text.
bool ContainsIgnoringCase(std::wstring_view text, std::wstring_view needle);

// The name a folder is listed under: its last component ("share" for "\\server\share\"), the
// drive without its backslash for a drive root ("C:" for "C:\"), "This PC" for the empty path.
std::wstring FolderDisplayName(std::wstring_view path);

// The popup's entries for the typed text. `recent_folders` are the most recent first,
// `results` the live results in order and `result_count` the total number of hits the index
// reported (it may exceed the list); `current_folder` is the active pane's folder, empty when
// there is none.
std::vector<ui::FluentMenuItem> BuildOmnibarEntries(const std::wstring& typed,
                                                    const std::vector<std::wstring>& recent_folders,
                                                    const std::vector<OmnibarResult>& results, bool forced_search,
                                                    uint64_t result_count, const std::wstring& current_folder);

}  // namespace quorl
