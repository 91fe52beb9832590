#include "index/query/local_clock.h"

#include <windows.h>

#include <atomic>

namespace quorl::index {

namespace {

LocalDate SystemToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

// LocalFileTimeToFileTime would apply the bias in force now, so a summer date converted in winter
// would come out an hour off; the time-zone rules of the date itself give its true midnight.
bool SystemMidnightToUtc(const LocalDate& date, uint64_t& fileTime) {
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(date.year);
    local.wMonth = static_cast<WORD>(date.month);
    local.wDay = static_cast<WORD>(date.day);
    SYSTEMTIME utc{};
    FILETIME converted{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &converted)) {
        return false;
    }
    fileTime = (static_cast<uint64_t>(converted.dwHighDateTime) << 32) | converted.dwLowDateTime;
    return true;
}

// Null while the system's clock is in effect. Parsers on any thread read it; only tests write it.
std::atomic<const LocalClock*> g_replacedClock{nullptr};

}  // namespace

const LocalClock& SystemLocalClock() {
    static const LocalClock clock{&SystemToday, &SystemMidnightToUtc};
    return clock;
}

const LocalClock& CurrentLocalClock() {
    const LocalClock* replaced = g_replacedClock.load(std::memory_order_acquire);
    return replaced ? *replaced : SystemLocalClock();
}

ScopedLocalClock::ScopedLocalClock(const LocalClock& clock)
    : previous_(g_replacedClock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedLocalClock::~ScopedLocalClock() { g_replacedClock.store(previous_, std::memory_order_release); }

}  // namespace quorl::index
