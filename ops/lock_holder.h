#pragma once

// A process that holds a file open, as the Restart Manager names it; what an operation stopped by
// files in use shows the user and may offer to end.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl::ops {

struct LockHolder {
    uint32_t processId = 0;
    // The process's creation time as the Restart Manager reports it: it tells a reused process id
    // from the same process.
    FILETIME startTime{};
    // The Restart Manager's application name; may be empty.
    std::wstring applicationName;
    // The last component of the process's image path; empty when the image path cannot be read.
    std::wstring programName;
    // The process may be offered for ending.
    bool canEnd = false;

    // Ends the process, waiting up to the time-out for it to exit: 0 ended, 1 already gone (or its id
    // now belongs to another process), 2 nothing to end, 3 could not open or end it (`error` set when
    // the system gave a code), 4 did not exit in time. Defined in ops/lock_holders.cpp.
    uint32_t EndProcess(uint32_t timeoutMs, uint32_t* error = nullptr) const;
};

}  // namespace quorl::ops
