#pragma once

// The two clocks the engine and its change feed read: the tick count behind intervals and the
// wall clock behind the feed's Unix-second times. They sit behind an interface so that tests can
// move time instead of waiting for it.

#include <cstdint>

namespace quorl::index {

// GetSystemTimeAsFileTime in Unix seconds.
uint64_t UnixTimeNow();

// QueryPerformanceCounter in microseconds, for differences only.
uint64_t PerformanceMicroseconds();

// A clock in microseconds from any fixed point, for timing short spans.
using MicrosecondClock = uint64_t (*)();

class Clocks {
public:
    virtual ~Clocks() = default;
    // Milliseconds since the system started, as GetTickCount64 counts them.
    virtual uint64_t GetTickCount64() const = 0;
    // Seconds since 1970-01-01 UTC, as UnixTimeNow counts them.
    virtual uint64_t UnixTimeNow() const = 0;
};

// The system's clocks; one object for the process, safe from every thread.
const Clocks& SystemClocks();

}  // namespace quorl::index
