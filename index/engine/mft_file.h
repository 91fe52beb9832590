#pragma once

// What the master file table reader hands out: one description per file in use.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index {

enum class MftReadResult : uint32_t {
    Complete = 0,  // the table was read to its end and at least one file was delivered
    Stopped = 1,   // the keep-running flag went false, or the record callback asked to stop
    Failed = 2,    // geometry, a read or an overflow check failed, or no file was delivered
};

struct MftFile {
    struct Link {
        uint64_t parent = 0;
        std::wstring name;
    };

    // The record's sequence number in the top 16 bits, the record number in the low 48.
    uint64_t reference = 0;
    // The chosen name's directory, sequence number included.
    uint64_t parent = 0;
    uint64_t size = 0;
    // FILETIME of the last modification; 0 when the record has no standard information.
    uint64_t lastWriteTime = 0;
    std::wstring name;
    bool directory = false;
    // 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS.
    uint8_t nameSpace = 0;
    // Further hard links in the order found; always empty for a directory.
    std::vector<Link> links;
};

}  // namespace quorl::index
