// Folder listing through the documented FindFirstFileExW enumeration: the fallback for file systems
// and redirectors on which the native query fails.

#include <windows.h>

#include <stdexcept>
#include <string>

#include "common/unique_handle.h"
#include "fs/enumerate.h"
#include "fs/enumerate_internal.h"
#include "fs/listing_error.h"

namespace quorl::fs {

namespace {

bool IsDotName(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

DirEntry RowFromFindData(const WIN32_FIND_DATAW& data) {
    DirEntry row;
    row.name = data.cFileName;
    row.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    row.modified = data.ftLastWriteTime;
    row.created = data.ftCreationTime;
    row.accessed = data.ftLastAccessTime;
    // The first reserved field carries the reparse tag of a reparse point.
    internal::ApplyAttributes(row, data.dwFileAttributes, data.dwReserved0);
    return row;
}

}  // namespace

void ListDirectoryFindFirst(const std::wstring& extended_path, std::vector<DirEntry>& out,
                            const std::atomic<bool>* cancel) {
    std::wstring pattern = extended_path;
    if (pattern.empty() || pattern.back() != L'\\') pattern.push_back(L'\\');
    pattern.push_back(L'*');

    WIN32_FIND_DATAW data{};
    common::UniqueFind search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                               FIND_FIRST_EX_LARGE_FETCH));
    if (!search) {
        const DWORD error = GetLastError();
        // A folder without even "." and ".." (a drive root) has nothing to list.
        if (error == ERROR_FILE_NOT_FOUND) return;
        throw ListingError(error, "FindFirstFileExW failed, error=" + std::to_string(error));
    }

    for (;;) {
        if (cancel && cancel->load()) throw EnumerationCancelled();
        if (!IsDotName(data.cFileName)) out.push_back(RowFromFindData(data));
        if (!FindNextFileW(search.Get(), &data)) {
            const DWORD error = GetLastError();
            search.Reset();
            if (error == ERROR_NO_MORE_FILES) return;
            out.clear();
            throw std::runtime_error("FindNextFileW failed, error=" + std::to_string(error));
        }
    }
}

}  // namespace quorl::fs
