// Date conditions against a made-up local clock and zone, and against the system's conversion in
// the pinned zone of this program (see CMakeLists.txt).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/query/local_clock.h"
#include "index/query/query.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

constexpr uint64_t kHour = 36'000'000'000;

uint64_t UtcFileTime(int year, int month, int day, int hour = 0) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    FILETIME file{};
    if (!SystemTimeToFileTime(&time, &file)) {
        ADD_FAILURE() << "no such UTC time " << year << "-" << month << "-" << day;
        return 0;
    }
    return (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

int DateKey(const LocalDate& date) { return date.year * 10000 + date.month * 100 + date.day; }

// The made-up zone: an hour east of UTC, and two hours east in summer time, which begins on
// 31 March 2024 at 02:00 and ends on 27 October 2024 at 03:00, so the midnights from 1 April to
// 27 October are summer ones. It cannot convert the midnight of 8 September 2024, as a zone whose
// clocks skip their midnight may not.
constexpr LocalDate kUnconvertible{2024, 9, 8};

LocalDate g_today{2024, 3, 15};

LocalDate FakeToday() { return g_today; }

bool FakeMidnightToUtc(const LocalDate& date, uint64_t& fileTime) {
    if (DateKey(date) == DateKey(kUnconvertible)) return false;
    const int key = DateKey(date);
    const int east = key >= 20240401 && key <= 20241027 ? 2 : 1;
    fileTime = UtcFileTime(date.year, date.month, date.day) - east * kHour;
    return true;
}

const LocalClock kFakeClock{&FakeToday, &FakeMidnightToUtc};

uint64_t ZoneMidnight(const LocalDate& date) {
    uint64_t fileTime = 0;
    EXPECT_TRUE(FakeMidnightToUtc(date, fileTime));
    return fileTime;
}

class QueryDatesTest : public testing::Test {
protected:
    QueryDatesTest() : clock_(kFakeClock) {}
    ScopedLocalClock clock_;
};

// The one term of "dm:" and the value.
QueryTerm DateTerm(std::wstring_view value) {
    const Query query = ParseQuery(std::wstring(L"dm:") + std::wstring(value));
    if (query.groups.size() != 1 || query.groups[0].size() != 1) {
        ADD_FAILURE() << "not one term";
        return {};
    }
    return query.groups[0][0];
}

struct DateCase {
    const char* name;
    LocalDate today;
    std::wstring_view value;
    bool hasDate;
    LocalDate from;  // local midnights
    LocalDate to;
};

TEST_F(QueryDatesTest, WordsDatesAndRanges) {
    constexpr LocalDate kFriday{2024, 3, 15};
    const std::vector<DateCase> cases = {
        {"today", kFriday, L"today", true, {2024, 3, 15}, {2024, 3, 16}},
        {"today, folded", kFriday, L"TODAY", true, {2024, 3, 15}, {2024, 3, 16}},
        {"today on new year's eve", {2024, 12, 31}, L"today", true, {2024, 12, 31}, {2025, 1, 1}},
        {"yesterday", kFriday, L"yesterday", true, {2024, 3, 14}, {2024, 3, 15}},
        {"yesterday over a leap day", {2024, 3, 1}, L"yesterday", true, {2024, 2, 29}, {2024, 3, 1}},
        {"yesterday over the year", {2025, 1, 1}, L"yesterday", true, {2024, 12, 31}, {2025, 1, 1}},
        {"this week on a friday", kFriday, L"thisweek", true, {2024, 3, 11}, {2024, 3, 16}},
        {"this week on a monday", {2024, 3, 11}, L"thisweek", true, {2024, 3, 11}, {2024, 3, 12}},
        {"this week on a sunday", {2024, 3, 17}, L"thisweek", true, {2024, 3, 11}, {2024, 3, 18}},
        {"this week across months", {2024, 10, 1}, L"thisweek", true, {2024, 9, 30}, {2024, 10, 2}},
        {"this month", kFriday, L"thismonth", true, {2024, 3, 1}, {2024, 4, 1}},
        {"this month in december", {2024, 12, 10}, L"ThisMonth", true, {2024, 12, 1}, {2025, 1, 1}},
        {"this year", kFriday, L"thisyear", true, {2024, 1, 1}, {2025, 1, 1}},
        {"a year", kFriday, L"2024", true, {2024, 1, 1}, {2025, 1, 1}},
        {"a month", kFriday, L"2024-02", true, {2024, 2, 1}, {2024, 3, 1}},
        {"december", kFriday, L"2023-12", true, {2023, 12, 1}, {2024, 1, 1}},
        {"a day", kFriday, L"2024-03-05", true, {2024, 3, 5}, {2024, 3, 6}},
        {"the last day of a year", kFriday, L"2023-12-31", true, {2023, 12, 31}, {2024, 1, 1}},
        {"a leap day", kFriday, L"2024-02-29", true, {2024, 2, 29}, {2024, 3, 1}},
        {"a range of months", kFriday, L"2024-03..2024-05", true, {2024, 3, 1}, {2024, 6, 1}},
        {"a range of mixed parts", kFriday, L"2023..2024-02-10", true, {2023, 1, 1}, {2024, 2, 11}},
        {"a range of one year", kFriday, L"2024..2024", true, {2024, 1, 1}, {2025, 1, 1}},
        {"a month of one digit", kFriday, L"2024-3", false, {}, {}},
        {"an open range", kFriday, L"2024..", false, {}, {}},
        {"a range open at the start", kFriday, L"..2024", false, {}, {}},
        {"a third dot", kFriday, L"2023...2024", false, {}, {}},
        {"a short year", kFriday, L"24", false, {}, {}},
        {"slashes", kFriday, L"2024/03", false, {}, {}},
        {"full-width digits", kFriday, L"\xFF12\xFF10\xFF12\xFF14", false, {}, {}},
        {"a word that is none", kFriday, L"tomorrow", false, {}, {}},
        {"empty", kFriday, L"", false, {}, {}},
        // Dates the calendar lacks give no condition, never a bound of 0 or a neighbouring day.
        {"month 00", kFriday, L"2024-00", false, {}, {}},
        {"month 13", kFriday, L"2024-13", false, {}, {}},
        {"day 00", kFriday, L"2024-01-00", false, {}, {}},
        {"29 february of a common year", kFriday, L"2023-02-29", false, {}, {}},
        {"30 february", kFriday, L"2024-02-30", false, {}, {}},
        {"31 april", kFriday, L"2024-04-31", false, {}, {}},
        {"day 32", kFriday, L"2024-01-32", false, {}, {}},
        {"a range ending in month 13", kFriday, L"2024-01..2024-13", false, {}, {}},
        {"a range starting on 30 february", kFriday, L"2024-02-30..2024-03", false, {}, {}},
        // A midnight the zone cannot convert, as a start and as an end.
        {"an unconvertible start", kFriday, L"2024-09-08", false, {}, {}},
        {"an unconvertible end", kFriday, L"2024-09-07", false, {}, {}},
        {"today with an unconvertible start", kUnconvertible, L"today", false, {}, {}},
        {"a month around it", kFriday, L"2024-09", true, {2024, 9, 1}, {2024, 10, 1}},
        {"a clock off the calendar", {2024, 2, 30}, L"thismonth", false, {}, {}},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": dm:" + quorl::test::Narrow(c.value));
        g_today = c.today;
        const QueryTerm term = DateTerm(c.value);
        EXPECT_EQ(term.has_date, c.hasDate);
        EXPECT_EQ(term.date_from, c.hasDate ? ZoneMidnight(c.from) : 0);
        EXPECT_EQ(term.date_to, c.hasDate ? ZoneMidnight(c.to) : 0);
        EXPECT_FALSE(term.exclude_date);
    }
}

// Each bound is the local midnight of its own date, so days on which the clocks change are an hour
// shorter or longer, and a span across a change is not a multiple of a day.
TEST_F(QueryDatesTest, DaylightSavingChangesTheLengthOfADay) {
    struct Case {
        std::wstring_view value;
        uint64_t from;
        uint64_t to;
    };
    const Case cases[] = {
        {L"2024-03-31", UtcFileTime(2024, 3, 30, 23), UtcFileTime(2024, 3, 31, 22)},
        {L"2024-10-27", UtcFileTime(2024, 10, 26, 22), UtcFileTime(2024, 10, 27, 23)},
        {L"2024-07-01", UtcFileTime(2024, 6, 30, 22), UtcFileTime(2024, 7, 1, 22)},
        {L"2024-03..2024-05", UtcFileTime(2024, 2, 29, 23), UtcFileTime(2024, 5, 31, 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quorl::test::Narrow(c.value));
        const QueryTerm term = DateTerm(c.value);
        EXPECT_TRUE(term.has_date);
        EXPECT_EQ(term.date_from, c.from);
        EXPECT_EQ(term.date_to, c.to);
    }
    g_today = {2024, 3, 31};
    const QueryTerm today = DateTerm(L"today");
    EXPECT_EQ(today.date_to - today.date_from, 23 * kHour);
}

TEST_F(QueryDatesTest, NegationAndTheBuildingBlocks) {
    g_today = {2024, 3, 15};
    const Query negated = ParseQuery(L"!\x4FEE\x6539:2024 report");
    ASSERT_EQ(negated.groups.size(), 1u);
    ASSERT_EQ(negated.groups[0].size(), 2u);
    EXPECT_TRUE(negated.groups[0][0].has_date);
    EXPECT_TRUE(negated.groups[0][0].exclude_date);
    EXPECT_FALSE(negated.groups[0][0].negated);
    EXPECT_EQ(negated.groups[0][0].date_from, ZoneMidnight({2024, 1, 1}));
    EXPECT_TRUE(ParseQuery(L"datemodified:today").HasSizeOrDateTerms());
    EXPECT_TRUE(ParseQuery(L"\x65E5\x671F\xFF1A" L"2024").HasSizeOrDateTerms());
    EXPECT_FALSE(ParseQuery(L"dm:2024-13").HasSizeOrDateTerms());

    struct TextCase {
        std::wstring_view text;
        bool parses;
        int year, month, day, precision;
    };
    const TextCase texts[] = {
        {L"2024", true, 2024, 1, 1, 1},
        {L"2024-03", true, 2024, 3, 1, 2},
        {L"2024-03-05", true, 2024, 3, 5, 3},
        {L"2024-13-99", true, 2024, 13, 99, 3},
        {L"0000", true, 0, 1, 1, 1},
        {L"2024-3", false, 0, 0, 0, 0},
        {L" 2024", false, 0, 0, 0, 0},
        {L"2024-03-05x", false, 0, 0, 0, 0},
        {L"20x4", false, 0, 0, 0, 0},
        {L"2024_03", false, 0, 0, 0, 0},
        {L"2024-03_05", false, 0, 0, 0, 0},
        {L"-024", false, 0, 0, 0, 0},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(quorl::test::Narrow(c.text));
        int year = 0, month = 0, day = 0, precision = 0;
        EXPECT_EQ(ParseDateText(c.text, year, month, day, precision), c.parses);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(precision, c.precision);
    }

    EXPECT_EQ(LocalMidnightUtc(2024, 1, 1), ZoneMidnight({2024, 1, 1}));
    EXPECT_EQ(LocalMidnightUtc(2024, 2, 30), 0u);
    EXPECT_EQ(LocalMidnightUtc(2024, 0, 1), 0u);
    EXPECT_EQ(LocalMidnightUtc(kUnconvertible.year, kUnconvertible.month, kUnconvertible.day), 0u);
}

// The system's conversion, in the zone this program is pinned to: central European time, an hour
// east of UTC and two in summer. Midnights in and out of summer time both come out right whatever
// the season of the day the test runs, which the bias in force now would not give.
TEST(QueryDatesSystemClockTest, LocalMidnightsFollowTheZoneOfTheirDate) {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, -60) << "the program runs in central European time";
    ASSERT_EQ(zone.DaylightBias, -60);
    ASSERT_EQ(zone.DaylightDate.wMonth, 3);

    EXPECT_EQ(LocalMidnightUtc(2024, 1, 15), UtcFileTime(2024, 1, 14, 23));
    EXPECT_EQ(LocalMidnightUtc(2024, 7, 1), UtcFileTime(2024, 6, 30, 22));
    EXPECT_EQ(LocalMidnightUtc(2024, 2, 29), UtcFileTime(2024, 2, 28, 23));
    EXPECT_EQ(LocalMidnightUtc(2023, 2, 29), 0u) << "not the first of March";
    EXPECT_EQ(LocalMidnightUtc(2024, 13, 1), 0u);
    EXPECT_EQ(LocalMidnightUtc(1600, 12, 31), 0u) << "before the first FILETIME";

    const QueryTerm spring = DateTerm(L"2024-03-31");
    EXPECT_EQ(spring.date_from, UtcFileTime(2024, 3, 30, 23));
    EXPECT_EQ(spring.date_to, UtcFileTime(2024, 3, 31, 22));
    const QueryTerm autumn = DateTerm(L"2024-10-27");
    EXPECT_EQ(autumn.date_from, UtcFileTime(2024, 10, 26, 22));
    EXPECT_EQ(autumn.date_to, UtcFileTime(2024, 10, 27, 23));
}

TEST(QueryDatesSystemClockTest, TodayHoldsTheTimeOfTheParse) {
    FILETIME before{}, after{};
    GetSystemTimeAsFileTime(&before);
    const QueryTerm today = DateTerm(L"today");
    GetSystemTimeAsFileTime(&after);
    const uint64_t start = (static_cast<uint64_t>(before.dwHighDateTime) << 32) | before.dwLowDateTime;
    const uint64_t end = (static_cast<uint64_t>(after.dwHighDateTime) << 32) | after.dwLowDateTime;
    ASSERT_TRUE(today.has_date);
    // The parse read the clock at some moment between the two readings, and its day holds it.
    EXPECT_LE(today.date_from, end);
    EXPECT_GT(today.date_to, start);
    const uint64_t length = today.date_to - today.date_from;
    EXPECT_TRUE(length == 23 * kHour || length == 24 * kHour || length == 25 * kHour) << length / kHour;
}

}  // namespace
}  // namespace quorl::index
