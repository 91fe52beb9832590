#pragma once

// One listing request of the worker pool and its outcome. The request says what to list and how to
// order it; the result carries the sorted rows and flags only, never an error text, because the
// window words its own message from the flags in the user's language.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/folder_identity.h"
#include "fs/net_snapshot_cache.h"
#include "fs/recycle_bin.h"
#include "fs/sort_listing.h"

namespace quorl::app {

struct WorkItem {
    // A folder in any form that ToExtendedPath accepts, the empty path (the drive list), a server
    // (its shares) or "quorl:recycle"; for an explicit path list, the location the list belongs to.
    std::wstring path;
    // Requests with the same key answer the same question; only the newest of them is wanted.
    std::wstring key;
    uint64_t generation = 0;
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
    // The rows are the explicit `paths` instead of the contents of `path`.
    bool load_paths = false;
    // The rows keep the order of `paths`: no grouping and no sorting.
    bool skip_sort = false;
    std::vector<std::wstring> paths;
    int32_t group_mode = 0;
    // One FILETIME per explicit path, by index; 0 keeps the file's own last write time.
    std::vector<uint64_t> path_times;
    // Sizes of the child folders, for sorting by size; may be null.
    std::shared_ptr<const FolderSizeMap> folder_sizes;
    // The right to store this listing as the folder's network snapshot; empty for local paths.
    fs::NetSnapshotTicket snapshot_ticket;
    // The request may wait on a server: a folder on a share, or a path list of which some path lies
    // on the network. Such work never takes the last worker that local work can have.
    bool network = false;
};

struct WorkResult {
    WorkResult() = default;
    // A result travels to the UI thread by moves only; only its snapshot is ever shared.
    WorkResult(const WorkResult&) = delete;
    WorkResult& operator=(const WorkResult&) = delete;
    WorkResult(WorkResult&&) = default;
    WorkResult& operator=(WorkResult&&) = default;

    std::wstring path;
    uint64_t generation = 0;
    // The sorted rows; null when the request failed or was cancelled.
    ListingSnapshot entries;
    // All zero when the folder's identity could not be read.
    fs::FolderIdentity identity;
    // The working copy that holds the listed local folder; empty otherwise.
    std::wstring git_root;
    // Superseded, cancelled, or the pool stopped. Never set together with `failed`.
    bool cancelled = false;
    bool failed = false;
    // With `failed`: the path lies on a BitLocker-locked drive the user could unlock.
    bool volume_locked = false;
    // With `failed`: the Win32 code the system refused the listing with; 0 when none is known.
    uint32_t error = 0;
    double enum_ms = 0.0;
    double sort_ms = 0.0;
    // Filled for "quorl:recycle" only.
    fs::RecycleBinTotals recycle_totals;
};

}  // namespace quorl::app
