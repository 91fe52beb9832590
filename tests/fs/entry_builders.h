#pragma once

// Listing entries for the tests of the listing code: files with a size, folders, and the names of a
// listing in its order.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::test {

inline fs::DirEntry File(const std::wstring& name, uint64_t size = 0) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = size;
    return entry;
}

inline fs::DirEntry Folder(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = true;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entry;
}

inline std::vector<std::wstring> Names(const std::vector<fs::DirEntry>& entries) {
    std::vector<std::wstring> names;
    for (const fs::DirEntry& entry : entries) names.push_back(entry.name);
    return names;
}

}  // namespace quorl::test
