#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::fs {

// Size and number of the items in the Recycle Bin; the numbers mean something only when valid.
struct RecycleBinTotals {
    int64_t bytes = 0;
    int64_t items = 0;
    bool valid = false;
};

// One deleted item: the pair of its $I record and its $R file or folder.
struct RecycleItem {
    std::wstring display_name;  // last component of the former path
    std::wstring former_path;   // as recorded
    std::wstring stored_path;   // the $R file or folder
    std::wstring info_path;     // the $I file
    uint64_t size = 0;
    uint64_t deletion_time = 0;  // FILETIME as one number
    bool is_directory = false;
};

// The content of one $I record.
struct RecycleInfo {
    std::wstring former_path;
    uint64_t size = 0;
    uint64_t deletion_time = 0;
};

// Lists the current user's Recycle Bin on every removable and fixed drive as rows: the former name,
// the deletion time as `modified`, the former location in extended form as `path` and the $R item
// as `stored_path`. Missing or unreadable recycle folders are skipped. `totals`, when given, gets
// the rows' own sum and count when every drive could be read, else the system's figures.
void ListRecycleBin(std::vector<DirEntry>& rows, RecycleBinTotals* totals);

// The system's totals over all drives. False, with a zero record, when the query fails.
bool QueryRecycleBinTotals(RecycleBinTotals& totals);

// The $I file that belongs to a $R path ("...\$RABC.txt" -> "...\$IABC.txt"); empty for any path
// whose last component is not a $R name.
std::wstring RecycleInfoPathFor(const std::wstring& stored_path);

// The drives and system figures that ListRecycleBin works from. The system's own source reads the
// machine's drives; a fixture hands in drives whose recycle folders lie in temporary folders.
struct RecycleVolumeSource {
    std::function<DWORD()> logical_drives;
    std::function<UINT(const std::wstring& root)> drive_type;
    // The drive's "$Recycle.Bin" folder in extended form, for a drive letter 'A' to 'Z'.
    std::function<std::wstring(wchar_t letter)> bin_folder;
    std::function<bool(RecycleBinTotals&)> system_totals;
};
RecycleVolumeSource SystemRecycleVolumes();
void ListRecycleBinFrom(const RecycleVolumeSource& source, std::vector<DirEntry>& rows, RecycleBinTotals* totals);

// The steps of the listing, each usable on its own.

// Appends the rows of the current user's folder inside one "$Recycle.Bin". True when the folder
// was read to its end or does not exist; false when it could not be read.
bool ListUserRecycleFolder(const std::wstring& bin_folder, std::vector<DirEntry>& rows);

// Reads one $I file and checks that its $R partner exists.
std::optional<RecycleItem> ReadRecycleItem(const std::wstring& info_path);

// Reads and parses a $I file of 24 to 65,564 bytes.
std::optional<RecycleInfo> ReadRecycleInfoFile(const std::wstring& path);

// Parses the bytes of a $I record of version 1 or 2.
std::optional<RecycleInfo> ParseRecycleInfo(const uint8_t* data, size_t size);

// True for an absolute drive path ("C:\...") or a path inside a share ("\\server\share\..."), in
// plain or extended form.
bool IsAbsoluteRecyclePath(std::wstring_view text);

// An unsigned little-endian integer of 1 to 8 bytes.
uint64_t ReadLittleEndian(const uint8_t* data, size_t count);

}  // namespace quorl::fs
