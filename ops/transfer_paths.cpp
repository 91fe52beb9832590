/*
 * Compares and cuts paths as text, without touching the disk, so two spellings of one place, such
 * as a relative and a full path, count as different.
 */
#include "ops/transfer_paths.h"

#include <windows.h>

namespace quorl::ops {

bool SameTransferPath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool LiesInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size()) return false;
    if (CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                             static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    if (path.size() == folder.size()) return true;
    // The index is in range, since the path is longer here. "C:\ab" does not lie inside "C:\a"
    // because the next character is "b"; the folder "C:\" brings its own separator as its last
    // character.
    const wchar_t next = path[folder.size()];
    const wchar_t last = folder.back();
    return next == L'\\' || next == L'/' || last == L'\\' || last == L'/';
}

std::wstring TargetParentFolder(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace quorl::ops
