#pragma once

// A FILETIME as the one 64-bit count of 100 ns intervals it holds, the form in which times are
// compared, stored and formatted.

#include <windows.h>

#include <cstdint>

namespace quorl {

inline uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace quorl
