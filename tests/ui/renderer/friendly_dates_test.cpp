// Friendly dates against a given local time. The test program runs with its time zone pinned to
// UTC+8 without daylight saving (tests/ui/CMakeLists.txt), so that the item times below, written
// in UTC, are the local times in their comments.

#include "ui/renderer/friendly_dates.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/ui_language.h"
#include "tests/support/text.h"

namespace quorl::ui {
namespace {

// The fields carry no time zone: the tests use the result both for the local "now" and, through
// Utc, for moments in UTC. Seconds and milliseconds stay zero.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    // The day of the week as FileTimeToSystemTime would give it.
    FILETIME file{};
    // SystemTimeToFileTime ignores wDayOfWeek, so the zero left there does no harm, and the way
    // back fills in the real day: 1, Monday, for 24 March 2025.
    SystemTimeToFileTime(&time, &file);
    FileTimeToSystemTime(&file, &time);
    return time;
}

// Joins the two 32-bit halves into one count of 100-nanosecond steps since 1601. No zone is
// applied, so a caller passes the local time it expects minus eight hours: 06:05 here is shown as
// 14:05.
uint64_t Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    const SYSTEMTIME time = Time(year, month, day, hour, minute);
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

class FriendlyDateTest : public testing::Test {
protected:
    // Runs before each test, so English is back even after the test that ends in zh-TW. A failed
    // ASSERT here keeps the test body from running, so a wrong zone shows up as one clear message
    // instead of many wrong hours.
    void SetUp() override {
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        TIME_ZONE_INFORMATION zone{};
        const DWORD kind = GetTimeZoneInformation(&zone);
        ASSERT_NE(kind, TIME_ZONE_ID_INVALID);
        // Bias is in minutes and is what must be added to local time to get UTC, hence -480 for
        // eight hours ahead.
        ASSERT_EQ(zone.Bias, -480) << "the test's time zone is UTC+8";
        // DaylightBias counts only while daylight time is in force; otherwise 0 is compared with
        // itself.
        ASSERT_EQ(kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0, 0);
    }
};

TEST_F(FriendlyDateTest, DaysAreLocalCalendarDays) {
    // Monday 24 March 2025, 15:00 local.
    const SYSTEMTIME now = Time(2025, 3, 24, 15, 0);
    struct Case {
        const char* what;
        uint64_t utc;
        const wchar_t* text;
    };
    // Local midnight is 16:00 UTC, so neighbouring rows sit one minute either side of a change of
    // form. 17 March 16:00 UTC is Tuesday the 18th, six days back, and still gets a weekday; a
    // minute earlier is the 17th, seven days back, and gets month and day. The New Year row is
    // still 2024 in UTC but counts as the current year, as the local date decides.
    const Case cases[] = {
        {"today 14:05", Utc(2025, 3, 24, 6, 5), L"Today 14:05"},
        {"today just after midnight", Utc(2025, 3, 23, 16, 0), L"Today 00:00"},
        {"yesterday 23:59", Utc(2025, 3, 23, 15, 59), L"Yesterday 23:59"},
        {"two days ago, a Saturday", Utc(2025, 3, 22, 1, 0), L"Sat 09:00"},
        {"three days ago, a Friday", Utc(2025, 3, 21, 1, 30), L"Fri 09:30"},
        {"six days ago", Utc(2025, 3, 17, 16, 0), L"Tue 00:00"},
        {"seven days ago: month and day", Utc(2025, 3, 17, 15, 59), L"3/17 23:59"},
        {"ten days ago in the same year", Utc(2025, 3, 14, 0, 0), L"3/14 08:00"},
        {"New Year's morning", Utc(2024, 12, 31, 16, 0), L"1/1 00:00"},
        {"an earlier year without the time", Utc(2024, 11, 2, 2, 0), L"2024-11-02"},
        {"tomorrow in full with the time", Utc(2025, 3, 25, 1, 0), L"2025-03-25 09:00"},
        {"next year in full", Utc(2026, 1, 1, 0, 0), L"2026-01-01 08:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FriendlyDateTextAt(c.utc, now), c.text) << c.what;
    // Zero stands for a missing time and must not come out as a date in 1601.
    EXPECT_EQ(FriendlyDateTextAt(0, now), L"") << "no time";
}

// The form depends on the dates, not on the hours passed: two minutes are enough for "Yesterday".
TEST_F(FriendlyDateTest, YesterdayAtAMinuteBeforeMidnightSeenAtAMinuteAfter) {
    const SYSTEMTIME now = Time(2025, 3, 24, 0, 1);
    EXPECT_EQ(FriendlyDateTextAt(Utc(2025, 3, 23, 15, 59), now), L"Yesterday 23:59") << "two minutes ago";
    EXPECT_EQ(FriendlyDateTextAt(Utc(2025, 3, 23, 16, 0), now), L"Today 00:00");
    // Across a year's end the weekday comes before the year.
    EXPECT_EQ(FriendlyDateTextAt(Utc(2024, 12, 31, 2, 0), Time(2025, 1, 2, 12, 0)), L"Tue 10:00");
    // Eight days back is past the weekday range, so the differing year now decides and the time is
    // dropped.
    EXPECT_EQ(FriendlyDateTextAt(Utc(2024, 12, 25, 2, 0), Time(2025, 1, 2, 12, 0)), L"2024-12-25");
}

TEST_F(FriendlyDateTest, ChineseTextsComeFromTheStringTable) {
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    const SYSTEMTIME now = Time(2025, 3, 24, 15, 0);
    EXPECT_EQ(test::EscapedNarrow(FriendlyDateTextAt(Utc(2025, 3, 24, 6, 5), now)),
              test::EscapedNarrow(L"\u4ECA\u5929 14:05"));
    EXPECT_EQ(test::EscapedNarrow(FriendlyDateTextAt(Utc(2025, 3, 21, 1, 30), now)),
              test::EscapedNarrow(L"\u5468\u4E94 09:30"));
    EXPECT_EQ(test::EscapedNarrow(FriendlyDateTextAt(Utc(2025, 3, 14, 0, 0), now)),
              test::EscapedNarrow(L"3\u670814\u65E5 08:00"));
    // A switch within a test works on the next call. The weekday's first character tells the two
    // tables apart: U+9031 here, U+5468 in zh-CN above.
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-TW");
    EXPECT_EQ(test::EscapedNarrow(WeekdayName(0)), test::EscapedNarrow(L"\u9031\u65E5"));
}

TEST_F(FriendlyDateTest, TheCurrentTimeIsToday) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::wstring text =
        FriendlyDateText((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    EXPECT_TRUE(text.starts_with(L"Today ")) << test::Narrow(text);
    // Six characters for "Today " and five for the time, so the hour must keep its leading zero.
    EXPECT_EQ(text.size(), 11u);
    EXPECT_EQ(FriendlyDateText(0), L"");
}

TEST_F(FriendlyDateTest, WeekdayNamesFromSunday) {
    const wchar_t* names[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    for (uint32_t day = 0; day < 7; ++day) EXPECT_EQ(WeekdayName(day), names[day]) << day;
    // An index past Saturday gives an empty text; it does not wrap round to Sunday.
    EXPECT_EQ(WeekdayName(7), L"");
    EXPECT_EQ(WeekdayName(1000), L"");
}

TEST_F(FriendlyDateTest, SamplesCoverEveryFormInTheirOrder) {
    const std::vector<std::wstring> expected = {
        L"Today 23:59", L"Yesterday 23:59", L"2026-12-30", L"Sun 23:59", L"Mon 23:59",  L"Tue 23:59",
        L"Wed 23:59",   L"Thu 23:59",       L"Fri 23:59",  L"Sat 23:59", L"12/30 23:59",
    };
    // Comparing whole vectors fixes the number and order of the samples too, with the seven
    // weekdays running from Sunday.
    EXPECT_EQ(FriendlyDateSamples(), expected);
}

}  // namespace
}  // namespace quorl::ui
