#pragma once

// Removing a folder a benchmark program made, with everything in it.

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace quorl::bench {

// Deletes what a folder holds, its folders with everything in them, then the folder.
inline void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    // The search is closed before the folder goes: an open one would hold the folder.
    if (const common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data)); find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveFolder(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace quorl::bench
