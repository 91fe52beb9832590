#pragma once

// The sort order and view mode that each folder remembers, with the defaults for all other folders,
// and the members of app.json that hold them. Used on the UI thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/folder_group_modes.h"
#include "ui/graphics/view_mode.h"

namespace quorl::app {

class SettingsMembers;

inline constexpr int32_t kSortColumnCount = 7;  // name, modified, type, size, path, created, accessed
inline constexpr int32_t kSortDirectionCount = 2;  // ascending, descending
inline constexpr uint8_t kViewModeCount = ui::kViewModeCount;
inline constexpr uint8_t kDefaultViewMode = ui::kDefaultViewMode;

// The key under which a folder's choices are remembered: the display form of a drive or UNC folder
// with forward slashes turned into backslashes and without trailing backslashes (a drive root keeps
// its own). Empty for an empty path, a "quorl:" location, a bare drive letter, a relative path and a
// path that holds an unpaired surrogate.
// Letter case is kept; the maps compare keys ignoring case.
std::wstring MakeFolderKey(std::wstring_view path);

// "folder_view_" and the mode's name ("folder_view_extra-large-icons" .. "folder_view_content");
// a mode of 8 or more names the details view.
std::wstring ViewDefaultsKeyName(uint8_t mode);

// "sort_by_folder_", the column's name and "_asc" or "_desc"; empty outside the ranges.
std::wstring SortDefaultsKeyName(int32_t column, int32_t direction);

// A column (0..6) and a direction (0 ascending, 1 descending).
using SortChoice = std::pair<int32_t, int32_t>;

// Folder keys of the per-folder defaults order like those of the group modes.
using FolderKeyOrder = FolderKeyLess;

// The top-level members that the two records below read from app.json.
std::vector<std::wstring_view> FolderDefaultsMemberNames();

struct FolderSortDefaults {
    std::map<std::wstring, SortChoice, FolderKeyOrder> by_folder;
    int32_t default_column = 0;
    int32_t default_direction = 0;

    // Remembers the choice for the folder; true when the entry is new or changed. False, changing
    // nothing, for a path without a folder key or a column or direction out of range.
    bool Set(std::wstring_view path, int32_t column, int32_t direction);
    // The folder's own choice; nothing when it has none (it then takes the defaults).
    std::optional<SortChoice> Lookup(std::wstring_view path) const;
    // Forgets every folder's choice and takes the pair as the default, or name ascending when the
    // pair is out of range.
    void Reset(int32_t column, int32_t direction);

    // Appends "sort_default_column", "sort_default_direction" and one "sort_by_folder_" member per
    // choice that some folder holds, each beginning with a comma, a line feed and two blanks.
    void AppendJson(std::wstring& out) const;
    // Replaces everything with what the text of app.json holds; bad members read as missing.
    void ReadJson(std::wstring_view app_json);
    void ReadJson(const SettingsMembers& members);
};

struct FolderViewDefaults {
    std::map<std::wstring, uint8_t, FolderKeyOrder> by_folder;
    // The view of This PC, the location whose path is empty.
    std::optional<uint8_t> this_pc;
    uint8_t default_mode = kDefaultViewMode;

    // Remembers the mode for the folder (for This PC when the path is empty); true when changed.
    // False for a mode of 8 or more, a path without a folder key or an unchanged mode.
    bool SetViewMode(std::wstring_view path, uint8_t mode);
    // The mode remembered for the path; nothing when there is none.
    std::optional<uint8_t> Lookup(std::wstring_view path) const;
    // Forgets every folder's mode and takes the mode (details when out of range) as the default.
    // This PC keeps its own.
    void Reset(int32_t mode);

    // Appends "folder_view_default", "folder_view_this_pc" and the eight "folder_view_" arrays,
    // each beginning with a comma, a line feed and two blanks.
    void AppendJson(std::wstring& out) const;
    // Replaces everything with what the text of app.json holds; bad members read as missing.
    void ReadJson(std::wstring_view app_json);
    void ReadJson(const SettingsMembers& members);
};

}  // namespace quorl::app
