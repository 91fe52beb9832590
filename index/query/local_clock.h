#pragma once

// The local calendar that date words and dates of a query are resolved against: today's local date
// and the conversion of a local midnight to UTC. The parser reads both through one replaceable
// pair so that tests can fix the day and the time zone; the program always uses the system's.

#include <cstdint>

namespace quorl::index {

// A date of the proleptic Gregorian calendar as the local clock shows it.
struct LocalDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the month's last day
};

struct LocalClock {
    // Today's date on the local calendar.
    LocalDate (*today)() = nullptr;
    // The UTC FILETIME of 00:00 local time on a valid date, by the time-zone rules in force on that
    // date; false when the zone cannot convert it.
    bool (*midnight_to_utc)(const LocalDate& date, uint64_t& fileTime) = nullptr;
};

// The system's clock: GetLocalTime, and TzSpecificLocalTimeToSystemTime, which applies the
// daylight-saving bias of the converted date rather than the one in force now.
const LocalClock& SystemLocalClock();

// The clock the parser reads: the system's unless a ScopedLocalClock replaced it.
const LocalClock& CurrentLocalClock();

// Replaces the clock of the whole process while it lives, for tests; the clock must outlive it.
// Scopes nest and end in the reverse order of their start.
class ScopedLocalClock {
public:
    explicit ScopedLocalClock(const LocalClock& clock);
    ~ScopedLocalClock();
    ScopedLocalClock(const ScopedLocalClock&) = delete;
    ScopedLocalClock& operator=(const ScopedLocalClock&) = delete;

private:
    const LocalClock* previous_;
};

}  // namespace quorl::index
