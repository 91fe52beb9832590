#pragma once

// File-name results as both programs hold them: the index host's engine fills them from its index,
// the program's folder walk from the folders it reads, and the result lists show them.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index {

// One file or folder that matched a query.
struct FileNameHit {
    std::wstring path;  // the folder as searched, a backslash and the name
    std::wstring name;
    bool is_folder = false;
    uint64_t size = 0;      // bytes; 0 for folders
    uint64_t modified = 0;  // last-write time, FILETIME (UTC); 0 when unknown
};

// One page of results.
struct FileNameResults {
    std::vector<FileNameHit> hits;
    uint64_t total = 0;  // every match, which may be more than the hits held
    uint32_t error = 0;  // Windows error code; 0 when none
};

}  // namespace quorl::index
