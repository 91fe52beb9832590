// Friendly dates of the details columns.

#include "ui/renderer/friendly_dates.h"

#include <cwchar>

#include "common/fill_text.h"
#include "core/ui_language.h"

namespace quorl::ui {

namespace {

// Turns a FILETIME into a short local date by counting the calendar days between it and now, then
// choosing the wording by that distance. FriendlyDateText reads the clock once and leaves the work
// to FriendlyDateTextAt, which converts the time, compares day numbers and tests the cases in a
// fixed order. WeekdayName and MonthDay supply localized parts both there and in
// FriendlyDateSamples, so the samples are built from the same language texts.
constexpr int32_t kFriendlyDatesTextToday = 1394;
constexpr int32_t kTextYesterday = 1395;
constexpr int32_t kTextWeekdays = 1998;
constexpr int32_t kTextMonthDay = 1999;
constexpr uint64_t kFileTimeDay = 864000000000ull;
constexpr size_t kDateCapacity = 64;

// The local calendar day of a local time, counted in whole days of the FILETIME epoch.
bool DayNumber(SYSTEMTIME time, int64_t* day) {
    // With the time of day cleared, the count changes only at midnight: 1 March 2024 minus 29
    // February 2024 is 1 whatever the hours. SystemTimeToFileTime reads the fields as UTC, so no
    // daylight-saving shift enters the count.
    time.wHour = time.wMinute = time.wSecond = time.wMilliseconds = 0;
    FILETIME midnight{};
    if (!SystemTimeToFileTime(&time, &midnight)) return false;
    const uint64_t value = (static_cast<uint64_t>(midnight.dwHighDateTime) << 32) | midnight.dwLowDateTime;
    *day = static_cast<int64_t>(value / kFileTimeDay);
    return true;
}

std::wstring MonthDay(unsigned month, unsigned day) {
    return FillText(LocalizedString(kTextMonthDay), {std::to_wstring(month), std::to_wstring(day)}, kDateCapacity);
}

}  // namespace

std::wstring FriendlyDateText(uint64_t fileTime) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FriendlyDateTextAt(fileTime, now);
}

std::wstring FriendlyDateTextAt(uint64_t fileTime, const SYSTEMTIME& nowLocal) {
    if (fileTime == 0) return {};
    const FILETIME utc{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local{};
    SYSTEMTIME item{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &item)) return {};
    int64_t itemDay = 0;
    int64_t today = 0;
    if (!DayNumber(item, &itemDay) || !DayNumber(nowLocal, &today)) return {};
    const int64_t daysAgo = today - itemDay;

    wchar_t clock[16];
    std::swprintf(clock, std::size(clock), L"%02u:%02u", unsigned{item.wHour}, unsigned{item.wMinute});
    wchar_t date[kDateCapacity];
    if (daysAgo == 0) return LocalizedString(kFriendlyDatesTextToday) + L" " + clock;
    if (daysAgo == 1) return LocalizedString(kTextYesterday) + L" " + clock;
    // Future dates must leave before the weekday test, since a negative count would also pass
    // daysAgo <= 6.
    if (daysAgo < 0) {
        std::swprintf(date, std::size(date), L"%04u-%02u-%02u %ls", unsigned{item.wYear}, unsigned{item.wMonth},
                      unsigned{item.wDay}, clock);
        return date;
    }
    // Seven days ago would have the same weekday as today. This precedes the year test, so on 2
    // January the 30th of December, 3 days ago, shows as a weekday and not as a full date.
    if (daysAgo <= 6) return WeekdayName(item.wDayOfWeek) + L" " + clock;
    if (item.wYear != nowLocal.wYear) {
        std::swprintf(date, std::size(date), L"%04u-%02u-%02u", unsigned{item.wYear}, unsigned{item.wMonth},
                      unsigned{item.wDay});
        return date;
    }
    return MonthDay(item.wMonth, item.wDay) + L" " + clock;
}

std::wstring WeekdayName(uint32_t day) {
    const std::wstring& names = LocalizedString(kTextWeekdays);
    size_t start = 0;
    // Each step passes one comma, so day 2 starts after the second. A list with too few names
    // gives an empty text.
    for (uint32_t n = 0; n < day; ++n) {
        const size_t comma = names.find(L',', start);
        if (comma == std::wstring::npos) return {};
        start = comma + 1;
    }
    const size_t end = names.find(L',', start);
    return names.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

std::vector<std::wstring> FriendlyDateSamples() {
    constexpr wchar_t kLatest[] = L" 23:59";
    std::vector<std::wstring> samples;
    samples.reserve(11);
    samples.push_back(LocalizedString(kFriendlyDatesTextToday) + kLatest);
    samples.push_back(LocalizedString(kTextYesterday) + kLatest);
    samples.push_back(L"2026-12-30");
    for (uint32_t day = 0; day < 7; ++day) samples.push_back(WeekdayName(day) + kLatest);
    samples.push_back(MonthDay(12, 30) + kLatest);
    return samples;
}

}  // namespace quorl::ui
