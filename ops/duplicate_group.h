#pragma once

// The state of a group of duplicate files as the duplicate finder saw it, which a cleanup request
// carries so that nothing is deleted when the files changed since the scan.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ops {

// A file as seen when a duplicate scan ran.
struct FileStamp {
    std::wstring path;
    uint64_t size = 0;
    // Last-write time as a FILETIME value.
    uint64_t writeTime = 0;
};

struct DuplicateGroup {
    // The file that stays.
    FileStamp kept;
    // The copies to delete; their paths appear, in this order and group after group, as the
    // request's sources.
    std::vector<FileStamp> copies;
};

}  // namespace quorl::ops
