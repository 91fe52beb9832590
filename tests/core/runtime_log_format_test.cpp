/*
 * Pins the exact text of runtime log lines and the rules for the events behind them.
 * BuildRuntimeEvent checks a name, its fields and a severity and stamps time and thread;
 * FormatEventRecord then turns the event and a process context into one JSON line. Tests that
 * compare whole lines overwrite the stamps first, so the expected text is fixed, while others look
 * only at the part they need. FindCriticalEntry, the escaping and the file names are tested on
 * their own.
 */
#include "core/runtime_log.h"

#include "core/version.h"
#include "tests/core/runtime_log_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using quorl::diag::BuildRuntimeEvent;
using quorl::diag::CriticalEntry;
using quorl::diag::EventField;
using quorl::diag::EventLineContext;
using quorl::diag::FindCriticalEntry;
using quorl::diag::FormatEventRecord;
using quorl::diag::RuntimeEvent;

// Passes the fields as a range whose end lies one past the last field. A refused event is recorded
// as a failure, but the test goes on with what was returned.
RuntimeEvent MakeEvent(const char* name, std::vector<EventField> fields, uint32_t severity = 0) {
    RuntimeEvent event;
    const bool built = BuildRuntimeEvent(name, fields.data(), fields.data() + fields.size(), severity, event);
    EXPECT_TRUE(built) << name;
    return event;
}

// The weekday stays 0 because SystemTimeToFileTime ignores it. EXPECT is used since ASSERT cannot
// be used in a function that returns a value.
uint64_t FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    st.wMilliseconds = ms;
    FILETIME ft{};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Takes the text between the fixed prefix and the next quote. The fallback text can equal no
// expected time, so a changed prefix shows up as a mismatch.
std::string UtcOfLine(const std::string& line) {
    const std::string prefix = "{\"schema\":1,\"utc\":\"";
    if (line.compare(0, prefix.size(), prefix) != 0) return "<no utc>";
    return line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size());
}

// The build comes from the constant, but the expected lines spell out the version 1.0.56 and hold
// only for that version.
const std::string kBuild = quorl::kBuildIdA;

TEST(RuntimeLogFormat, EventLineHasTheExactLayout) {
    // 0x80004005 is 2147500037 unsigned; printed as a signed 32-bit number it would come out
    // negative.
    RuntimeEvent event =
        MakeEvent("navigation_end", {{"generation", 7}, {"hresult", 0x80004005u}, {"error", 4294967295u}});
    // One millisecond is 10,000 units, so 9999 more units make 123.9999 ms, which rounding would
    // print as .124.
    event.utc = FileTimeOf(2024, 2, 29, 13, 45, 7, 123) + 9999;  // sub-millisecond part is cut, not rounded
    event.tick_ms = 123456789;
    event.thread_id = 77;
    event.seq = 5;
    const EventLineContext context{133000000000000000ull, 4242, "app"};
    const std::string expected =
        "{\"schema\":1,\"utc\":\"2024-02-29T13:45:07.123Z\",\"tick_ms\":123456789,\"session\":133000000000000000,"
        "\"pid\":4242,\"tid\":77,\"seq\":5,\"component\":\"app\",\"version\":\"1.0.56\",\"build\":\"" +
        kBuild +
        "\",\"event\":\"navigation_end\",\"severity\":0,\"data\":{\"generation\":7,\"hresult\":2147500037,"
        "\"error\":4294967295}}\n";
    // With 0 occurrences and no evidence text, both members are left out of the line.
    EXPECT_EQ(FormatEventRecord(event, 0, nullptr, context), expected);
}

TEST(RuntimeLogFormat, CriticalLineCarriesEvidenceAndOccurrencesBeforeData) {
    RuntimeEvent event = MakeEvent("preview_handler_failure", {{"hresult", 2147942405u}}, 2);
    event.utc = 116444736000000000ull;  // 1970-01-01
    event.tick_ms = 0;
    event.thread_id = 1;
    // The largest 64-bit value shows that all 20 digits are written and that no sign appears.
    event.seq = 18446744073709551615ull;
    const EventLineContext context{1, 2, "preview"};
    const std::string head = "{\"schema\":1,\"utc\":\"1970-01-01T00:00:00.000Z\",\"tick_ms\":0,\"session\":1,\"pid\":2,"
                             "\"tid\":1,\"seq\":18446744073709551615,\"component\":\"preview\",\"version\":\"1.0.56\","
                             "\"build\":\"" +
                             kBuild + "\",\"event\":\"preview_handler_failure\",\"severity\":2";
    // The event and count are the same in both calls, so the evidence word can come only from the
    // argument.
    EXPECT_EQ(FormatEventRecord(event, 3, "first", context),
              head + ",\"evidence\":\"first\",\"occurrences\":3,\"data\":{\"hresult\":2147942405}}\n");
    EXPECT_EQ(FormatEventRecord(event, 3, "last", context),
              head + ",\"evidence\":\"last\",\"occurrences\":3,\"data\":{\"hresult\":2147942405}}\n");
}

TEST(RuntimeLogFormat, DataMembersKeepTheCallersOrderAndNumbersAreUnsigned) {
    struct Case {
        const char* name;
        std::vector<EventField> fields;
        std::string data;
    };
    // The repeated_key case keeps both members: the formatter neither merges nor drops duplicates.
    // Twelve fields is the most that an event can hold.
    const std::vector<Case> cases = {
        {"no_fields", {}, "{}"},
        {"zero_and_max", {{"a", 0}, {"b", 18446744073709551615ull}}, "{\"a\":0,\"b\":18446744073709551615}"},
        {"zero_extended_code", {{"win32_error", 4294967295u}}, "{\"win32_error\":4294967295}"},
        {"repeated_key", {{"k", 1}, {"k", 2}}, "{\"k\":1,\"k\":2}"},
        {"twelve_fields",
         {{"f01", 1}, {"F-2", 20}, {"f_3", 300}, {"f4", 4000}, {"f5", 5}, {"f6", 6}, {"f7", 7}, {"f8", 8}, {"f9", 9},
          {"f10", 10}, {"f11", 11}, {"Z", 12}},
         "{\"f01\":1,\"F-2\":20,\"f_3\":300,\"f4\":4000,\"f5\":5,\"f6\":6,\"f7\":7,\"f8\":8,\"f9\":9,\"f10\":10,"
         "\"f11\":11,\"Z\":12}"},
    };
    for (const Case& c : cases) {
        const RuntimeEvent event = MakeEvent(c.name, c.fields);
        const std::string line = FormatEventRecord(event, 0, nullptr, EventLineContext{1, 1, "test"});
        // Only the end of the line is compared, because the head holds the time and thread of this
        // run.
        const std::string tail = ",\"data\":" + c.data + "}\n";
        // Guards the subtraction below, which would wrap for a line shorter than the tail.
        ASSERT_GE(line.size(), tail.size()) << c.name;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << c.name;
        // The parser expects no LF, so the last character is cut off. It accepts only the exact
        // layout, which checks the head of the line as well.
        const auto parsed = quorl::test::ParseEventLine(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(parsed.has_value()) << c.name << ": " << line;
        // The parser stores members in a vector, so repeated keys are counted separately.
        EXPECT_EQ(parsed->data.size(), c.fields.size()) << c.name;
    }
}

TEST(RuntimeLogFormat, UtcTextAgreesWithTheSystemCalendar) {
    struct Case {
        const char* name;
        uint64_t filetime;
        const char* utc;
    };
    // The Unix epoch is 11,644,473,600 seconds after the origin in 1601, times 10,000,000 units.
    // The last case has a five-digit year, which must not be cut to four.
    const Case cases[] = {
        {"origin", 0, "1601-01-01T00:00:00.000Z"},
        {"unix_epoch", 116444736000000000ull, "1970-01-01T00:00:00.000Z"},
        {"leap_day_2000", FileTimeOf(2000, 2, 29, 23, 59, 59, 999), "2000-02-29T23:59:59.999Z"},
        {"no_leap_2100", FileTimeOf(2100, 3, 1, 0, 0, 0, 0), "2100-03-01T00:00:00.000Z"},
        {"year_end", FileTimeOf(2026, 12, 31, 23, 59, 59, 1), "2026-12-31T23:59:59.001Z"},
        {"last_system_time", FileTimeOf(30827, 12, 31, 23, 59, 59, 999), "30827-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        RuntimeEvent event = MakeEvent("e", {});
        event.utc = c.filetime;
        EXPECT_EQ(UtcOfLine(FormatEventRecord(event, 0, nullptr, EventLineContext{})), c.utc) << c.name;
    }

    // A sweep over the whole range that FileTimeToSystemTime accepts.
    uint64_t state = 0x243F6A8885A308D3ull;
    // The fixed start value yields the same 5000 times on each run, so a failure can be repeated.
    for (int i = 0; i < 5000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift clears the top bit, since FileTimeToSystemTime refuses values with that bit
        // set.
        const uint64_t filetime = state >> 1;
        FILETIME ft{static_cast<DWORD>(filetime), static_cast<DWORD>(filetime >> 32)};
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << filetime;
        char expected[64];
        // %04u sets a minimum width, so years below 10000 get four digits and later ones five, as
        // the formatter must do.
        std::snprintf(expected, sizeof expected, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{st.wYear},
                      unsigned{st.wMonth}, unsigned{st.wDay}, unsigned{st.wHour}, unsigned{st.wMinute},
                      unsigned{st.wSecond}, unsigned{st.wMilliseconds});
        RuntimeEvent event = MakeEvent("e", {});
        event.utc = filetime;
        // ASSERT ends the sweep at the first mismatch instead of reporting up to 5000 of them.
        ASSERT_EQ(UtcOfLine(FormatEventRecord(event, 0, nullptr, EventLineContext{})), expected) << filetime;
    }
}

TEST(RuntimeLogFormat, JsonEscapeAsciiKeepsPrintableAsciiOnly) {
    struct Case {
        const char* name;
        std::wstring text;
        std::string ascii;
    };
    // Replacement works on single UTF-16 units: the tab, the LF and 0x7F in the controls case
    // become one underscore each, and a surrogate pair becomes two. Only quotes and backslashes
    // grow, by a backslash in front.
    const Case cases[] = {
        {"plain", L"20261016T005022Z-C715C169", "20261016T005022Z-C715C169"},
        {"quote_and_backslash", L"a\"b\\c", "a\\\"b\\\\c"},
        {"controls", L"a\tb\nc\x7F", "a_b_c_"},
        {"non_ascii", L"\x4E2D\x00E9x", "__x"},
        {"surrogate_pair_is_two_units", L"\xD83D\xDE00", "__"},
        {"space_and_tilde", L" ~", " ~"},
        {"empty", std::wstring(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::diag::JsonEscapeAscii(c.text), c.ascii) << c.name;
}

TEST(RuntimeLogFormat, BuildRuntimeEventAcceptsOnlyValidEvents) {
    const std::string name79(79, 'n');
    const std::string name80(80, 'n');
    const std::string key47(47, 'k');
    const std::string key48(48, 'k');
    // All twelve fields share one key, so the accepted case also shows that duplicate keys are
    // allowed.
    const std::vector<EventField> twelve(12, EventField{"k", 1});
    const std::vector<EventField> thirteen(13, EventField{"k", 1});
    struct Case {
        const char* label;
        const char* name;
        std::vector<EventField> fields;
        uint32_t severity;
        bool valid;
    };
    // The length, count and severity cases come in pairs on either side of a limit: 79 and 80
    // characters for names, 47 and 48 for keys, 12 and 13 fields, severity 2 and 3.
    const std::vector<Case> cases = {
        {"name_of_79", name79.c_str(), {}, 0, true},
        {"name_of_80", name80.c_str(), {}, 0, false},
        {"name_with_dot", "preview.failure", {}, 0, false},
        {"name_with_space", "a b", {}, 0, false},
        {"name_non_ascii", "caf\xC3\xA9", {}, 0, false},
        {"empty_name", "", {}, 0, false},
        {"null_name", nullptr, {}, 0, false},
        {"name_all_classes", "Az09-_", {}, 1, true},
        {"key_of_47", "e", {{key47.c_str(), 1}}, 0, true},
        {"key_of_48", "e", {{key48.c_str(), 1}}, 0, false},
        {"key_classes", "e", {{"Key-9_x", 1}}, 0, true},
        {"key_with_colon", "e", {{"a:b", 1}}, 0, false},
        {"empty_key", "e", {{"", 1}}, 0, false},
        {"null_key", "e", {{nullptr, 1}}, 0, false},
        {"twelve_fields", "e", twelve, 0, true},
        {"thirteen_fields", "e", thirteen, 0, false},
        {"severity_2", "e", {}, 2, true},
        {"severity_3", "e", {}, 3, false},
    };
    for (const Case& c : cases) {
        RuntimeEvent event;
        // For an empty vector data() may or may not be null; either way begin equals end, which
        // means no fields.
        const bool built =
            BuildRuntimeEvent(c.name, c.fields.data(), c.fields.data() + c.fields.size(), c.severity, event);
        EXPECT_EQ(built, c.valid) << c.label;
        // After a refusal the event's contents are not checked, so callers should not rely on
        // them.
        if (!built || !c.valid) continue;
        EXPECT_STREQ(event.name, c.name) << c.label;
        ASSERT_EQ(event.field_count, c.fields.size()) << c.label;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_STREQ(event.fields[i].key, c.fields[i].key) << c.label << " field " << i;
            EXPECT_EQ(event.fields[i].value, c.fields[i].value) << c.label << " field " << i;
        }
        EXPECT_EQ(event.severity, c.severity) << c.label;
        // Building does not number the event; seq is still 0 at this point.
        EXPECT_EQ(event.seq, 0u) << c.label;
        EXPECT_EQ(event.thread_id, GetCurrentThreadId()) << c.label;
    }

    RuntimeEvent event;
    const EventField one{"k", 1};
    EXPECT_FALSE(BuildRuntimeEvent("e", &one, nullptr, 0, event)) << "a range without an end";
    // One past a single object is a valid pointer to form, so the reversed range has a length of
    // -1 without reading outside the object.
    EXPECT_FALSE(BuildRuntimeEvent("e", &one + 1, &one, 0, event)) << "a reversed range";
    EXPECT_TRUE(BuildRuntimeEvent("e", nullptr, nullptr, 0, event)) << "no fields at all";
}

TEST(RuntimeLogFormat, BuildRuntimeEventStampsTimeOfTheCall) {
    FILETIME before_ft, after_ft;
    GetSystemTimeAsFileTime(&before_ft);
    const uint64_t tick_before = GetTickCount64();
    const RuntimeEvent event = MakeEvent("e", {});
    const uint64_t tick_after = GetTickCount64();
    GetSystemTimeAsFileTime(&after_ft);
    const uint64_t before = (static_cast<uint64_t>(before_ft.dwHighDateTime) << 32) | before_ft.dwLowDateTime;
    const uint64_t after = (static_cast<uint64_t>(after_ft.dwHighDateTime) << 32) | after_ft.dwLowDateTime;
    // The bounds include equality because both clocks advance in steps and often read the same
    // before and after the call.
    EXPECT_GE(event.utc, before);
    EXPECT_LE(event.utc, after);
    EXPECT_GE(event.tick_ms, tick_before);
    EXPECT_LE(event.tick_ms, tick_after);
}

// Two events match when their names agree and the keys error, code, hr, hresult, win32_error and
// reason agree in presence and value. Other fields, such as size, and the order of fields do not
// matter.
TEST(RuntimeLogFormat, FindCriticalEntryMatchesOnNameAndErrorKeys) {
    struct Case {
        const char* label;
        RuntimeEvent existing;
        RuntimeEvent incoming;
        bool match;
    };
    // A missing key differs from a key with value 0, as key_only_in_new shows. When a key repeats,
    // its last value counts: error 1 then 2 matches error 2, but error 2 then 1 does not. HR is
    // not one of the compared keys, so its values 1 and 2 still match.
    const std::vector<Case> cases = {
        {"same_name_no_keys", MakeEvent("f", {}, 2), MakeEvent("f", {}, 2), true},
        {"other_name", MakeEvent("f", {}, 2), MakeEvent("g", {}, 2), false},
        {"same_hresult", MakeEvent("f", {{"hresult", 5}}, 2), MakeEvent("f", {{"hresult", 5}}, 2), true},
        {"other_hresult", MakeEvent("f", {{"hresult", 5}}, 2), MakeEvent("f", {{"hresult", 6}}, 2), false},
        {"key_only_in_new", MakeEvent("f", {}, 2), MakeEvent("f", {{"code", 0}}, 2), false},
        {"key_only_in_old", MakeEvent("f", {{"reason", 1}}, 2), MakeEvent("f", {}, 2), false},
        {"other_fields_ignored", MakeEvent("f", {{"hr", 1}, {"size", 10}}, 2),
         MakeEvent("f", {{"size", 99}, {"hr", 1}}, 2), true},
        {"every_key_agrees",
         MakeEvent("f", {{"error", 1}, {"code", 2}, {"hr", 3}, {"hresult", 4}, {"win32_error", 5}, {"reason", 6}}, 2),
         MakeEvent("f", {{"reason", 6}, {"win32_error", 5}, {"hresult", 4}, {"hr", 3}, {"code", 2}, {"error", 1}}, 2),
         true},
        {"one_key_differs",
         MakeEvent("f", {{"error", 1}, {"code", 2}, {"hr", 3}, {"hresult", 4}, {"win32_error", 5}, {"reason", 6}}, 2),
         MakeEvent("f", {{"error", 1}, {"code", 2}, {"hr", 3}, {"hresult", 4}, {"win32_error", 5}, {"reason", 7}}, 2),
         false},
        {"last_occurrence_counts", MakeEvent("f", {{"error", 1}, {"error", 2}}, 2), MakeEvent("f", {{"error", 2}}, 2),
         true},
        {"earlier_occurrence_ignored", MakeEvent("f", {{"error", 2}, {"error", 1}}, 2),
         MakeEvent("f", {{"error", 2}}, 2), false},
        {"keys_are_case_sensitive", MakeEvent("f", {{"HR", 1}}, 2), MakeEvent("f", {{"HR", 2}}, 2), true},
    };
    for (const Case& c : cases) {
        // The unrelated entry comes first, so a search that simply returned the first element
        // would fail.
        std::vector<CriticalEntry> entries{CriticalEntry{MakeEvent("other", {}, 2), MakeEvent("other", {}, 2), 1},
                                           CriticalEntry{c.existing, c.existing, 1}};
        CriticalEntry* found = FindCriticalEntry(entries, c.incoming);
        // Comparing addresses shows that the result points into the vector itself and is not a
        // copy; such a pointer is good only until the vector reallocates.
        EXPECT_EQ(found, c.match ? &entries[1] : nullptr) << c.label;
    }
}

TEST(RuntimeLogFormat, FileNamesFollowComponentAndProcessId) {
    EXPECT_EQ(quorl::diag::RuntimeEventFileName("app", 4242), L"app-4242.jsonl");
    EXPECT_EQ(quorl::diag::RuntimeEventFileName("index-service", 7), L"index-service-7.jsonl");
    // The critical name is derived from the event name by putting .critical before .jsonl, so both
    // files of a process share the same component and process id.
    EXPECT_EQ(quorl::diag::CriticalFileNameFor(L"app-4242.jsonl"), L"app-4242.critical.jsonl");
}

}  // namespace
