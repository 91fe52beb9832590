#pragma once

// One watched folder: the folder opened for listing, a manual-reset event, the overlapped read of
// ReadDirectoryChangesW (subtree, names, sizes and write times) and its 64 KiB buffer. The system
// writes into the overlapped and the buffer while a read is pending, so a watch never moves and
// its destructor cancels the read and waits for it before anything is freed.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::index {

inline constexpr DWORD kDirectoryWatchBufferBytes = 0x10000;
inline constexpr DWORD kDirectoryWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

class DirectoryWatch {
public:
    // The result of looking at the read without waiting.
    enum class ReadState : uint8_t { Pending, Completed };

    explicit DirectoryWatch(std::wstring watched_root);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Makes the event and opens the folder; false when either fails, and the watch stays closed.
    bool Open();
    // Issues the next read. Its failure is not reported here: the read then shows up as a failed
    // completion the next time it is looked at.
    void IssueRead();
    // Whether the read has ended, and with how many bytes; a failed read, an overflowed buffer and
    // a read that could not be issued all end with 0.
    ReadState Poll(DWORD& bytes);
    // Resets the event and the overlapped and issues the next read.
    void Rearm();

    bool IsOpen() const noexcept { return directory.IsValid(); }

    std::wstring root;
    common::UniqueFile directory;
    common::UniqueKernelHandle event;
    OVERLAPPED overlapped{};
    std::vector<uint8_t> buffer;

private:
    // The last read was issued and has not been collected since: only then may it be waited for.
    bool read_issued_ = false;
};

}  // namespace quorl::index
