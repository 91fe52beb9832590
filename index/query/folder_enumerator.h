#pragma once

// What the folder search reads of the system: listings of folders and the tick count. The walk
// goes through this seam so that what a test machine cannot make (a folder without access, a
// junction, a listing that fails half-way) and the 250 ms between progress reports are tested with
// listings and a clock of the test's own.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quorl {

// One open listing of a folder; closed when destroyed.
class FolderListing {
public:
    virtual ~FolderListing() = default;
    // FindNextFileW: the next entry into `data`. False at the end or on failure, with the error
    // code in `error` (ERROR_NO_MORE_FILES at the end).
    virtual bool Next(WIN32_FIND_DATAW& data, uint32_t& error) = 0;
};

class FolderEnumerator {
public:
    virtual ~FolderEnumerator() = default;
    // FindFirstFileExW of `pattern` with FindExInfoBasic, FindExSearchNameMatch, no filter and
    // `flags`: the listing, its first entry in `first`. Null on failure, with the error in `error`.
    virtual std::unique_ptr<FolderListing> Open(const std::wstring& pattern, DWORD flags, WIN32_FIND_DATAW& first,
                                                uint32_t& error) = 0;
    // GetTickCount64.
    virtual uint64_t TickCount() = 0;
};

// The system's listings and clock; one object for the process, used from any thread.
FolderEnumerator& SystemFolderEnumerator();

}  // namespace quorl
