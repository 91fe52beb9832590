#pragma once

// The group mode that each folder remembers, with a default for all real folders and built-in modes
// for a few locations, and the members of app.json that hold them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quorl::app {

// Orders folder keys exactly as CompareStringOrdinal with case ignored does, so keys that differ
// only in letter case (over all of Unicode) name one folder. Runs of ASCII are compared directly;
// the system call, which costs far more per key, decides only from the first unit outside ASCII
// on. With thousands of remembered folders this keeps reading app.json at start-up cheap.
struct FolderKeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// The remembered group modes; kept in the settings record and used on the UI thread only.
struct FolderGroupModes {
    std::map<std::wstring, uint8_t, FolderKeyLess> modes;
    uint8_t default_mode = 0;
    bool has_default = false;
};

// False when the path holds a surrogate unit without its partner. NTFS allows such names, but
// app.json can carry one only as a lone \u escape, which its readers refuse, so no folder key is
// ever made for such a path.
bool FitsInFolderKey(std::wstring_view path);

// The key under which a location's mode is remembered: a drive or UNC folder in display form without
// trailing backslashes, one of "quorl:recent", "quorl:search", "quorl:tag" and "quorl:recycle", or
// empty when the location remembers nothing (also for a folder whose path holds an unpaired
// surrogate).
std::wstring FolderGroupKey(std::wstring_view location);

// The built-in mode of a location: date groups for the recent items, the Recycle Bin and the user's
// Downloads folder, none otherwise.
uint8_t DefaultGroupModeForFolder(std::wstring_view location);

// The mode to use when the location is opened.
uint8_t FolderGroupModeFor(const FolderGroupModes& modes, std::wstring_view location);

// Remembers the mode for the location; true when something changed.
bool SetFolderGroupMode(FolderGroupModes& modes, std::wstring_view location, uint8_t mode);

// Makes the mode the default of all real folders and forgets their own modes; the "quorl:"
// locations keep theirs.
void SetDefaultFolderGroupMode(FolderGroupModes& modes, uint8_t mode);

// Replaces the modes with those held by the text of app.json; malformed members read as empty.
void LoadFolderGroupModes(FolderGroupModes& modes, std::wstring_view app_json);

// Appends the members "folder_group_0" to "folder_group_6" and, when set, "folder_group_default" to
// the app.json text being written, each beginning with a comma, a line break and two blanks.
void SaveFolderGroupModes(const FolderGroupModes& modes, std::wstring& app_json);

}  // namespace quorl::app
