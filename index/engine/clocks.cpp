#include "index/engine/clocks.h"

#include <windows.h>

#include "common/file_time.h"

namespace quorl::index {

namespace {

// FILETIME counts 100 ns intervals from 1601; Unix time starts 11644473600 seconds later.
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000;
constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;

class SystemClockSource final : public Clocks {
public:
    uint64_t GetTickCount64() const override { return ::GetTickCount64(); }
    uint64_t UnixTimeNow() const override { return quorl::index::UnixTimeNow(); }
};

}  // namespace

uint64_t UnixTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return FileTimeValue(now) / kFileTimeUnitsPerSecond - kSecondsFrom1601To1970;
}

uint64_t PerformanceMicroseconds() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? static_cast<uint64_t>(f.QuadPart) : uint64_t{1};
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const auto counts = static_cast<uint64_t>(now.QuadPart);
    // In two parts, so that a counter that has run for long does not overflow the product.
    return counts / frequency * 1000000 + counts % frequency * 1000000 / frequency;
}

const Clocks& SystemClocks() {
    static const SystemClockSource clocks;
    return clocks;
}

}  // namespace quorl::index
