#pragma once

// The order of listing entries: the comparison for a sort column (0 name, 1 date modified, 2 type,
// 3 size, 4 path, 5 date created, 6 date accessed) and direction (1 descending, anything else
// ascending), the process-wide folders-first rule, the natural name order with precomputed sort
// keys, the cancellable sort of a whole listing and the merge that keeps a pane's visible order.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::app {

// The size one entry sorts by when folder sizes are known.
struct SortSizeValue {
    uint64_t size = 0;
    bool known = true;
};

// Sizes of the child folders of the listed folder, by name with ASCII letters folded to lower case.
using FolderSizeMap = std::unordered_map<std::wstring, uint64_t>;

// A locale sort key of a name, compared bytewise.
using NameSortKey = std::string;

// A pair of old and new name of one rename performed by a pane.
using RenamePair = std::pair<std::wstring, std::wstring>;

// Called before every comparison of a sort; it abandons the sort by throwing.
using SortCheck = std::function<void()>;

// Folders-first modes: 0 folders first in both directions, 1 folders follow the direction, 2 (and
// any other value) folders and files mixed.
inline constexpr uint8_t kFoldersFirst = 0;
inline constexpr uint8_t kFoldersFollowDirection = 1;
inline constexpr uint8_t kFoldersMixed = 2;

// The settings member that holds the folders-first mode.
inline constexpr std::wstring_view kFolderSortModeSetting = L"folder_sort_mode";

// The folders-first mode for a "folder_sort_mode" settings value: 1 and 2 stay, anything else is 0.
uint8_t FolderSortModeFromSetting(int32_t value);

// Replaces the process-wide folders-first mode (UI thread); sorts that start later use it.
void SetFolderSortMode(uint8_t mode);
uint8_t GetFolderSortMode();

// True when a goes before b. Size values and keys are either both given or both null.
bool CompareEntries(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction, uint8_t folders_first_mode,
                    const SortSizeValue* size_a = nullptr, const SortSizeValue* size_b = nullptr,
                    const NameSortKey* key_a = nullptr, const NameSortKey* key_b = nullptr);

// The name order and the final tie-break of every column: negative, zero or positive.
int CompareNames(const fs::DirEntry& a, const fs::DirEntry& b, const NameSortKey* key_a = nullptr,
                 const NameSortKey* key_b = nullptr);

// Makes the locale sort key of a name (digits as numbers, case ignored). False, with the key left
// as it was, when the name holds a character outside the scripts whose keys order as the natural
// order would; false too when the mapping fails.
bool MakeNameSortKey(const std::wstring& name, NameSortKey& key);

// Sorts the listing in place, inside the calling thread's grouping scope. When the check throws,
// the exception leaves the listing unchanged.
void SortListing(std::vector<fs::DirEntry>& listing, int column, int direction, const SortCheck* check);

// Sorts by size with the folder sizes of the map; folders without a size go after every known size.
void SortListingBySize(std::vector<fs::DirEntry>& listing, int direction, const FolderSizeMap& sizes,
                       const SortCheck* check);

// The order the UI thread uses when it sorts entries itself: the active grouping first, then the
// current folders-first mode.
bool EntrySortsBefore(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction);

// An order-independent fingerprint of the map, so callers can tell when sizes changed.
uint64_t FolderSizeMapFingerprint(const FolderSizeMap& sizes);

// A copy of the fresh listing in the previous listing's order as far as possible: entries that
// survive keep their places (a renamed entry under its new name), new entries go to the end of
// their group, or of the list without an active grouping.
std::vector<fs::DirEntry> MergeKeepingOrder(const std::vector<fs::DirEntry>& previous,
                                            const std::vector<fs::DirEntry>& fresh,
                                            const std::vector<RenamePair>& renames, int column, int direction);

}  // namespace quorl::app
