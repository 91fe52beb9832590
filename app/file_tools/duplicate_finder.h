#pragma once

// The duplicate finder's state, its drive list and its small rules.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/index_clients/volume_info.h"

namespace quorl {
class AppState;
}

namespace quorl::app {

// Scan scopes: a folder, one drive, every local fixed disk.
inline constexpr int32_t kDuplicateScopeFolder = 0;
inline constexpr int32_t kDuplicateScopeDrive = 1;
inline constexpr int32_t kDuplicateScopeAllDisks = 2;
// The error code of a scan the user cancelled, and the phase of comparing contents.
inline constexpr uint32_t kDuplicateScanCancelled = 1223;
inline constexpr int32_t kDuplicatePhaseComparing = 1;

// Scope 0 scans a folder, any other scope a drive; a drive scan skips smaller files.
uint64_t DuplicateScanMinSize(int32_t scope);

// "X:\" with the letter in upper case when the text starts with a drive letter and a colon, else
// the text itself.
std::wstring DriveRootFromPath(std::wstring_view text);

// One file of a group of equal files.
struct DuplicateFile {
    std::wstring path;
    // A second text of the path that the finder records (its display form); the path itself when
    // there is no other.
    std::wstring display_path;
    uint64_t size = 0;
    FILETIME time{};
};

// Files found equal: their size, the files and which copy is kept.
struct DuplicateGroup {
    uint64_t size = 0;
    std::vector<DuplicateFile> files;
    uint64_t keep = 0;
};

struct DuplicateFinderState {
    int32_t scope = 0;
    std::wstring folder;
    std::wstring drive;
    uint64_t minimumSize = 1024;
    bool running = false;
    bool finished = false;
    // Only some groups are kept.
    bool truncated = false;
    // The Win32 code the last scan ended with; 1223 when it was cancelled.
    uint32_t error = 0;
    // 1 while contents are compared.
    int32_t phase = 0;
    uint64_t filesSeen = 0;
    uint64_t compared = 0;
    uint64_t toCompare = 0;
    // Files per second, and megabytes per second while comparing.
    double fileRate = 0.0;
    double byteRate = 0.0;
    std::wstring currentPath;
    // Changes with every new result, so that caches built from the groups know they are stale.
    uint64_t generation = 0;
    // Files by size, before their contents are compared.
    std::unordered_map<uint64_t, std::vector<std::wstring>> candidates;
    // Groups of files found equal.
    std::vector<DuplicateGroup> groups;
};

// Forgets files that were deleted: each path and everything beneath it (ignoring case) leaves the
// size candidates and the groups; a group with fewer than two files left is no group any more.
// The generation moves when a group changed.
void DropDuplicatePaths(DuplicateFinderState& state, const std::vector<std::wstring>& paths);

// The roots a scan walks: the folder for the folder scope, the drive's root for the drive scope,
// the root of every fixed drive of the list for all disks; none when that is empty.
std::vector<std::wstring> DuplicateScanRoots(int32_t scope, const std::wstring& folder, const std::wstring& drive,
                                             const std::vector<index::VolumeInfo>& drives);

// How many copies "Delete all extras" would remove: every file of a group but the kept one.
uint64_t DuplicateExtrasCount(const DuplicateFinderState& state);

}  // namespace quorl::app

namespace quorl {

// The window's list of local drives for the duplicate finder, as the drive-list worker delivers it
// with AppMessage::DuplicateScanProgress.
struct DuplicateDriveList {
    std::vector<index::VolumeInfo> drives;
};

// Lists the local drives again on a worker thread, unless a listing runs or, without `force`, the
// last one started less than 2000 ms ago; the list comes back to the window as a
// DuplicateDriveList payload. Nothing without a window.
void RefreshDuplicateDrives(AppState& state, bool force);

// Takes a delivered drive list into the window and repaints it.
void ApplyDuplicateDrives(AppState& state, DuplicateDriveList list);

}  // namespace quorl
