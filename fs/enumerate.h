#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::fs {

// Thrown by an enumeration that finds its cancellation token set. Callers catch it by type to tell
// an abandoned listing from a failed one; every other failure is a plain std::runtime_error.
class EnumerationCancelled : public std::runtime_error {
public:
    EnumerationCancelled() : std::runtime_error("Directory enumeration cancelled") {}
};

// The cancellation token of every enumeration below is a pointer to a flag that another thread may
// set; it may be null when the caller never cancels.

// The entry point the listing code calls; it forwards unchanged to ListDirectoryInto.
void ListDirectory(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel);

// Replaces `out` with the rows of one location: the drive list for an empty path, the disk shares
// of a bare server ("\\srv", "\\?\UNC\srv"), otherwise the folder's contents in the order the
// file system returns them. Throws std::runtime_error or EnumerationCancelled; `out` is then
// partly filled and must be discarded.
void ListDirectoryInto(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel);

// Appends the rows of a folder, given in extended-length form, read with ntdll's native directory
// query in 64 KiB batches. A wait on a slow network is cut short when the token is set.
void ListDirectoryNt(const std::wstring& extended_path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel);

// Appends the same rows as ListDirectoryNt through FindFirstFileExW / FindNextFileW.
void ListDirectoryFindFirst(const std::wstring& extended_path, std::vector<DirEntry>& out,
                            const std::atomic<bool>* cancel);

// Appends one row per visible disk share of a server, named without leading backslashes.
void ListShares(const std::wstring& server, std::vector<DirEntry>& out);

// Appends one row per drive letter in use, in letter order. Never fails and never takes much
// longer than two seconds: a drive whose media probe has not answered by then gets no size data.
void ListDrives(std::vector<DirEntry>& out, const std::atomic<bool>* cancel);

// The label shown for a drive: for a mapped network drive the registry label or "share (\\server)",
// otherwise the probed volume label, or `default_text` when that is empty.
std::wstring DriveDisplayLabel(wchar_t letter, const std::wstring& volume_label, const std::wstring& default_text);

// What one probe found out about one drive.
struct DriveMediaSlot {
    std::wstring label;
    uint64_t total_bytes = 0;
    uint64_t free_bytes = 0;  // free to the calling user
    bool bitlocker_locked = false;
    bool valid = false;  // the probe has stored its result
};

// The state of one drive-list build, shared by the building thread and its probe threads. It
// lives as long as its longest holder, so a probe that answers after the list was built still
// writes into valid memory.
struct DriveMediaProbe {
    std::mutex mutex;
    std::condition_variable changed;
    std::array<DriveMediaSlot, 26> slots;
};

// The body of one probe thread for drive index 0..25 (A..Z): volume label, sizes, BitLocker lock.
void ProbeDriveMedia(std::shared_ptr<DriveMediaProbe> state, int drive_index);

}  // namespace quorl::fs
