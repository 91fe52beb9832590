/*
 * Feeds hand-packed change records to ParseNotifyRecords and compares both of its results: the
 * events it returns and the old name it leaves in its in-out argument. One table drives it, each
 * row giving the bytes, the recursive flag and the held name before and after. That held name is
 * the only state passing from one parse to the next, so a rename cut in two by a buffer boundary
 * can still be joined.
 */
#include "fs/dir_notify_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fs/dir_watch_test_support.h"

namespace {

using quorl::fs::DirNotifyEvent;
using quorl::test::watch::Ev;
using quorl::test::watch::PackRecords;

TEST(ParseNotifyRecords, TurnsRecordsIntoEvents) {
    struct Case {
        const char* name;
        std::string data;
        bool recursive;
        std::wstring held_before;
        std::vector<DirNotifyEvent> expected;
        std::wstring held_after;
    };
    const std::string two_adds = PackRecords({{1, L"a.txt"}, {1, L"b.txt"}});
    // PackRecords gives the last record of a pack a next offset of zero. Appending a second pack
    // therefore puts an intact record behind the end mark, where the walk must not reach it.
    std::string stops_at_zero_next = PackRecords({{3, L"first"}});
    stops_at_zero_next += PackRecords({{3, L"after"}});
    std::string overrun = PackRecords({{1, L"kept"}, {2, L"cut"}});
    // The second record claims a longer name than the data holds.
    const uint32_t huge = 4000;
    // The record for "cut" takes 12 header bytes and 6 name bytes, padded to 20, so size minus 20
    // is its start. The name length lies 8 bytes in, after the next offset and the action.
    std::memcpy(&overrun[overrun.size() - 20 + 8], &huge, 4);
    std::string odd_length = PackRecords({{1, L"ab"}});
    const uint32_t three_bytes = 3;
    // Three bytes hold one whole UTF-16 unit and half of another, so "ab" is expected to come out
    // as "a".
    std::memcpy(&odd_length[8], &three_bytes, 4);

    const Case cases[] = {
        {"fewer than 16 bytes give nothing", two_adds.substr(0, 15), false, std::wstring(), {}, std::wstring()},
        {"records in order", two_adds, false, std::wstring(), {Ev(1, L"a.txt"), Ev(1, L"b.txt")}, std::wstring()},
        {"rename pair, not recursive",
         PackRecords({{4, L"old"}, {5, L"new"}}),
         false,
         std::wstring(),
         {Ev(5, L"new", L"old")},
         std::wstring()},
        {"rename pair, recursive",
         PackRecords({{4, L"old"}, {5, L"new"}}),
         true,
         std::wstring(),
         {Ev(4, L"old"), Ev(5, L"new", L"old")},
         std::wstring()},
        {"new name without old name",
         PackRecords({{5, L"new"}}),
         false,
         std::wstring(),
         {Ev(5, L"new")},
         std::wstring()},
        {"old name held from an earlier read",
         PackRecords({{5, L"new"}}),
         false,
         L"earlier",
         {Ev(5, L"new", L"earlier")},
         std::wstring()},
        {"old name waits for the next read",
         PackRecords({{1, L"x"}, {4, L"old"}}),
         false,
         std::wstring(),
         {Ev(1, L"x")},
         L"old"},
        {"a later old name replaces the held one",
         PackRecords({{4, L"one"}, {4, L"two"}, {5, L"new"}}),
         false,
         L"zero",
         {Ev(5, L"new", L"two")},
         std::wstring()},
        {"zero next offset ends the walk",
         stops_at_zero_next,
         false,
         std::wstring(),
         {Ev(3, L"first")},
         std::wstring()},
        {"a record running past the data ends the walk",
         overrun,
         false,
         std::wstring(),
         {Ev(1, L"kept")},
         std::wstring()},
        {"a truncated last record is ignored",
         two_adds.substr(0, two_adds.size() - 4),
         false,
         std::wstring(),
         {Ev(1, L"a.txt")},
         std::wstring()},
        {"odd name length takes whole units", odd_length, false, std::wstring(), {Ev(1, L"a")}, std::wstring()},
        {"subfolder names pass unchanged",
         PackRecords({{2, L"sub\\gone"}}),
         true,
         std::wstring(),
         {Ev(2, L"sub\\gone")},
         std::wstring()},
    };
    for (const Case& c : cases) {
        // The parser changes the held name, so each case works on a copy and the table stays
        // constant.
        std::wstring held = c.held_before;
        const auto events = quorl::fs::ParseNotifyRecords(c.data.data(), c.data.size(), c.recursive, held);
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(held, c.held_after) << c.name;
    }
}

}  // namespace
