#pragma once

// The work of one listing request on a worker of the pool: load the rows (a folder, the drive
// list, a server's shares, the Recycle Bin or an explicit list of paths), resolve link targets,
// group and sort, and look between the phases whether a newer request made this one obsolete.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/folder_identity.h"
#include "fs/recycle_bin.h"
#include "fs/work_item.h"

namespace quorl::app {

// The one spelling of the Recycle Bin location; "quorl:recycle\" is an ordinary (failing) path.
inline constexpr std::wstring_view kRecycleBinLocation = L"quorl:recycle";

// The sort's progress callable asks whether the request is superseded on every this many calls.
inline constexpr uint64_t kSortCheckInterval = 8192;
// Listings at least this long report their phase times on the debugger output.
inline constexpr size_t kLargeListingRows = 10000;

// The outcome of one folder enumeration on its enumeration thread.
struct Listing {
    std::vector<fs::DirEntry> rows;
    fs::FolderIdentity identity;
    // The working copy that holds the folder, for local folders; empty otherwise.
    std::wstring git_root;
};

// Thrown by the sort's progress callable to abandon the sort of a superseded request.
struct SortCancelled {};

// The system calls that request processing makes, replaceable so that folders which hang, fail
// or lie on locked drives can be produced on demand.
struct ListingSource {
    // Fills the rows of a folder, the drive list (empty path) or a server's shares; throws
    // std::runtime_error or fs::EnumerationCancelled. fs::ListDirectory.
    std::function<void(const std::wstring& path, std::vector<fs::DirEntry>& rows, const std::atomic<bool>* cancel)>
        list_directory;
    // fs::ListRecycleBin.
    std::function<void(std::vector<fs::DirEntry>& rows, fs::RecycleBinTotals* totals)> list_recycle_bin;
    // GetFileAttributesExW with GetFileExInfoStandard: true when `data` was filled.
    std::function<bool(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data)> query_attributes;
    // IsLockedVolumePath.
    std::function<bool(const std::wstring& path)> is_locked_volume;
};
ListingSource SystemListingSource();

// Turns one request into its result. `superseded` answers whether the request is still wanted;
// it is asked between the phases and from inside the long ones. Throws nothing of its own:
// cancellation and failures become flags of the result.
WorkResult ProcessListingRequest(const WorkItem& item, const std::function<bool()>& superseded,
                                 const ListingSource& source);

// True when the path lies on a drive that BitLocker keeps locked. Network paths, mapped network
// drives and paths without a drive letter never do; their roots are not asked.
bool IsLockedVolumePath(const std::wstring& path);

// The same with the attribute query of the drive root replaced; `attributes` is called like
// GetFileAttributesW and reports its failure through the thread's last error.
bool IsLockedVolumePathWith(const std::wstring& path, const std::function<DWORD(const std::wstring& root)>& attributes);

}  // namespace quorl::app
