/*
 * Exercises the code that sorts directory entries into groups by initial, date, type, size, tag or
 * folder, puts the groups in order and names them with keys. The plain functions get a
 * GroupContext, whose boundaries decide date groups and whose map decides tag groups. GroupScope
 * provides such a context to SortListing through a per-thread stack, whereas GroupListingStable
 * takes the mode as an argument and regroups a list without reordering entries inside a group. Tag
 * tests publish a snapshot first, because a map reflects the snapshot that was current when it was
 * built.
 */
#include "fs/group_listing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/path_text.h"
#include "fs/dir_entry.h"
#include "fs/sort_listing.h"
#include "tests/support/wine.h"

namespace {

using quorl::app::ActiveGroupScope;
using quorl::app::CompareGroups;
using quorl::app::DateGroupBoundariesFor;
using quorl::app::DateGroupOf;
using quorl::app::GroupContext;
using quorl::app::GroupKeyOf;
using quorl::app::GroupOf;
using quorl::app::GroupScope;
using quorl::app::TagCatalogSnapshot;
using quorl::fs::DirEntry;

// A FILETIME counts units of 100 nanoseconds, so a day is 24 * 60 * 60 * 10,000,000 =
// 864,000,000,000.
constexpr uint64_t kDay = 864'000'000'000ull;
constexpr uint64_t kHour = 36'000'000'000ull;

// The first cast keeps the low 32 bits and the shift brings down the high ones. Ticks puts the
// halves together again.
FILETIME Time(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// Local midnight of a date as a UTC file time, the way the boundaries are defined.
uint64_t LocalMidnight(WORD year, WORD month, WORD day) {
    SYSTEMTIME local{};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    FILETIME local_time{};
    FILETIME utc{};
    EXPECT_TRUE(SystemTimeToFileTime(&local, &local_time));
    // This conversion applies the offset in force now, daylight saving included, to any date. Two
    // midnights made here therefore lie a whole multiple of kDay apart, even across a clock
    // change.
    EXPECT_TRUE(LocalFileTimeToFileTime(&local_time, &utc));
    return Ticks(utc);
}

// The default time of 15:30 shows whether the code under test drops the time of day. wDayOfWeek
// stays 0 whatever the date, so a correct week start can only come from year, month and day.
SYSTEMTIME LocalDate(WORD year, WORD month, WORD day, WORD hour = 15) {
    SYSTEMTIME date{};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = day;
    date.wHour = hour;
    date.wMinute = 30;
    return date;
}

// Times and path keep their defaults. Later cases build on that: an unset modified time counts as
// oldest, and an unset path gives an empty location.
DirEntry File(const std::wstring& name, uint64_t size = 1) {
    DirEntry entry;
    entry.name = name;
    entry.size = size;
    return entry;
}

DirEntry Folder(const std::wstring& name) {
    DirEntry entry;
    entry.name = name;
    entry.is_directory = true;
    return entry;
}

// Fills in the path as well, because location grouping looks at the folder part of the path and
// not at the name.
DirEntry At(const std::wstring& path) {
    DirEntry entry;
    entry.path = path;
    entry.name = quorl::app::PathLeafName(path);
    return entry;
}

DirEntry ModifiedAt(const std::wstring& name, uint64_t modified) {
    DirEntry entry = File(name);
    entry.modified = Time(modified);
    return entry;
}

std::vector<std::wstring> Names(const std::vector<DirEntry>& listing) {
    std::vector<std::wstring> names;
    for (const auto& entry : listing) names.push_back(entry.name);
    return names;
}

TEST(EntryExtension, TakesTheTextAfterTheLastDot) {
    struct Case {
        const char* name;
        std::wstring file;
        std::wstring expected;
    };
    // A dot in first position starts no extension, so .gitignore has none. In ..x the last dot is
    // at index 1, which is enough to give x.
    const Case cases[] = {
        {"plain", L"a.txt", L"txt"},       {"last dot", L"a.tar.gz", L"gz"}, {"no dot", L"Makefile", std::wstring()},
        {"leading dot", L".gitignore", std::wstring()}, {"trailing dot", L"file.", std::wstring()}, {"only a dot", L".", std::wstring()},
        {"two leading dots", L"..x", L"x"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(quorl::app::EntryExtension(File(c.file))), c.expected) << c.name;
}

TEST(GroupOf, NameGroups) {
    struct Case {
        const char* name;
        std::wstring file;
        int expected;
    };
    const Case cases[] = {
        {"digit", L"7 wonders", 0},   {"zero", L"0", 0},         {"lower a", L"apple", 1},
        {"upper A", L"Apple", 1},     {"H", L"hotel", 1},        {"I", L"index", 2},
        {"P", L"Pear", 2},            {"Q", L"quince", 3},       {"Z", L"Zebra", 3},
        {"underscore", L"_x", 4},     {"A umlaut", L"\u00C4rger", 4}, {"empty", std::wstring(), 4},
        {"fullwidth A", L"\uFF21", 4}, {"Han outside the table", L"\u3400", 4}, {"Cyrillic", L"\u0434", 4},
    };
    const GroupContext context;
    for (const auto& c : cases) EXPECT_EQ(GroupOf(File(c.file), 1, context), c.expected) << c.name;
}

TEST(GroupOf, NameGroupsOfChineseNamesUsePinyinInitials) {
    QUORL_SKIP_UNDER_WINE("CompareStringEx(\"zh-CN\") does not order by pinyin under Wine; on Windows the "
                          "initials are Z for \u4E2D, B for \u516B, Q for \u4E03, W for \u6587 and L for \u674E");
    struct Case {
        const char* name;
        std::wstring file;
        int expected;
    };
    const Case cases[] = {
        {"zhong gives Z", L"\u4E2D\u6587.txt", 3},
        {"ba gives B", L"\u516B", 1},
        {"qi gives Q", L"\u4E03", 3},
        {"wen gives W", L"\u6587", 3},
        {"li gives L", L"\u674E", 2},
        {"the Z boundary itself", L"\u5E00", 3},
    };
    const GroupContext context;
    for (const auto& c : cases) {
        // Twice: the second answer comes from the cache.
        EXPECT_EQ(GroupOf(File(c.file), 1, context), c.expected) << c.name;
        EXPECT_EQ(GroupOf(File(c.file), 1, context), c.expected) << c.name << " cached";
    }
}

TEST(GroupOf, SizeTypeAndOtherGroups) {
    // A shortcut counts as a folder when it has a target path and that target is a directory. Its
    // 900 bytes would give size group 2 if it were treated as a file, so the expected 0 shows that
    // the folder rule comes first.
    DirEntry folder_link = File(L"docs.lnk", 900);
    folder_link.link_target_path = L"C:\\docs";
    folder_link.link_target_is_directory = true;
    // The directory flag is set but the target path is empty, so this one stays a file and gets
    // type group 1.
    DirEntry missing_link = File(L"gone.lnk", 900);
    missing_link.link_target_is_directory = true;

    struct Case {
        const char* name;
        DirEntry entry;
        uint8_t mode;
        int expected;
    };
    // A size equal to a limit belongs to the group above it: 16,383 gives 2 and 16,384 gives 3.
    // Empty files have group 1, as 0 is taken by folders. The last size, 4,294,967,296, needs a
    // 64-bit comparison, since its low 32 bits are zero and would look like an empty file.
    const Case cases[] = {
        {"size 0", File(L"a", 0), 4, 1},
        {"size 16383", File(L"a", 16'383), 4, 2},
        {"size 16384", File(L"a", 16'384), 4, 3},
        {"size 1048575", File(L"a", 1'048'575), 4, 3},
        {"size 1048576", File(L"a", 1'048'576), 4, 4},
        {"size 134217727", File(L"a", 134'217'727), 4, 4},
        {"size 134217728", File(L"a", 134'217'728), 4, 5},
        {"size 1073741823", File(L"a", 1'073'741'823), 4, 5},
        {"size 1073741824", File(L"a", 1'073'741'824), 4, 6},
        {"size 4294967295", File(L"a", 4'294'967'295ull), 4, 6},
        {"size 4294967296", File(L"a", 4'294'967'296ull), 4, 7},
        {"size of a folder", Folder(L"a"), 4, 0},
        {"size of a folder shortcut", folder_link, 4, 0},
        {"type of a file", File(L"a.txt"), 3, 1},
        {"type of a folder", Folder(L"a.txt"), 3, 0},
        {"type of a folder shortcut", folder_link, 3, 0},
        {"type of a shortcut without target", missing_link, 3, 1},
        {"no grouping", File(L"a"), 0, 0},
        {"location always 0", At(L"C:\\x\\a"), 6, 0},
        {"unknown mode", File(L"a"), 7, 0},
        {"tag without a map", File(L"a"), 5, 0},
    };
    const GroupContext context;
    // Mode 3 gives 1 for files whatever their extension, and mode 6 gives 0, because extensions
    // and folders form an open set without numbers. CompareGroups and GroupKeyOf tell those groups
    // apart by their text.
    for (const auto& c : cases) EXPECT_EQ(GroupOf(c.entry, c.mode, context), c.expected) << c.name;
}

// Sunday closes the week: 14 January goes back six days to the 8th. A week starting on Sunday
// would give the 14th itself.
TEST(DateGroupBoundaries, WeekStartsOnMonday) {
    struct Case {
        const char* name;
        SYSTEMTIME now;
        uint64_t week_start;
    };
    // 8 January 2024 was a Monday, 14 January a Sunday.
    const Case cases[] = {
        {"Monday", LocalDate(2024, 1, 8), LocalMidnight(2024, 1, 8)},
        {"Wednesday", LocalDate(2024, 1, 10), LocalMidnight(2024, 1, 8)},
        {"Sunday", LocalDate(2024, 1, 14), LocalMidnight(2024, 1, 8)},
        {"Saturday before", LocalDate(2024, 1, 6), LocalMidnight(2024, 1, 1)},
        {"Sunday at the start of the day", LocalDate(2024, 1, 14, 0), LocalMidnight(2024, 1, 8)},
    };
    for (const auto& c : cases) {
        // The date is passed in, so the expected values do not depend on the clock. The column is
        // merely carried into the context, where GroupOf later uses it to choose a time field.
        const GroupContext context = DateGroupBoundariesFor(c.now, 5);
        EXPECT_EQ(context.time_column, 5) << c.name;
        EXPECT_FALSE(context.tags) << c.name;
        const uint64_t today = LocalMidnight(c.now.wYear, c.now.wMonth, c.now.wDay);
        // Slots 0 to 3 hold the starts of today, yesterday, this week and last week. Slot 7 is the
        // end of today, so the array is not in order of time.
        EXPECT_EQ(context.boundaries[0], today) << c.name;
        EXPECT_EQ(context.boundaries[1], today - kDay) << c.name;
        EXPECT_EQ(context.boundaries[2], c.week_start) << c.name;
        EXPECT_EQ(context.boundaries[3], c.week_start - 7 * kDay) << c.name;
        EXPECT_EQ(context.boundaries[7], today + kDay) << c.name;
    }
}

TEST(DateGroupBoundaries, MonthsAndYear) {
    struct Case {
        const char* name;
        SYSTEMTIME now;
        uint64_t month;
        uint64_t last_month;
        uint64_t year;
    };
    // In January the previous month lies in the previous year, so 8 January 2024 leads to 1
    // December 2023. On 31 December, stepping back a month while keeping the day would give 31
    // November, which does not exist.
    const Case cases[] = {
        {"January goes back a year", LocalDate(2024, 1, 8), LocalMidnight(2024, 1, 1), LocalMidnight(2023, 12, 1),
         LocalMidnight(2024, 1, 1)},
        {"March", LocalDate(2024, 3, 13), LocalMidnight(2024, 3, 1), LocalMidnight(2024, 2, 1),
         LocalMidnight(2024, 1, 1)},
        {"December", LocalDate(2023, 12, 31), LocalMidnight(2023, 12, 1), LocalMidnight(2023, 11, 1),
         LocalMidnight(2023, 1, 1)},
    };
    for (const auto& c : cases) {
        const GroupContext context = DateGroupBoundariesFor(c.now, 1);
        // Slots 4 to 6 hold the first midnight of this month, of last month and of this year.
        EXPECT_EQ(context.boundaries[4], c.month) << c.name;
        EXPECT_EQ(context.boundaries[5], c.last_month) << c.name;
        EXPECT_EQ(context.boundaries[6], c.year) << c.name;
    }
}

TEST(DateGroupBoundaries, NowLiesInToday) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // This variant reads the clock itself, so the checks below are relations that hold on any
    // date.
    const GroupContext context = quorl::app::DateGroupBoundaries(6);
    EXPECT_EQ(context.time_column, 6);
    EXPECT_LE(context.boundaries[0], Ticks(now));
    EXPECT_GT(context.boundaries[7], Ticks(now));
    EXPECT_EQ(context.boundaries[7] - context.boundaries[0], kDay);
    // Equality is allowed because the week starts today on a Monday and the month starts today on
    // the 1st. Last month, by contrast, must lie strictly before this month.
    EXPECT_LE(context.boundaries[2], context.boundaries[0]);
    EXPECT_LE(context.boundaries[4], context.boundaries[0]);
    EXPECT_LT(context.boundaries[5], context.boundaries[4]);
    EXPECT_LE(context.boundaries[6], context.boundaries[4]);
}

TEST(DateGroupOf, PlacesTimesInDateGroups) {
    struct Case {
        const char* name;
        SYSTEMTIME now;
        uint64_t time;
        int expected;
    };
    // 13 March 2024 was a Wednesday, so every group is distinct that day.
    const SYSTEMTIME wednesday = LocalDate(2024, 3, 13);
    // In early January the ranges overlap, which tests which group wins. Sunday the 7th is both
    // yesterday and part of last week.
    const SYSTEMTIME monday = LocalDate(2024, 1, 8);
    // Where ranges overlap, the nearer group wins: on Monday 8 January the day before gives 2 and
    // not 4, and December gives 6 although it lies before the start of the year. The end of today
    // is exclusive, so one tick before midnight is still 1 and midnight itself is 0. A zero time
    // lies before the boundaries and gives 8.
    const Case cases[] = {
        {"tomorrow is the future", wednesday, LocalMidnight(2024, 3, 14), 0},
        {"later today", wednesday, LocalMidnight(2024, 3, 14) - 1, 1},
        {"today", wednesday, LocalMidnight(2024, 3, 13), 1},
        {"yesterday", wednesday, LocalMidnight(2024, 3, 12) + 3 * kHour, 2},
        {"Monday of this week", wednesday, LocalMidnight(2024, 3, 11) + kHour, 3},
        {"last week", wednesday, LocalMidnight(2024, 3, 4), 4},
        {"earlier this month", wednesday, LocalMidnight(2024, 3, 2), 5},
        {"last month", wednesday, LocalMidnight(2024, 2, 10), 6},
        {"earlier this year", wednesday, LocalMidnight(2024, 1, 10), 7},
        {"older", wednesday, LocalMidnight(2023, 12, 31), 8},
        {"zero time", wednesday, 0, 8},
        {"on a Monday yesterday is yesterday", monday, LocalMidnight(2024, 1, 7) + 12 * kHour, 2},
        {"on a Monday Saturday is last week", monday, LocalMidnight(2024, 1, 6) + 12 * kHour, 4},
        {"in January December is last month", monday, LocalMidnight(2023, 12, 15), 6},
        {"in January November is older", monday, LocalMidnight(2023, 11, 15), 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateGroupOf(c.time, DateGroupBoundariesFor(c.now, 1)), c.expected) << c.name;
    }
}

TEST(GroupOf, DateGroupsUseTheContextTimeColumn) {
    GroupContext context = DateGroupBoundariesFor(LocalDate(2024, 3, 13), 1);
    DirEntry entry = File(L"a");
    // The three time fields fall into three different groups, so the result shows which field was
    // read.
    entry.modified = Time(LocalMidnight(2024, 3, 13) + kHour);  // today
    entry.created = Time(LocalMidnight(2024, 3, 12) + kHour);   // yesterday
    entry.accessed = Time(0);                                    // older
    EXPECT_EQ(GroupOf(entry, 2, context), 1);
    context.time_column = 5;
    EXPECT_EQ(GroupOf(entry, 2, context), 2);
    context.time_column = 6;
    EXPECT_EQ(GroupOf(entry, 2, context), 8);
    // Column 3 is no time column, and the modified time is used instead, which gives today's group
    // again.
    context.time_column = 3;
    EXPECT_EQ(GroupOf(entry, 2, context), 1);
}

TEST(CompareGroups, GroupOrderForSortColumnsAndDirections) {
    const GroupContext context;
    // The context names column 1, yet the cases for column 5 expect created times to decide. For
    // dates, a time column passed to CompareGroups therefore takes precedence over the one in the
    // context.
    const GroupContext dates = DateGroupBoundariesFor(LocalDate(2024, 3, 13), 1);
    const DirEntry today = ModifiedAt(L"t", LocalMidnight(2024, 3, 13) + kHour);
    // This entry and the next have modified and created times in opposite order. Reading the wrong
    // field would reverse the sign of the result.
    DirEntry created_old = ModifiedAt(L"c", LocalMidnight(2024, 3, 13) + kHour);
    created_old.created = Time(0);
    DirEntry created_today = ModifiedAt(L"d", 0);
    created_today.created = Time(LocalMidnight(2024, 3, 13) + kHour);
    const DirEntry ancient = ModifiedAt(L"o", 0);

    struct Case {
        const char* name;
        DirEntry a;
        DirEntry b;
        uint8_t mode;
        const GroupContext* context;
        // Columns as used below: 0 name, 1 modified, 2 type, 3 size, 5 created and 6 accessed.
        int column;
        // 0 is ascending and 1 descending. Date groups are numbered from newest to oldest, so
        // ascending by a time column is what reverses them: today against ancient gives 1. Sorting
        // by name keeps the newest group first in both directions.
        int direction;
        // -1 means that the group of a comes first, 1 that the group of b does, and 0 that both
        // are in one group.
        int expected;
    };
    // Direction turns the groups round only if the sort column is the one they are made from. Name
    // groups for a and z give 1 by name descending but -1 by size descending. Folders stay ahead
    // of files in type and size order even when descending, and location order ignores the
    // direction. A file without an extension precedes one with an extension, as an empty string
    // sorts first.
    const Case cases[] = {
        {"no grouping", File(L"a"), File(L"z"), 0, &context, 0, 0, 0},
        {"name groups ascending", File(L"a"), File(L"z"), 1, &context, 0, 0, -1},
        {"name groups by name descending", File(L"a"), File(L"z"), 1, &context, 0, 1, 1},
        {"name groups by size descending", File(L"a"), File(L"z"), 1, &context, 3, 1, -1},
        {"same name group", File(L"a"), File(L"b"), 1, &context, 0, 1, 0},
        {"dates newest first by name", today, ancient, 2, &dates, 0, 0, -1},
        {"dates newest first by name descending", today, ancient, 2, &dates, 0, 1, -1},
        {"dates oldest first by date ascending", today, ancient, 2, &dates, 1, 0, 1},
        {"dates newest first by date descending", today, ancient, 2, &dates, 1, 1, -1},
        {"dates follow the created column", created_old, created_today, 2, &dates, 5, 1, 1},
        {"dates created ascending", created_old, created_today, 2, &dates, 5, 0, -1},
        {"dates of accessed times", today, ancient, 2, &dates, 6, 0, 0},
        {"type folders first", Folder(L"z"), File(L"a.c"), 3, &context, 2, 0, -1},
        {"type folders first descending", Folder(L"z"), File(L"a.c"), 3, &context, 2, 1, -1},
        {"type files after folders descending", File(L"a.c"), Folder(L"z"), 3, &context, 2, 1, 1},
        {"type extensions ascending", File(L"z.c"), File(L"a.txt"), 3, &context, 2, 0, -1},
        {"type extensions by type descending", File(L"z.c"), File(L"a.txt"), 3, &context, 2, 1, 1},
        {"type extensions by name descending", File(L"z.c"), File(L"a.txt"), 3, &context, 0, 1, -1},
        {"type extensions ignore case", File(L"a.TXT"), File(L"b.txt"), 3, &context, 2, 0, 0},
        {"type no extension first", File(L"Makefile"), File(L"a.c"), 3, &context, 2, 0, -1},
        {"two folders", Folder(L"a.c"), Folder(L"b.txt"), 3, &context, 2, 0, 0},
        {"size folders first descending", Folder(L"a"), File(L"b", 0), 4, &context, 3, 1, -1},
        {"size groups ascending", File(L"a", 0), File(L"b", 20'000), 4, &context, 3, 0, -1},
        {"size groups descending", File(L"a", 0), File(L"b", 20'000), 4, &context, 3, 1, 1},
        {"size groups by name descending", File(L"a", 0), File(L"b", 20'000), 4, &context, 0, 1, -1},
        {"location ignores case", At(L"C:\\A\\x"), At(L"c:\\a\\y"), 6, &context, 0, 0, 0},
        {"location ignores case beyond ASCII", At(L"C:\\\u00C4\\x"), At(L"c:\\\u00E4\\y"), 6, &context, 0, 0, 0},
        {"location order", At(L"C:\\a\\x"), At(L"C:\\b\\a"), 6, &context, 0, 1, -1},
        {"location of no folder first", File(L"x"), At(L"C:\\a\\y"), 6, &context, 0, 0, -1},
        {"location ignores direction", At(L"C:\\b\\x"), At(L"C:\\a\\y"), 6, &context, 4, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareGroups(c.a, c.b, c.mode, *c.context, c.column, c.direction), c.expected) << c.name;
    }
}

TEST(GroupKeyOf, KeysNameEachGroup) {
    const GroupContext context = DateGroupBoundariesFor(LocalDate(2024, 3, 13), 1);
    // Nothing sets a modified time here, so the date mode sees zero and gives the oldest group,
    // d8.
    DirEntry old = File(L"x");
    struct Case {
        const char* name;
        DirEntry entry;
        uint8_t mode;
        std::wstring expected;
    };
    // A key is a letter for the mode followed by the group number, or by a colon and text where
    // groups have no number. The colon keeps a file without an extension, t:, apart from a folder,
    // t0. The location key lowers ASCII letters, while the umlaut stays as it is.
    const Case cases[] = {
        {"no grouping", File(L"a"), 0, L"-0"},
        {"name group 2", File(L"Kiwi"), 1, L"n2"},
        {"name group 4", File(L"_"), 1, L"n4"},
        {"old date", old, 2, L"d8"},
        {"type folder", Folder(L"a.txt"), 3, L"t0"},
        {"type extension lower-cased", File(L"a.TxT"), 3, L"t:txt"},
        {"type without extension", File(L"Makefile"), 3, L"t:"},
        {"size", File(L"a", 20'000), 4, L"s3"},
        {"tag without map", File(L"a"), 5, L"g0"},
        {"location lower-cased", At(L"C:\\Data\\\u00C4\\f.txt"), 6, L"l:c:\\data\\\u00C4"},
        {"location without path", File(L"a"), 6, L"l:"},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupKeyOf(c.entry, c.mode, context), c.expected) << c.name;
}

TEST(EntryFolderPart, FolderPartAndLocationText) {
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring folder;
        std::wstring text;
    };
    // The folder part is cut before the last separator, so a file in a drive root leaves just C:.
    // The location text puts the backslash back, because C: alone means the current directory of
    // that drive. It also drops the extended-length prefix and turns the UNC form into a share
    // path with two leading backslashes.
    const Case cases[] = {
        {"plain", L"C:\\a\\b.txt", L"C:\\a", L"C:\\a"},
        {"forward slash", L"C:/a/b", L"C:/a", L"C:/a"},
        {"drive root", L"C:\\b.txt", L"C:", L"C:\\"},
        {"extended drive root", L"\\\\?\\C:\\b.txt", L"\\\\?\\C:", L"C:\\"},
        {"extended folder", L"\\\\?\\D:\\x\\y", L"\\\\?\\D:\\x", L"D:\\x"},
        {"extended share", L"\\\\?\\UNC\\srv\\share\\f", L"\\\\?\\UNC\\srv\\share", L"\\\\srv\\share"},
        {"empty", std::wstring(), std::wstring(), std::wstring()},
        {"no separator", L"name", std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) {
        DirEntry entry;
        entry.path = c.path;
        EXPECT_EQ(std::wstring(quorl::app::EntryFolderPart(entry)), c.folder) << c.name;
        EXPECT_EQ(quorl::app::EntryLocationText(entry), c.text) << c.name;
    }
}

TEST(GroupScope, ScopesStackPerThread) {
    EXPECT_EQ(ActiveGroupScope(), nullptr);
    {
        // A scope becomes the active one of its thread when constructed and gives way to the one
        // below when destroyed. Scopes must therefore end in reverse order, which the nested
        // blocks ensure.
        GroupScope name(1, std::wstring());
        EXPECT_EQ(ActiveGroupScope(), &name);
        EXPECT_EQ(name.Mode(), 1);
        {
            GroupScope dates(2, std::wstring());
            EXPECT_EQ(ActiveGroupScope(), &dates);
            // A date scope has its boundaries filled in and starts with the modified column. The
            // name scope leaves them at zero, as checked further down.
            EXPECT_EQ(dates.Context().time_column, 1);
            EXPECT_NE(dates.Context().boundaries[0], 0u);
            EXPECT_FALSE(dates.Context().tags);
            {
                // A mode outside the known range is stored as 0, which means no grouping.
                GroupScope invalid(9, std::wstring());
                EXPECT_EQ(invalid.Mode(), 0);
                // A mode-0 scope on top hides the ones below.
                EXPECT_EQ(ActiveGroupScope(), nullptr);
            }
            EXPECT_EQ(ActiveGroupScope(), &dates);
            // Starts as a non-null pointer, so the nullptr seen after the join must have been
            // written by the other thread.
            const GroupScope* seen_by_other = &dates;
            std::thread other([&] { seen_by_other = ActiveGroupScope(); });
            other.join();
            EXPECT_EQ(seen_by_other, nullptr);
        }
        EXPECT_EQ(ActiveGroupScope(), &name);
        EXPECT_EQ(name.Context().boundaries[0], 0u);
        EXPECT_FALSE(name.Context().tags);
    }
    EXPECT_EQ(ActiveGroupScope(), nullptr);
    GroupScope location(6, std::wstring());
    EXPECT_EQ(ActiveGroupScope(), &location);
}

TEST(GroupScope, GroupSortsBeforeAndInSameGroup) {
    // Sizes 10 and 20 both lie in size group 2, while the empty file is in group 1.
    const DirEntry small = File(L"a", 10);
    const DirEntry empty = File(L"b", 0);
    const DirEntry other_small = File(L"c", 20);
    // Without a scope nothing is grouped.
    EXPECT_FALSE(quorl::app::GroupSortsBefore(empty, small, 3, 0));
    // Without a scope two entries count as one group, so callers can ask the question without
    // first checking that grouping is on.
    EXPECT_TRUE(quorl::app::InSameGroup(empty, small, 3, 0));
    GroupScope scope(4, std::wstring());
    EXPECT_TRUE(quorl::app::GroupSortsBefore(empty, small, 3, 0));
    // Descending by size, the column that made the groups, puts group 2 before group 1.
    EXPECT_FALSE(quorl::app::GroupSortsBefore(empty, small, 3, 1));
    EXPECT_TRUE(quorl::app::GroupSortsBefore(small, empty, 3, 1));
    EXPECT_FALSE(quorl::app::InSameGroup(empty, small, 3, 0));
    EXPECT_TRUE(quorl::app::InSameGroup(small, other_small, 3, 0));
    // Entries of one group yield false, as a comparator used for sorting must for equal elements.
    EXPECT_FALSE(quorl::app::GroupSortsBefore(small, other_small, 3, 0));
}

// Tests that publish a tag catalog leave none behind.
class TagGroupTest : public ::testing::Test {
protected:
    // Clearing before the test as well keeps a snapshot set elsewhere from affecting it.
    void SetUp() override { quorl::app::SetTagCatalogSnapshot(nullptr); }
    void TearDown() override { quorl::app::SetTagCatalogSnapshot(nullptr); }

    // The number beside a path is an index into the tag list. A new snapshot replaces the current
    // one and the old object is not changed, which is what holders of an earlier snapshot depend
    // on.
    static void Publish(int tag_count, std::vector<std::pair<std::wstring, int32_t>> paths) {
        auto snapshot = std::make_shared<TagCatalogSnapshot>();
        for (int i = 0; i < tag_count; ++i) snapshot->tags.push_back({L"tag" + std::to_wstring(i), i});
        snapshot->tagged_paths = std::move(paths);
        quorl::app::SetTagCatalogSnapshot(std::move(snapshot));
    }
};

TEST_F(TagGroupTest, MapHoldsTheTaggedItemsOfOneFolder) {
    Publish(3, {{L"\\\\?\\c:\\work\\a.txt", 1},
                {L"\\\\?\\c:\\work\\b.txt", 0},
                {L"\\\\?\\c:\\work\\a.txt", 2},
                {L"\\\\?\\c:\\work\\sub\\c.txt", 2},
                {L"\\\\?\\c:\\other\\d.txt", 2},
                {L"no-separator", 1},
                {L"\\\\?\\c:\\work\\\u00C4.txt", 2}});
    // The folder is given in other letter case and with two trailing backslashes, yet it must
    // match the published paths. Only direct children count, so the item in sub is left out.
    const auto map = quorl::app::BuildTagGroupMap(L"\\\\?\\C:\\Work\\\\");
    ASSERT_TRUE(map);
    // Untagged items get the number after the last tag: three tags use 0 to 2, which leaves 3.
    EXPECT_EQ(map->untagged_index, 3);
    // Of seven pairs, three lie elsewhere or have no separator, and the two for a.txt become one
    // item. It keeps index 1 although it also carries tag 2, since an item belongs to one group.
    ASSERT_EQ(map->items.size(), 3u);
    EXPECT_EQ(map->items.at(L"a.txt"), 1);
    EXPECT_EQ(map->items.at(L"b.txt"), 0);
    EXPECT_EQ(map->items.at(L"\u00C4.txt"), 2);

    // The tagged files lie below this root but not directly in it, so the map is empty.
    const auto root = quorl::app::BuildTagGroupMap(L"\\\\?\\C:\\");
    EXPECT_TRUE(root->items.empty());
    EXPECT_EQ(root->untagged_index, 3);

    // An empty folder or a virtual location still gives a usable map without items, in which
    // everything counts as untagged.
    for (const std::wstring& folder : {std::wstring(), std::wstring(L"quorl:tag:tag0")}) {
        const auto virtual_map = quorl::app::BuildTagGroupMap(folder);
        EXPECT_TRUE(virtual_map->items.empty()) << folder.size();
        EXPECT_EQ(virtual_map->untagged_index, 3) << folder.size();
    }
}

TEST_F(TagGroupTest, TaggedItemsFollowCatalogOrderAndUntaggedGoLast) {
    Publish(2, {{L"\\\\?\\c:\\work\\z.txt", 0}, {L"\\\\?\\c:\\work\\m.txt", 1}, {L"\\\\?\\c:\\work\\\u00C4.txt", 0}});
    std::vector<DirEntry> listing = {File(L"a.txt"), File(L"M.TXT"), File(L"Z.txt"), File(L"b.txt"),
                                     File(L"\u00E4.txt"), File(L"\u00C4.txt")};
    GroupScope scope(5, L"\\\\?\\C:\\work");
    ASSERT_TRUE(scope.Context().tags);
    // Only ASCII letters are folded, so the lower-case umlaut is not the tagged item.
    EXPECT_EQ(GroupOf(File(L"\u00E4.txt"), 5, scope.Context()), 2);
    EXPECT_EQ(GroupOf(File(L"\u00C4.txt"), 5, scope.Context()), 0);
    EXPECT_EQ(GroupKeyOf(File(L"m.txt"), 5, scope.Context()), L"g1");
    // Tag groups keep catalog order in both directions. The two items of tag 0 may swap places
    // when the name order turns, so they are checked by group and not by name.
    for (int direction : {0, 1}) {
        std::vector<DirEntry> sorted = listing;
        quorl::app::SortListing(sorted, 0, direction, nullptr);
        ASSERT_EQ(sorted.size(), 6u);
        EXPECT_EQ(GroupOf(sorted[0], 5, scope.Context()), 0) << direction;
        EXPECT_EQ(GroupOf(sorted[1], 5, scope.Context()), 0) << direction;
        // M.TXT is found under the published m.txt because ASCII letters are folded.
        EXPECT_EQ(sorted[2].name, L"M.TXT") << direction;
        for (size_t i = 3; i < sorted.size(); ++i) EXPECT_EQ(GroupOf(sorted[i], 5, scope.Context()), 2) << direction;
    }
}

TEST_F(TagGroupTest, WithoutASnapshotEveryItemIsInGroupZero) {
    EXPECT_FALSE(quorl::app::GetTagCatalogSnapshot());
    GroupScope scope(5, L"\\\\?\\C:\\work");
    // Without a catalog there is still a map, but with no items and an untagged index of 0. The
    // entries share one group, and the sort below comes down to plain name order.
    ASSERT_TRUE(scope.Context().tags);
    EXPECT_TRUE(scope.Context().tags->items.empty());
    EXPECT_EQ(scope.Context().tags->untagged_index, 0);
    EXPECT_EQ(GroupOf(File(L"a"), 5, scope.Context()), 0);
    std::vector<DirEntry> listing = {File(L"b"), File(L"a")};
    quorl::app::SortListing(listing, 0, 0, nullptr);
    EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(TagGroupTest, MapsBuiltFromAnOldSnapshotStayValid) {
    Publish(1, {{L"c:\\w\\a", 0}});
    // Held across the second Publish, to show that replacing the snapshot neither frees nor
    // changes the one already handed out.
    const auto first = quorl::app::GetTagCatalogSnapshot();
    const auto map = quorl::app::BuildTagGroupMap(L"C:\\w");
    Publish(4, {});
    EXPECT_NE(quorl::app::GetTagCatalogSnapshot(), first);
    EXPECT_EQ(quorl::app::GetTagCatalogSnapshot()->tags.size(), 4u);
    EXPECT_EQ(first->tags.size(), 1u);
    // The new catalog has no paths, so this index can only come from the time when the map was
    // built.
    EXPECT_EQ(map->items.at(L"a"), 0);
    EXPECT_EQ(quorl::app::BuildTagGroupMap(L"C:\\w")->untagged_index, 4);
}

TEST(GroupListingStable, KeepsTheIncomingOrderWithinGroups) {
    const std::vector<DirEntry> listing = {File(L"q1", 20'000), File(L"e1", 0), File(L"q2", 30'000), Folder(L"f"),
                                           File(L"e2", 0)};
    // Each label repeats the name of its entry, which makes it visible if the two lists are not
    // reordered in the same way.
    const std::vector<std::wstring> labels = {L"L-q1", L"L-e1", L"L-q2", L"L-f", L"L-e2"};
    struct Case {
        const char* name;
        unsigned int mode;
        int column;
        int direction;
        std::vector<std::wstring> expected;
    };
    // By size, f is in group 0, e1 and e2 in 1, and q1 and q2 in 3. Descending turns the file
    // groups round but leaves q1 before q2 and e1 before e2, because only groups move. Where the
    // entries share one group, the incoming order comes back unchanged.
    const Case cases[] = {
        {"size groups", 4, 0, 0, {L"f", L"e1", L"e2", L"q1", L"q2"}},
        {"size groups by size descending", 4, 3, 1, {L"f", L"q1", L"q2", L"e1", L"e2"}},
        {"no grouping", 0, 0, 0, {L"q1", L"e1", L"q2", L"f", L"e2"}},
        {"unknown mode", 7, 0, 0, {L"q1", L"e1", L"q2", L"f", L"e2"}},
        {"tags without a folder", 5, 0, 0, {L"q1", L"e1", L"q2", L"f", L"e2"}},
        {"type groups", 3, 0, 0, {L"f", L"q1", L"e1", L"q2", L"e2"}},
    };
    for (const auto& c : cases) {
        std::vector<DirEntry> grouped = listing;
        std::vector<std::wstring> parallel = labels;
        // No scope is active here. Mode, column and direction come in as arguments, and since no
        // folder can be passed, tag mode finds nothing to separate.
        quorl::app::GroupListingStable(grouped, &parallel, c.mode, c.column, c.direction);
        EXPECT_EQ(Names(grouped), c.expected) << c.name;
        ASSERT_EQ(parallel.size(), grouped.size()) << c.name;
        for (size_t i = 0; i < grouped.size(); ++i) EXPECT_EQ(parallel[i], L"L-" + grouped[i].name) << c.name;
    }
}

TEST(GroupListingStable, ParallelStringsOfAnotherLengthStayAlone) {
    std::vector<DirEntry> listing = {File(L"b", 20'000), File(L"a", 0)};
    // Three strings cannot be matched to two entries, so they are left alone while the listing is
    // still grouped.
    std::vector<std::wstring> parallel = {L"x", L"y", L"z"};
    quorl::app::GroupListingStable(listing, &parallel, 4, 0, 0);
    EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(parallel, (std::vector<std::wstring>{L"x", L"y", L"z"}));
    // The parallel list may be null. Descending by size puts group 3 before group 1 and so undoes
    // the previous order.
    quorl::app::GroupListingStable(listing, nullptr, 4, 3, 1);
    EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"b", L"a"}));
}

TEST(GroupListingStable, DateGroupsFollowTheSortColumn) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    DirEntry fresh = File(L"fresh");
    // Two days ahead is past the end of today at any hour, so this entry is in the future group. A
    // created time of zero puts it in the oldest group when column 5 decides.
    fresh.modified = Time(Ticks(now) + 2 * kDay);
    fresh.created = Time(0);
    DirEntry stale = File(L"stale");
    stale.created = Time(Ticks(now) + 2 * kDay);
    // The stale entry comes in first, so a result with fresh in front proves that the groups were
    // reordered.
    const std::vector<DirEntry> listing = {stale, fresh};
    struct Case {
        const char* name;
        int column;
        int direction;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"modified descending, newest first", 1, 1, {L"fresh", L"stale"}},
        {"modified ascending, oldest first", 1, 0, {L"stale", L"fresh"}},
        {"created descending", 5, 1, {L"stale", L"fresh"}},
        {"name keeps newest first", 0, 1, {L"fresh", L"stale"}},
    };
    for (const auto& c : cases) {
        std::vector<DirEntry> grouped = listing;
        quorl::app::GroupListingStable(grouped, nullptr, 2, c.column, c.direction);
        EXPECT_EQ(Names(grouped), c.expected) << c.name;
    }
}

TEST(GroupScope, DateGroupedSortShowsGroupsInTheRightOrder) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The three entries fall into groups 1, 8 and 0, in this order.
    const std::vector<DirEntry> listing = {ModifiedAt(L"today", Ticks(now)), ModifiedAt(L"zero", 0),
                                           ModifiedAt(L"future", Ticks(now) + 2 * kDay)};
    // SortListing receives no mode and takes it from the scope active on this thread.
    GroupScope scope(2, std::wstring());
    struct Case {
        const char* name;
        int column;
        int direction;
        std::wstring first;
    };
    // By name descending, zero would lead if nothing were grouped. Expecting future shows that the
    // group order comes before the name order.
    const Case cases[] = {
        {"date ascending shows the oldest group first", 1, 0, L"zero"},
        {"name descending shows the future first", 0, 1, L"future"},
        {"name ascending shows the future first", 0, 0, L"future"},
    };
    for (const auto& c : cases) {
        std::vector<DirEntry> sorted = listing;
        quorl::app::SortListing(sorted, c.column, c.direction, nullptr);
        ASSERT_EQ(sorted.size(), 3u) << c.name;
        EXPECT_EQ(sorted[0].name, c.first) << c.name;
    }
}

}  // namespace
