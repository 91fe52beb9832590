#pragma once

// The dates of the details view's date columns when friendly dates are on: "Today" or "Yesterday"
// with the time, a weekday with the time within the last week, the month and day with the time
// earlier in the year, and the full date for earlier years; the weekday names; and the sample
// texts whose widest one sizes a date column for every friendly date.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

// The friendly text of a FILETIME (as a 64-bit value) in local time, against the current local
// time; empty for 0 or a time that cannot be converted.
std::wstring FriendlyDateText(uint64_t fileTime);
// The same against the given local time. Days are local calendar days: 23:59 seen at 00:01 the
// next day is "Yesterday". A date in the future shows in full with its time.
std::wstring FriendlyDateTextAt(uint64_t fileTime, const SYSTEMTIME& nowLocal);

// The short name of a day of the week, 0 for Sunday; empty from 7 on.
std::wstring WeekdayName(uint32_t day);

// The eleven widest texts a friendly date can take, in a fixed order: today, yesterday, a full
// date, the seven weekdays, each but the full date with the time 23:59, and the month and day
// 12/30 with that time.
std::vector<std::wstring> FriendlyDateSamples();

}  // namespace quorl::ui
