// Date conditions: the date words, dates of a year, a month or a day, and ranges of two dates, all
// as local midnights in UTC, resolved against the local date when the text is parsed.

#include "index/query/query.h"

#include "index/query/local_clock.h"
#include "index/query/query_keywords.h"

#include <chrono>
#include <optional>

namespace quorl::index {

namespace {

namespace chr = std::chrono;

enum DatePrecision : int {
    kDateYear = 1,
    kDateMonth = 2,
    kDateDay = 3,
};

chr::year_month_day CalendarDateOf(const LocalDate& date) {
    return chr::year_month_day{chr::year{date.year}, chr::month{static_cast<unsigned>(date.month)},
                               chr::day{static_cast<unsigned>(date.day)}};
}

LocalDate LocalDateOf(const chr::year_month_day& date) {
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// A date the calendar has. A date text lets any two digits through as a month or a day, so this is
// where month 13 and 30 February are turned away.
bool IsCalendarDate(const LocalDate& date) {
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && CalendarDateOf(date).ok();
}

// The day `days` after (or before) a calendar date.
LocalDate AddDays(const LocalDate& date, int days) {
    return LocalDateOf(chr::year_month_day{chr::sys_days{CalendarDateOf(date)} + chr::days{days}});
}

// The first day after the year, month or day that starts at `start`.
LocalDate PeriodEnd(const LocalDate& start, int precision) {
    if (precision == kDateYear) return {start.year + 1, 1, 1};
    if (precision == kDateMonth) {
        return start.month == 12 ? LocalDate{start.year + 1, 1, 1} : LocalDate{start.year, start.month + 1, 1};
    }
    return AddDays(start, 1);
}

// Local midnight of a date in UTC; none for a date the calendar lacks or the zone cannot convert.
std::optional<uint64_t> MidnightUtc(const LocalDate& date) {
    if (!IsCalendarDate(date)) return std::nullopt;
    uint64_t fileTime = 0;
    if (!CurrentLocalClock().midnight_to_utc(date, fileTime)) return std::nullopt;
    return fileTime;
}

enum class DateWord {
    Today,
    Yesterday,
    ThisWeek,
    ThisMonth,
    ThisYear,
};

bool MatchDateWord(std::wstring_view value, DateWord& word) {
    static constexpr struct {
        std::wstring_view text;
        DateWord word;
    } kWords[] = {
        {L"today", DateWord::Today},         {L"yesterday", DateWord::Yesterday}, {L"thisweek", DateWord::ThisWeek},
        {L"thismonth", DateWord::ThisMonth}, {L"thisyear", DateWord::ThisYear},
    };
    for (const auto& entry : kWords) {
        if (EqualsFoldedWord(value, entry.text)) {
            word = entry.word;
            return true;
        }
    }
    return false;
}

// The local days [from, to) of a date word, counted from today.
void DateWordDays(DateWord word, const LocalDate& today, LocalDate& from, LocalDate& to) {
    switch (word) {
        case DateWord::Today:
            from = today;
            to = AddDays(today, 1);
            break;
        case DateWord::Yesterday:
            from = AddDays(today, -1);
            to = today;
            break;
        case DateWord::ThisWeek: {
            // Weeks start on Monday, so on a Sunday the week began six days back.
            const unsigned weekday = chr::weekday{chr::sys_days{CalendarDateOf(today)}}.iso_encoding();
            from = AddDays(today, 1 - static_cast<int>(weekday));
            to = AddDays(today, 1);
            break;
        }
        case DateWord::ThisMonth:
            from = {today.year, today.month, 1};
            to = PeriodEnd(from, kDateMonth);
            break;
        case DateWord::ThisYear:
            from = {today.year, 1, 1};
            to = PeriodEnd(from, kDateYear);
            break;
    }
}

// The local days [from, to) of a date or of a range of two dates.
bool DateTextDays(std::wstring_view text, LocalDate& from, LocalDate& to) {
    std::wstring_view first = text;
    std::wstring_view last = text;
    if (const size_t dots = text.find(L".."); dots != std::wstring_view::npos) {
        first = text.substr(0, dots);
        last = text.substr(dots + 2);
    }
    int firstPrecision = 0;
    int lastPrecision = 0;
    LocalDate lastStart;
    if (!ParseDateText(first, from.year, from.month, from.day, firstPrecision) ||
        !ParseDateText(last, lastStart.year, lastStart.month, lastStart.day, lastPrecision)) {
        return false;
    }
    // A date the calendar lacks (month 13, 29 February of a common year) names no days at all;
    // it must not stand for some neighbouring day.
    if (!IsCalendarDate(from) || !IsCalendarDate(lastStart)) return false;
    to = PeriodEnd(lastStart, lastPrecision);
    return true;
}

}  // namespace

bool ParseDateText(std::wstring_view text, int& year, int& month, int& day, int& precision) {
    const auto digitsAt = [text](size_t at, size_t count, int& number) {
        number = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < L'0' || text[i] > L'9') return false;
            number = number * 10 + (text[i] - L'0');
        }
        return true;
    };
    int y = 0;
    int m = 1;
    int d = 1;
    int p = 0;
    if (text.size() == 4) {
        p = kDateYear;
    } else if (text.size() == 7 && text[4] == L'-') {
        p = kDateMonth;
    } else if (text.size() == 10 && text[4] == L'-' && text[7] == L'-') {
        p = kDateDay;
    } else {
        return false;
    }
    if (!digitsAt(0, 4, y) || (p >= kDateMonth && !digitsAt(5, 2, m)) || (p == kDateDay && !digitsAt(8, 2, d))) {
        return false;
    }
    year = y;
    month = m;
    day = d;
    precision = p;
    return true;
}

uint64_t LocalMidnightUtc(int year, int month, int day) { return MidnightUtc({year, month, day}).value_or(0); }

void ParseDateTerm(QueryTerm& term, std::wstring_view value) {
    LocalDate fromDay;
    LocalDate toDay;
    if (DateWord word; MatchDateWord(value, word)) {
        const LocalDate today = CurrentLocalClock().today();
        // A clock that gives no calendar date has no day to count from.
        if (!IsCalendarDate(today)) return;
        DateWordDays(word, today, fromDay, toDay);
    } else if (!DateTextDays(value, fromDay, toDay)) {
        return;
    }
    // Both bounds or none: a bound that failed to convert must not become 0, which would read as
    // "since 1601" or as an open end.
    const std::optional<uint64_t> from = MidnightUtc(fromDay);
    const std::optional<uint64_t> to = MidnightUtc(toDay);
    if (!from || !to) return;
    term.has_date = true;
    term.date_from = *from;
    term.date_to = *to;
}

}  // namespace quorl::index
