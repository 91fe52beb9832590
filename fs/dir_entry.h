#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorl::fs {

// One row of any listing: a folder, the drive list, a server's shares, an explicit path list, the
// Recycle Bin, recent changes or search results. A plain value; listings move vectors of it.
struct DirEntry {
    std::wstring name;
    uint64_t size = 0;
    FILETIME modified{};
    FILETIME created{};
    FILETIME accessed{};
    uint32_t attributes = 0;
    bool is_directory = false;
    // The row's data has not been loaded yet (a content result whose page is still on its way);
    // such rows are left out of the selection totals.
    bool placeholder = false;
    bool is_reparse_point = false;
    uint32_t reparse_tag = 0;
    // The data lives in the cloud; reading it would download it.
    bool recall_on_access = false;
    // Drive rows: GetDriveTypeW of the root; 0 on every other row.
    uint8_t drive_type = 0;
    // Full path of rows that do not lie directly in the listed folder; empty otherwise.
    std::wstring path;
    // Recycle Bin rows: where the deleted item lies inside the recycle folder.
    std::wstring stored_path;
    bool missing = false;
    std::wstring note;
    std::wstring related_path;
    std::wstring link_target_path;
    std::wstring link_target;
    uint64_t link_target_size = 0;
    FILETIME link_target_modified{};
    bool link_target_is_directory = false;
    uint64_t drive_total_bytes = 0;
    uint64_t drive_free_bytes = 0;
    bool drive_locked = false;
};

}  // namespace quorl::fs

namespace quorl::app {

// A finished listing: immutable once published, shared by panes and caches across threads.
using ListingSnapshot = std::shared_ptr<const std::vector<fs::DirEntry>>;

}  // namespace quorl::app
