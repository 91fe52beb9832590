/*
 * Tests crash capture from the inside and from the outside. The formatting functions, the
 * breadcrumb ring, the retention pass and the crash-loop check are called directly in this
 * process, on fixed inputs or on folders filled with files whose sizes and last-write times are
 * set by MakeFile. Real faults happen in a child program: RunChild starts it with a mode and a
 * data folder, waits for its exit code, and ExpectSingleCapture or ExpectCapture then reads back
 * the files it left. The child is bracketed by two clock readings, which bound the time in the
 * capture names. This process must stay uninitialized throughout, since the first test depends on
 * that.
 */
#include "core/crash_capture.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "common/unique_handle.h"
#include "core/version.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueFind;
using quorl::common::UniqueKernelHandle;
using quorl::crash::BreadcrumbRing;
using quorl::crash::CrashRecordFields;
using quorl::crash::ProcessKind;
using quorl::test::TempDir;

// Unsigned 64-bit, so that sizes such as 300 * kMiB are computed without passing through int.
constexpr uint64_t kMiB = 1024 * 1024;
// FILETIME counts in steps of 100 ns, so one second is 10,000,000 of them; ages in seconds are
// multiplied by this before they are subtracted from Now().
constexpr uint64_t kSecond = 10000000;  // FILETIME units

// Every name and path these tests compare is ASCII.
std::string Narrow(const std::wstring& text) {
    // Used for failure messages and for matching names against narrow regular expressions. A
    // character outside ASCII becomes a question mark, so two different wide names could look the
    // same after this.
    std::string narrow;
    for (wchar_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

// The day of the week is left at 0 and nothing is validated, so the caller must pass a real date
// where it matters.
SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

// The current UTC time as one number in FILETIME units, so that ages can be subtracted and
// compared with plain arithmetic; ToFileTime splits it again.
uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The braces fill FILETIME in its declared order, low half first. The first cast keeps the low 32
// bits and drops the rest on purpose.
FILETIME ToFileTime(uint64_t value) { return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }

// ---- Fixture folders ----------------------------------------------------------------------------

// A file of the given size whose last-write time is `written`. Large sizes are made by moving the
// end of the file, which writes no data.
void MakeFile(const std::wstring& path, uint64_t size, uint64_t written) {
    // CREATE_NEW makes a name used twice in one fixture fail here instead of silently replacing
    // the first file. On a file system that ignores case, c01.json and C01.JSON are the same name
    // for this purpose.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    // An ASSERT needs a function that returns void and leaves only that function, so a caller goes
    // on after a failure here, with the test already marked as failed.
    ASSERT_TRUE(file.IsValid()) << Narrow(path) << " error " << GetLastError();
    // Up to 4096 bytes are really written. Size 0 gives an empty string, for which WriteFile is
    // not called at all.
    if (size <= 4096) {
        std::string bytes(static_cast<size_t>(size), 'x');
        DWORD done = 0;
        ASSERT_TRUE(bytes.empty() || WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    } else {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(size);
        ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file.Get()));
    }
    // The time is set last because writing or resizing the file changes its last-write time.
    // Retention and the crash-loop check are tested by this time, so it has to be the final
    // change.
    FILETIME time = ToFileTime(written);
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &time));
}

// Returns files and folders alike, sorted by name. A folder that is missing gives an empty set
// just as an empty one does, so a test that must tell them apart checks the folder's attributes
// first.
std::set<std::wstring> ListNames(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

// Opened the way a capture holds its marker: no sharing, gone when closed.
UniqueFile HoldMarker(const std::wstring& path) {
    // Share mode 0 makes another open of the same path fail while the handle lives, and that is
    // how a holder is noticed. OPEN_ALWAYS takes the path whether or not the file exists; closing
    // the handle removes it.
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr));
}

// A failed read marks the test as failed but does not stop it, so callers must cope with text that
// is empty or short.
std::string ReadText(const std::wstring& path) {
    std::string text;
    EXPECT_TRUE(quorl::test::ReadBytes(path, text)) << Narrow(path);
    return text;
}

// ---- Before initialization ---------------------------------------------------------------------

TEST(CrashCapture, BeforeInitializeCapturesWriteNothingAndStillLetFiltersHandle) {
    // This test process never initializes crash capture, so nothing may be written anywhere;
    // the result is still what an exception filter returns to handle the fault.
    EXPECT_EQ(quorl::crash::CaptureFatal(nullptr, "early"), EXCEPTION_EXECUTE_HANDLER);
    // Both pointers are null here as well: before initialization the call has to return its usual
    // answer without needing exception details or a context.
    EXPECT_EQ(quorl::crash::CaptureRecoverable(nullptr, nullptr), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_FALSE(quorl::crash::CrashLoopDetected());
    EXPECT_FALSE(quorl::crash::DetectCrashLoop());
}

// ---- Names, paths and kinds ---------------------------------------------------------------------

TEST(CrashNames, ProcessKindNames) {
    struct Row {
        int value;
        const wchar_t* name;
    };
    // 0 to 7 are the named kinds. 8 is the first value past them and 255 lies far outside, and
    // both must give "unknown" rather than index past a table.
    const Row rows[] = {{0, L"app"},           {1, L"index-service"}, {2, L"index-helper"}, {3, L"network-agent"},
                        {4, L"content-agent"}, {5, L"preview"},       {6, L"shell"},        {7, L"test"},
                        {8, L"unknown"},       {255, L"unknown"}};
    for (const Row& row : rows) {
        EXPECT_STREQ(quorl::crash::ProcessKindName(static_cast<ProcessKind>(row.value)), row.name) << row.value;
    }
}

TEST(CrashNames, JoinPath) {
    struct Row {
        const char* label;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* joined;
    };
    // One backslash is added unless the first part is empty or already ends in one. An empty
    // second part therefore still leaves a trailing backslash, and a trailing forward slash is
    // kept with a backslash added after it.
    const Row rows[] = {
        {"empty first part", L"", L"Crashes", L"Crashes"},
        {"plain folder", L"C:\\Data", L"Diagnostics", L"C:\\Data\\Diagnostics"},
        {"folder with backslash", L"C:\\", L"Quorl", L"C:\\Quorl"},
        {"slash is not a separator here", L"C:/Data/", L"x", L"C:/Data/\\x"},
        {"empty second part", L"C:\\Data", L"", L"C:\\Data\\"},
    };
    for (const Row& row : rows) EXPECT_EQ(quorl::diag::JoinPath(row.first, row.second), row.joined) << row.label;
}

TEST(CrashNames, SanitizedBuildIdKeepsTheLettersDigitsAndDashesOfThisBuild) {
    // This build's id holds only characters that may stand in a file name.
    EXPECT_EQ(quorl::crash::SanitizedBuildId(), quorl::kBuildId);
}

TEST(CrashNames, DefaultDataFoldersEndInQuorlUnderAnExistingFolder) {
    // 6 is the length of "\Quorl". The size assertion comes first because folder.size() - 6 would
    // wrap around for a shorter string and make substr throw.
    for (bool machine_wide : {false, true}) {
        std::wstring folder = quorl::crash::DefaultDataFolder(machine_wide);
        ASSERT_GT(folder.size(), 6u) << machine_wide;
        EXPECT_EQ(folder.substr(folder.size() - 6), L"\\Quorl") << machine_wide;
        // What stands before "\Quorl" must already exist as a folder; the Quorl folder itself need
        // not, as the function returns a path and this test creates nothing.
        DWORD attributes = GetFileAttributesW(folder.substr(0, folder.size() - 6).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << machine_wide;
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << machine_wide;
    }
    // The two settings must not share a folder, or captures of one would be counted and pruned
    // with those of the other.
    EXPECT_NE(quorl::crash::DefaultDataFolder(false), quorl::crash::DefaultDataFolder(true));
}

TEST(CrashNames, CaptureNames) {
    const std::wstring build = quorl::kBuildId;
    struct Row {
        const char* label;
        SYSTEMTIME utc;
        ProcessKind kind;
        DWORD pid;
        DWORD tid;
        int32_t counter;
        std::wstring name;
    };
    // The layout is time, kind, build, pid, tid, counter. The time has fixed widths, so year 999
    // becomes 0999 and 60 ms becomes 060, while pid, tid and counter are plain decimal without
    // padding. The third row uses the largest 32-bit pid and the largest int32_t counter, which
    // must still fit the buffer.
    const Row rows[] = {
        {"main program, first capture", Utc(2026, 10, 16, 0, 50, 22, 7), ProcessKind::App, 4242, 17, 1,
         L"20261016T005022.007Z-app-" + build + L"-4242-17-1"},
        {"padded year and fields", Utc(999, 1, 2, 3, 4, 5, 60), ProcessKind::IndexService, 8, 9, 12,
         L"09990102T030405.060Z-index-service-" + build + L"-8-9-12"},
        {"largest ids and counter", Utc(2030, 12, 31, 23, 59, 59, 999), ProcessKind::Shell, 4294967295u, 4294967294u,
         2147483647, L"20301231T235959.999Z-shell-" + build + L"-4294967295-4294967294-2147483647"},
        {"unknown kind", Utc(2026, 1, 1, 0, 0, 0, 0), static_cast<ProcessKind>(42), 1, 2, 3,
         L"20260101T000000.000Z-unknown-" + build + L"-1-2-3"},
    };
    for (const Row& row : rows) {
        wchar_t name[quorl::crash::kCaptureNameCapacity];
        EXPECT_TRUE(quorl::crash::FormatCaptureName(row.utc, row.kind, row.pid, row.tid, row.counter, name)) << row.label;
        EXPECT_EQ(std::wstring(name), row.name) << row.label;
    }
}

TEST(CrashNames, CaptureNamesSortByUtcTime) {
    // In time order; each step changes a different field across a boundary where a number grows
    // a digit, which only zero-padding keeps in order.
    const SYSTEMTIME times[] = {
        Utc(2026, 9, 30, 23, 59, 59, 999), Utc(2026, 10, 1, 0, 0, 0, 0),  Utc(2026, 10, 1, 0, 0, 0, 9),
        Utc(2026, 10, 1, 0, 0, 0, 10),     Utc(2026, 10, 1, 0, 0, 0, 100), Utc(2026, 10, 1, 0, 0, 9, 0),
        Utc(2026, 10, 1, 0, 0, 10, 0),     Utc(2026, 10, 1, 0, 9, 0, 0),   Utc(2026, 10, 1, 0, 10, 0, 0),
        Utc(2026, 10, 1, 9, 0, 0, 0),      Utc(2026, 10, 1, 10, 0, 0, 0),  Utc(2026, 10, 9, 0, 0, 0, 0),
        Utc(2026, 10, 10, 0, 0, 0, 0),     Utc(2027, 1, 1, 0, 0, 0, 0),
    };
    std::vector<std::wstring> names;
    // The process ids fall from 90000 to 77000 while the times rise, so a comparison that reached
    // the pid would come out the wrong way round. All of them keep five digits.
    for (size_t i = 0; i < std::size(times); ++i) {
        wchar_t name[quorl::crash::kCaptureNameCapacity];
        // Later captures of other processes may have smaller ids; time alone must decide.
        ASSERT_TRUE(quorl::crash::FormatCaptureName(times[i], ProcessKind::App, static_cast<DWORD>(90000 - i * 1000),
                                                    7, 1, name));
        names.emplace_back(name);
    }
    // Strict less-than between neighbours proves the whole order. Without padding, 9 ms would sort
    // after 10 ms, because the character 9 is greater than 1.
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_LT(names[i - 1], names[i]) << "capture " << i << ": " << Narrow(names[i - 1]) << " vs " << Narrow(names[i]);
    }
}

// ---- The JSON record and the text line ----------------------------------------------------------

const std::string kBuildA = quorl::kBuildIdA;

// The record is compared as a whole, so member order, spacing, line ends and number formats are
// all part of what is fixed here. RecordMembers and BreadcrumbItems depend on that same layout,
// and a change to it needs changes in all three places.
TEST(CrashRecord, RecordText) {
    struct Row {
        const char* label;
        CrashRecordFields fields;
        int breadcrumbs;
        std::string text;
    };
    CrashRecordFields fault;
    fault.event_id = L"20261016T005022.007Z-app-20261016T005022Z-C715C169-4242-17-1";
    // Differs on purpose from the time inside event_id (22.007 s against 23.125 s): the "utc"
    // member must come from this field and not from the capture's name.
    fault.utc = Utc(2026, 10, 16, 0, 50, 23, 125);
    fault.kind = ProcessKind::App;
    fault.pid = 4242;
    fault.tid = 17;
    fault.exception_code = 0xC0000005;
    // Written as 16 upper-case hex digits without a 0x prefix, unlike the exception code, which
    // has the prefix and eight digits.
    fault.exception_address = reinterpret_cast<const void*>(uintptr_t{0x00007FF6ABCD1234});
    fault.context = "wndproc";
    fault.recoverable = false;
    fault.dump_written = true;
    fault.uptime_ms = 98765;
    fault.os_major = 10;
    fault.os_minor = 0;
    fault.os_build = 19045;

    CrashRecordFields synthetic;
    synthetic.event_id = L"20260101T000000.000Z-shell-x-1-2-3";
    synthetic.utc = Utc(2026, 1, 1, 0, 0, 0, 1);
    synthetic.kind = ProcessKind::Shell;
    synthetic.pid = 1;
    synthetic.tid = 2;
    synthetic.exception_code = quorl::crash::kSyntheticExceptionCode;
    synthetic.exception_address = nullptr;
    // A null context must appear as "unknown" in the record; the text line follows the same rule.
    synthetic.context = nullptr;
    synthetic.recoverable = true;
    synthetic.dump_written = false;
    // The three os fields are left unset here, and the expected "0.0.0" shows that they start at
    // zero.
    synthetic.uptime_ms = 0;

    const Row rows[] = {
        {"fault with two breadcrumbs", fault, 2,
         "{\n  \"schema\":1,\n  \"event_id\":\"20261016T005022.007Z-app-20261016T005022Z-C715C169-4242-17-1\",\n"
         "  \"utc\":\"2026-10-16T00:50:23.125Z\",\n  \"version\":\"1.0.56\",\n  \"build_id\":\"" +
             kBuildA +
             "\",\n  \"role\":\"app\",\n  \"pid\":4242,\n  \"tid\":17,\n  \"exception_code\":\"0xC0000005\",\n"
             "  \"exception_address\":\"00007FF6ABCD1234\",\n  \"context\":\"wndproc\",\n  \"recoverable\":false,\n"
             "  \"dump_written\":true,\n  \"uptime_ms\":98765,\n  \"os\":\"10.0.19045\",\n"
             "  \"breadcrumbs\":[{\"seq\":1,\"tick\":1001,\"category\":1,\"action\":15,\"result\":-1},"
             "{\"seq\":2,\"tick\":1002,\"category\":1,\"action\":30,\"result\":-2}]\n}\n"},
        {"synthetic exception without context or breadcrumbs", synthetic, 0,
         "{\n  \"schema\":1,\n  \"event_id\":\"20260101T000000.000Z-shell-x-1-2-3\",\n"
         "  \"utc\":\"2026-01-01T00:00:00.001Z\",\n  \"version\":\"1.0.56\",\n  \"build_id\":\"" +
             kBuildA +
             "\",\n  \"role\":\"shell\",\n  \"pid\":1,\n  \"tid\":2,\n  \"exception_code\":\"0xE0000001\",\n"
             "  \"exception_address\":\"0000000000000000\",\n  \"context\":\"unknown\",\n  \"recoverable\":true,\n"
             "  \"dump_written\":false,\n  \"uptime_ms\":0,\n  \"os\":\"0.0.0\",\n  \"breadcrumbs\":[]\n}\n"},
    };
    for (const Row& row : rows) {
        BreadcrumbRing ring;
        // Breadcrumb i has action 15 * i, result -i and tick 1000 + i, so the second one is listed
        // as action 30, result -2, tick 1002. With a count of 0 the ring stays empty and the list
        // must be "[]".
        for (int i = 1; i <= row.breadcrumbs; ++i) {
            ring.Record(quorl::crash::kBreadcrumbWindowMessage, static_cast<uint32_t>(15 * i), -i,
                        static_cast<uint64_t>(1000 + i));
        }
        char buffer[quorl::crash::kCrashRecordBufferBytes];
        size_t length = quorl::crash::FormatCrashRecord(row.fields, ring, buffer);
        EXPECT_EQ(std::string(buffer, length), row.text) << row.label;
        // strlen stops at the first NUL, so equality shows that the text is terminated, holds no
        // NUL inside, and that the returned length leaves the terminator out.
        EXPECT_EQ(std::strlen(buffer), length) << row.label;
    }
}

// The breadcrumbs line of a record: the text between "breadcrumbs":[ and the closing bracket.
std::string BreadcrumbItems(const std::string& record) {
    // The end is searched from the back because the record closes with the list's bracket followed
    // by the closing brace. The last condition keeps the length below from wrapping; an empty
    // list, where both positions meet, passes and gives an empty string. "<malformed>" equals no
    // expected list, so a broken record fails the comparison.
    const std::string open = "  \"breadcrumbs\":[";
    size_t start = record.find(open);
    size_t end = record.rfind("]\n}\n");
    if (start == std::string::npos || end == std::string::npos || end < start + open.size()) return "<malformed>";
    return record.substr(start + open.size(), end - start - open.size());
}

TEST(CrashRecord, BreadcrumbsAreTheNewest64OldestFirst) {
    struct Row {
        const char* label;
        uint64_t recorded;
        uint64_t first_listed;
    };
    // Past 64 breadcrumbs the first one listed is recorded - 63: 65 gives 2 and 130 gives 67. For
    // "none" the first number is greater than the last, so the loop below builds an empty list.
    const Row rows[] = {
        {"none", 0, 1},           {"one", 1, 1},           {"ring almost full", 63, 1}, {"ring full", 64, 1},
        {"first one replaced", 65, 2}, {"wrapped twice", 130, 67},
    };
    for (const Row& row : rows) {
        BreadcrumbRing ring;
        for (uint64_t n = 1; n <= row.recorded; ++n) {
            // Record returns the sequence number it gave, and numbering starts at 1. Action,
            // result and tick are all derived from n, so an entry mixed together from two
            // breadcrumbs would show up in the text.
            EXPECT_EQ(ring.Record(1, static_cast<uint32_t>(n * 3), -static_cast<int32_t>(n), 5000 + n), n) << row.label;
        }
        std::string expected;
        for (uint64_t seq = row.first_listed; seq <= row.recorded; ++seq) {
            if (!expected.empty()) expected += ",";
            expected += "{\"seq\":" + std::to_string(seq) + ",\"tick\":" + std::to_string(5000 + seq) +
                        ",\"category\":1,\"action\":" + std::to_string(seq * 3) +
                        ",\"result\":-" + std::to_string(seq) + "}";
        }
        char buffer[quorl::crash::kCrashRecordBufferBytes];
        // The remaining fields keep their defaults because only the breadcrumb list is compared.
        CrashRecordFields fields;
        size_t length = quorl::crash::FormatCrashRecord(fields, ring, buffer);
        EXPECT_EQ(BreadcrumbItems(std::string(buffer, length)), expected) << row.label;
    }
}

TEST(CrashRecord, RingSlotsHoldOnlyTheirNewestBreadcrumb) {
    BreadcrumbRing ring;
    quorl::crash::Breadcrumb crumb;
    EXPECT_FALSE(ring.Read(1, crumb)) << "nothing recorded yet";
    // One more than the ring holds, so exactly one breadcrumb, the first, has been replaced.
    for (uint64_t n = 1; n <= 65; ++n) ring.Record(1, static_cast<uint32_t>(n), 0, n);
    EXPECT_EQ(ring.Newest(), 65u);
    // A breadcrumb is asked for by its number, and Read has to check that the slot still holds
    // that number instead of returning whatever is there now.
    EXPECT_FALSE(ring.Read(1, crumb)) << "breadcrumb 65 took slot 0 from breadcrumb 1";
    ASSERT_TRUE(ring.Read(65, crumb));
    EXPECT_EQ(crumb.seq, 65u);
    EXPECT_EQ(crumb.action, 65u);
    ASSERT_TRUE(ring.Read(2, crumb));
    EXPECT_EQ(crumb.action, 2u);
    // 66 is 64 past 2, so in a ring of 64 it maps to the slot that still holds breadcrumb 2. Read
    // must refuse it and not hand out the older entry.
    EXPECT_FALSE(ring.Read(66, crumb)) << "not recorded yet";
    // Numbering starts at 1, so 0 names no breadcrumb even though the ring is full.
    EXPECT_FALSE(ring.Read(0, crumb));
}

TEST(CrashRecord, TextLine) {
    struct Row {
        const char* label;
        const char* context;
        uint32_t code;
        uintptr_t address;
        DWORD pid;
        DWORD tid;
        std::string line;
    };
    // The code is padded to eight hex digits, so 1 becomes 0x00000001, and the address to sixteen.
    // Process and thread ids print as unsigned: 4294967295 must not turn into -1. The line ends
    // with CR and LF.
    const Row rows[] = {
        {"fault", "wndproc", 0xC0000005, 0x00007FF6ABCD1234, 4242, 17,
         "context=wndproc code=0xC0000005 address=00007FF6ABCD1234 pid=4242 tid=17 version=1.0.56 build=" + kBuildA +
             "\r\n"},
        {"no context, small code, null address", nullptr, 1, 0, 4294967295u, 0,
         "context=unknown code=0x00000001 address=0000000000000000 pid=4294967295 tid=0 version=1.0.56 build=" +
             kBuildA + "\r\n"},
    };
    for (const Row& row : rows) {
        char buffer[quorl::crash::kCrashLineBufferBytes];
        int length = quorl::crash::FormatCrashLine(row.context, row.code, reinterpret_cast<const void*>(row.address),
                                                   row.pid, row.tid, buffer);
        // The length is signed, and it must be known to be positive before the cast to size_t
        // below, where a negative value would become a huge one.
        ASSERT_GT(length, 0) << row.label;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), row.line) << row.label;
    }
}

// ---- Retention ----------------------------------------------------------------------------------

struct FixtureFile {
    std::wstring name;
    uint64_t size;
    uint64_t age_seconds;  // how long before the pass it was last written
    // For a folder, size and age are ignored; it keeps the time at which the test creates it.
    bool directory = false;
};

// Complete groups named c01, c02 ... (a .json and a .dmp each), the first the oldest.
std::vector<FixtureFile> Groups(int first, int last, uint64_t size = 512) {
    std::vector<FixtureFile> files;
    for (int i = first; i <= last; ++i) {
        wchar_t key[8];
        swprintf(key, std::size(key), L"c%02d", i);
        // Group 1 is 990 s old, group 2 is 980 s and group 14 is 860 s. The numbers must stay
        // below 100, or the age falls to zero and then wraps when cast. Rows that need something
        // older than all groups use 2000 or 3000 s, and 1 s for something newer.
        uint64_t age = static_cast<uint64_t>(1000 - i * 10);
        files.push_back({std::wstring(key) + L".json", 300, age});
        files.push_back({std::wstring(key) + L".dmp", size, age});
    }
    return files;
}

// Takes its first list by value and appends to that copy, so a list built once can be reused.
std::vector<FixtureFile> Plus(std::vector<FixtureFile> files, const std::vector<FixtureFile>& more) {
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

std::set<std::wstring> NamesOf(const std::vector<FixtureFile>& files) {
    std::set<std::wstring> names;
    for (const FixtureFile& file : files) names.insert(file.name);
    return names;
}

// Works on a copy and returns what should be left after a pass. A name that is not in the set is
// passed over without an error.
std::set<std::wstring> Without(std::set<std::wstring> names, std::initializer_list<const wchar_t*> gone) {
    for (const wchar_t* name : gone) names.erase(name);
    return names;
}

TEST(CrashRetention, OnePass) {
    // The rows fix two limits, ten capture groups and 200 MiB in total, with the oldest group
    // going first and the newest staying whatever its size. A group is the set of files that share
    // a base name, and it goes as a whole.
    struct Row {
        const char* label;
        std::vector<FixtureFile> files;
        std::set<std::wstring> remaining;
        const wchar_t* held = nullptr;  // a file held open during the pass, as a capture or pass would
        bool stop = false;
    };
    std::vector<Row> rows;
    rows.push_back({"ten groups stay", Groups(1, 10), NamesOf(Groups(1, 10))});
    rows.push_back({"eleven small groups: only the oldest goes", Groups(1, 11),
                    Without(NamesOf(Groups(1, 11)), {L"c01.json", L"c01.dmp"})});
    rows.push_back({"fourteen groups: the four oldest go", Groups(1, 14),
                    Without(NamesOf(Groups(1, 14)),
                            {L"c01.json", L"c01.dmp", L"c02.json", L"c02.dmp", L"c03.json", L"c03.dmp", L"c04.json",
                             L"c04.dmp"})});
    // 50 MiB and 250 MiB are 300 MiB together. Removing the old group still leaves 250 MiB, over
    // the limit, but the pass must stop there because the newest group is never removed.
    rows.push_back({"two groups of 300 MiB: the older goes, the larger newer one stays",
                    {{L"old.dmp", 50 * kMiB, 20}, {L"old.json", 300, 20}, {L"new.dmp", 250 * kMiB, 10}},
                    {L"new.dmp"}});
    rows.push_back({"one group over the limit is the newest and stays", {{L"big.dmp", 300 * kMiB, 10}}, {L"big.dmp"}});
    rows.push_back({"240 MiB in three groups: the oldest goes, 160 MiB stay",
                    {{L"a.dmp", 80 * kMiB, 30}, {L"b.dmp", 80 * kMiB, 20}, {L"c.dmp", 80 * kMiB, 10}},
                    {L"b.dmp", L"c.dmp"}});
    // The limit itself is allowed: 100 + 100 MiB is exactly 200 MiB, and the pass removes nothing.
    rows.push_back({"exactly 200 MiB stay", {{L"a.dmp", 100 * kMiB, 30}, {L"b.dmp", 100 * kMiB, 20}},
                    {L"a.dmp", L"b.dmp"}});
    {
        // c02 to c11 are ten groups, and "late" is the eleventh. Its .log is 1 s old, which makes
        // the group the newest although its .json is 2000 s old, so c02 at 980 s is the one to go.
        // Dated by the .json, "late" itself would go.
        auto files = Plus(Groups(2, 11), {{L"late.json", 300, 2000}, {L"late.log", 50, 1}});
        rows.push_back({"the newest file of a group dates it", files, Without(NamesOf(files), {L"c02.json", L"c02.dmp"})});
    }
    {
        // Eleven groups, of which "a" is the oldest. Its .txt neighbour must survive and must not
        // count either: its 250 MiB would push the total over the limit and cost further groups.
        auto files = Plus(Groups(2, 11), {{L"a.json", 300, 2000}, {L"a.log", 80, 2000}, {L"a.txt", 250 * kMiB, 3000}});
        rows.push_back({"a.json and a.log are one group; a.txt is no capture", files,
                        Without(NamesOf(files), {L"a.json", L"a.log"})});
    }
    {
        // Nine groups plus x and x.y make eleven, so the oldest, x, goes. If the base name were
        // cut at the first dot, both files would form one group, the count would be ten and
        // nothing would be removed.
        auto files = Plus(Groups(3, 11), {{L"x.json", 300, 3000}, {L"x.y.json", 300, 2000}});
        rows.push_back({"x.y.json belongs to the group x.y, not x", files, Without(NamesOf(files), {L"x.json"})});
    }
    {
        // The numbered groups start at 2 because C01.JSON could not be created beside c01.json
        // where names ignore case. Counted as captures, the two files would break both the number
        // and the size limit, so their survival shows that they are ignored.
        auto files = Plus(Groups(2, 11), {{L"C01.JSON", 300, 3000}, {L"C01.DMP", 300 * kMiB, 3000}});
        rows.push_back({"upper-case extensions are no captures", files, NamesOf(files)});
    }
    {
        // The folder is created during the test and so is newer than the ten groups. Counted as a
        // capture it would be an eleventh group and push out c02.
        auto files = Plus(Groups(2, 11), {{L"d.json", 0, 3000, true}});
        rows.push_back({"a folder named like a capture is skipped", files, NamesOf(files)});
    }
    {
        // Twelve groups are two too many. c01 is the oldest, but its marker is held open, so the
        // pass leaves it alone and takes the next two, c02 and c03. The held group still counts
        // towards ten: without it there would be eleven, and c02 alone would go.
        Row row{"a capture still being written is skipped", Groups(1, 12),
                Without(NamesOf(Groups(1, 12)), {L"c02.json", L"c02.dmp", L"c03.json", L"c03.dmp"})};
        row.held = L"c01.writing";
        row.remaining.insert(L"c01.writing");
        rows.push_back(row);
    }
    {
        // Twelve groups exceed the limit, yet nothing may go: a pass that cannot get the folder's
        // lock file must give up instead of deleting alongside the other one.
        Row row{"another pass holds the folder lock", Groups(1, 12), NamesOf(Groups(1, 12))};
        row.held = L"retention.lock";
        row.remaining.insert(L"retention.lock");
        rows.push_back(row);
    }
    {
        // The event is already set when the pass begins, so it must end before its first deletion
        // although two groups are due.
        Row row{"a set stop event ends the pass", Groups(1, 12), NamesOf(Groups(1, 12))};
        row.stop = true;
        rows.push_back(row);
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir temp;
        const std::wstring folder = temp.Path();
        // Read once per row, so the ages of all files count from the same moment and their order
        // does not depend on how long the setup takes.
        const uint64_t now = Now();
        for (const FixtureFile& file : row.files) {
            const std::wstring path = folder + L"\\" + file.name;
            if (file.directory) {
                ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            } else {
                MakeFile(path, file.size, now - file.age_seconds * kSecond);
            }
        }
        // Declared after temp, so it is destroyed first: the handle closes, and the marker goes
        // with it, before the folder object is torn down. It stays open past the listing below,
        // which is why the held name is part of the expected set.
        UniqueFile held;
        if (row.held != nullptr) {
            held = HoldMarker(folder + L"\\" + row.held);
            ASSERT_TRUE(held.IsValid());
        }
        // A manual-reset event stays set when it is looked at, so it does not matter how often the
        // pass checks it.
        UniqueKernelHandle stop(CreateEventW(nullptr, TRUE, row.stop ? TRUE : FALSE, nullptr));
        ASSERT_TRUE(stop.IsValid());

        quorl::crash::Maintenance maintenance;
        maintenance.folder = folder;
        // Runs on this thread and returns when the pass is over, so the folder can be listed right
        // after it.
        maintenance.ApplyRetention(stop.Get());

        // The locks of the pass are gone with it.
        EXPECT_EQ(ListNames(folder), row.remaining);
    }
}

TEST(CrashRetention, WithoutAFolderNothingHappens) {
    quorl::crash::Maintenance maintenance;
    maintenance.ApplyRetention(nullptr);  // must neither crash nor touch the current folder
    EXPECT_FALSE(quorl::test::FileExists(L"retention.lock"));
}

// ---- Crash loops --------------------------------------------------------------------------------

std::wstring LoopCaptureName(int i, const wchar_t* kind, const std::wstring& build, const wchar_t* extension) {
    // i becomes the last digit of the seconds, so it must be from 0 to 9: 3 gives
    // 20261016T005023.000Z. The date is the same in all tests because the age that counts is the
    // file's last-write time, not the time in its name.
    return L"20261016T00502" + std::to_wstring(i) + L".000Z-" + kind + L"-" + build + L"-100-200-1" + extension;
}

TEST(CrashLoop, RecentCapturesOfTheMainProgramOfThisBuild) {
    const std::wstring build = quorl::crash::SanitizedBuildId();
    struct Capture {
        const wchar_t* kind;
        std::wstring build;
        const wchar_t* extension;
        int64_t age;  // FILETIME units before now; negative is in the future
    };
    // Signed, because ages are signed here: the subtraction below must also work for a file dated
    // in the future.
    const int64_t window = static_cast<int64_t>(quorl::crash::kCrashLoopWindow100ns);
    struct Row {
        const char* label;
        std::vector<Capture> captures;
        bool loop;
    };
    // A loop means three .json captures of the main program and of this build within the window,
    // whose far edge is included: an age of window counts and window + 1 does not. In the last row
    // all five files are recent, but just two have the right kind, build and extension, so the
    // answer is false.
    const Row rows[] = {
        {"three recent", {{L"app", build, L".json", 0}, {L"app", build, L".json", 60 * kSecond},
                          {L"app", build, L".json", 120 * kSecond}}, true},
        {"two recent", {{L"app", build, L".json", 0}, {L"app", build, L".json", 60 * kSecond}}, false},
        {"one exactly 600 s old still counts",
         {{L"app", build, L".json", 0}, {L"app", build, L".json", 1}, {L"app", build, L".json", window}}, true},
        {"one just over 600 s old does not",
         {{L"app", build, L".json", 0}, {L"app", build, L".json", 1}, {L"app", build, L".json", window + 1}}, false},
        {"one dated in the future does not",
         {{L"app", build, L".json", 0}, {L"app", build, L".json", 1}, {L"app", build, L".json", -1}}, false},
        {"other kinds, other builds and dumps do not",
         {{L"app", build, L".json", 0}, {L"app", build, L".json", 1}, {L"index-service", build, L".json", 2},
          {L"app", L"20250101T000000Z-00000000", L".json", 3}, {L"app", build, L".dmp", 4}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir temp;
        const uint64_t now = Now();
        int i = 0;
        for (const Capture& capture : row.captures) {
            // The counter keeps the names apart, as CREATE_NEW requires. Subtracting in signed
            // arithmetic turns an age of -1 into a time one unit after now.
            MakeFile(temp.Child(LoopCaptureName(i++, capture.kind, capture.build, capture.extension)), 10,
                     static_cast<uint64_t>(static_cast<int64_t>(now) - capture.age));
        }
        // The check gets the same now that dated the files. With its own clock reading, the rows
        // that differ by a single 100 ns unit could not be tested.
        EXPECT_EQ(quorl::crash::CrashLoopInFolder(temp.Path(), ToFileTime(now)), row.loop);
    }
    TempDir temp;
    // A folder that does not exist is not an error: it holds no captures, so there is no loop.
    EXPECT_FALSE(quorl::crash::CrashLoopInFolder(temp.Child(L"missing"), ToFileTime(Now())));
}

// ---- Real processes -----------------------------------------------------------------------------

constexpr DWORD kChildTimeoutMs = 120000;
using quorl::test::kChildKilled;

std::wstring ChildProgram() { return quorl::test::SiblingProgram(L"quorl_crash_child.exe"); }

struct ChildRun {
    // Stays at this value when the child could not be started or had to be killed, so that the
    // tests' exit code checks have something definite to compare with.
    DWORD exit_code = kChildKilled;
    DWORD pid = 0;
    // Clock readings from just before the launch and just after the end, at the same millisecond
    // precision as capture names. The second stays zero when the run failed.
    SYSTEMTIME started = {};
    SYSTEMTIME ended = {};
};

// Keeps a path with spaces together as one argument. Quotes inside the text are not escaped, and a
// trailing backslash would swallow the closing quote, so neither may occur.
std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Runs the child to its end; a child that hangs is killed, so a test never waits for ever.
ChildRun RunChild(const std::wstring& mode, const std::wstring& root, const std::wstring& more = L"") {
    ChildRun run;
    std::wstring command = Quoted(ChildProgram()) + L" " + mode + L" " + Quoted(root);
    // Appended as it stands, so a caller that passes a path here has to quote it first, as the
    // init-fail test does.
    if (!more.empty()) command += L" " + more;
    GetSystemTime(&run.started);
    const quorl::test::ChildResult child = quorl::test::RunChildProcess(command, kChildTimeoutMs);
    run.pid = child.pid;
    if (!child.started) {
        // ADD_FAILURE records the failure without leaving the function, which returns a value and
        // so cannot use ASSERT.
        ADD_FAILURE() << "cannot start " << Narrow(command) << ": error " << child.start_error;
        return run;
    }
    if (child.timed_out) {
        ADD_FAILURE() << Narrow(mode) << ": the child did not end and was killed";
        return run;
    }
    run.exit_code = child.exit_code;
    // The child ends with this code when a capture allocated on the thread that made it.
    constexpr DWORD kAllocatedInCapture = 114;
    // Checked here so that the rule covers all modes the tests run: after a fault the heap may be
    // damaged or its lock held, and a capture that allocated could hang or fault again.
    EXPECT_NE(run.exit_code, kAllocatedInCapture) << Narrow(mode) << ": the capture allocated memory";
    GetSystemTime(&run.ended);
    return run;
}

std::wstring CrashFolderOf(const std::wstring& root) { return root + L"\\Diagnostics\\Crashes"; }

// The captures in a crash folder: base name to the extensions present.
std::map<std::wstring, std::set<std::wstring>> Captures(const std::wstring& crash_folder) {
    std::map<std::wstring, std::set<std::wstring>> captures;
    for (const std::wstring& name : ListNames(crash_folder)) {
        // Capture names hold a dot before their milliseconds, so the extension starts at the last
        // dot. A leftover marker or lock also shows up: retention.lock becomes the entry
        // "retention" with ".lock", which spoils the count a test expects. A name with no dot at
        // all is kept whole with an empty extension.
        size_t dot = name.rfind(L'.');
        captures[name.substr(0, dot)].insert(dot == std::wstring::npos ? L"" : name.substr(dot));
    }
    return captures;
}

// The members of a record, in order, one per line as the record is laid out. String values
// lose their quotes.
std::vector<std::pair<std::string, std::string>> RecordMembers(const std::string& record) {
    std::vector<std::pair<std::string, std::string>> members;
    size_t at = 0;
    while (at < record.size()) {
        size_t end = record.find('\n', at);
        if (end == std::string::npos) end = record.size();
        std::string line = record.substr(at, end - at);
        at = end + 1;
        // Members are told by their indent of two spaces and a quote, which skips the lines with
        // the outer braces. This is no general JSON parser: it does not undo escapes, and it
        // returns the breadcrumb list as raw text because the list stands on one line.
        if (line.rfind("  \"", 0) != 0) continue;
        size_t colon = line.find("\":");
        if (colon == std::string::npos) continue;
        // For a line holding the member "pid" with 4242, the search finds the closing quote at
        // index 6, so the key is the 3 characters from index 3 and the value starts at index 8.
        // The trailing comma is cut first, as the closing quote of a string is the last character
        // only then.
        std::string key = line.substr(3, colon - 3);
        std::string value = line.substr(colon + 2);
        if (!value.empty() && value.back() == ',') value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        members.emplace_back(key, value);
    }
    return members;
}

std::string Member(const std::vector<std::pair<std::string, std::string>>& members, const std::string& key) {
    // Returns the first match. "<missing>" stands in for an absent member, so a comparison fails
    // with a readable text instead of ending the test program.
    for (const auto& [name, value] : members) {
        if (name == key) return value;
    }
    return "<missing>";
}

std::string FormatUtc(const SYSTEMTIME& t) {
    char text[32];
    // The same fixed-width form as the start of a capture name, so comparing the strings compares
    // the times. It is built here on its own, so that an error in FormatCaptureName cannot hide
    // itself.
    snprintf(text, sizeof text, "%04u%02u%02uT%02u%02u%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond, t.wMilliseconds);
    return text;
}

// What one complete capture of a child says, checked against what every capture must hold.
struct CaptureFacts {
    // Handed back through a reference because the checking functions use ASSERT and must return
    // void. If one of them stops early, members stays empty and Member answers "<missing>" for
    // each key.
    std::wstring name;
    std::vector<std::pair<std::string, std::string>> members;
    std::set<std::wstring> extensions;
};

void ExpectCapture(const ChildRun& run, const std::wstring& crash_folder, const std::wstring& name,
                   const std::set<std::wstring>& extensions, int32_t counter, CaptureFacts& facts) {
    SCOPED_TRACE(Narrow(name));
    facts.name = name;
    facts.extensions = extensions;
    // The groups are time, pid, tid and counter. The build id goes into the pattern unescaped,
    // which works because it holds just letters, digits and dashes.
    const std::regex pattern("(\\d{8}T\\d{6}\\.\\d{3}Z)-test-" + kBuildA + "-(\\d+)-(\\d+)-(\\d+)");
    std::smatch match;
    const std::string narrow = Narrow(name);
    ASSERT_TRUE(std::regex_match(narrow, match, pattern));
    EXPECT_EQ(match[2].str(), std::to_string(run.pid));
    // Captures of one process are numbered from 1, so the caller passes the position it expects.
    EXPECT_EQ(match[4].str(), std::to_string(counter));
    // Names sort by UTC time, so the capture's name lies between the start and the end of the child.
    EXPECT_LE(FormatUtc(run.started), match[1].str());
    EXPECT_GE(FormatUtc(run.ended), match[1].str());

    std::string record = ReadText(crash_folder + L"\\" + name + L".json");
    EXPECT_EQ(record.rfind("{\n", 0), 0u);
    // Must hold before the next line, where size() - 4 would wrap for a shorter text. The ending
    // shows that the record was written to its last byte.
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record.substr(record.size() - 4), "]\n}\n");
    facts.members = RecordMembers(record);
    std::vector<std::string> keys;
    for (const auto& member : facts.members) keys.push_back(member.first);
    const std::vector<std::string> expected_keys = {
        "schema", "event_id", "utc",  "version", "build_id", "role",        "pid",          "tid",
        "exception_code", "exception_address", "context", "recoverable", "dump_written", "uptime_ms", "os",
        "breadcrumbs"};
    // A vector comparison, so a member that is missing, doubled, added or moved fails here.
    EXPECT_EQ(keys, expected_keys);
    EXPECT_EQ(Member(facts.members, "schema"), "1");
    // The id inside the record is the base name of its files, so a record can be matched to its
    // dump even after it has been copied elsewhere.
    EXPECT_EQ(Member(facts.members, "event_id"), narrow);
    EXPECT_EQ(Member(facts.members, "version"), quorl::kProgramVersionA);
    EXPECT_EQ(Member(facts.members, "build_id"), kBuildA);
    EXPECT_EQ(Member(facts.members, "role"), "test");
    EXPECT_EQ(Member(facts.members, "pid"), std::to_string(run.pid));
    // The record is written after the dump, so its time is the capture's or later.
    std::string utc = Member(facts.members, "utc");
    EXPECT_TRUE(std::regex_match(utc, std::regex("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z"))) << utc;
    // The major version may not start with 0, so the "0.0.0" of unset fields is rejected.
    EXPECT_TRUE(std::regex_match(Member(facts.members, "os"), std::regex("[1-9]\\d*\\.\\d+\\.\\d+")))
        << "RtlGetVersion works on every system this runs on";

    // What the record says about the dump has to agree with what lies in the folder, in both
    // directions.
    const bool dump = extensions.count(L".dmp") != 0;
    EXPECT_EQ(Member(facts.members, "dump_written"), dump ? "true" : "false");
    if (dump) {
        std::string bytes = ReadText(crash_folder + L"\\" + name + L".dmp");
        // The signature with which a minidump file begins.
        EXPECT_EQ(bytes.substr(0, 4), "MDMP");
    }
}

// The only capture of a crash folder, which must be complete: a record and exactly one of a
// dump or a text line, no marker, no lock.
void ExpectSingleCapture(const ChildRun& run, const std::wstring& root, const std::set<std::wstring>& extensions,
                         CaptureFacts& facts) {
    const std::wstring folder = CrashFolderOf(root);
    auto captures = Captures(folder);
    // An ASSERT and not an EXPECT, since begin() of an empty map must not be dereferenced below.
    ASSERT_EQ(captures.size(), 1u) << "files: " << captures.size();
    // Comparing the full set also catches a marker left beside the record, as it shares the
    // capture's base name.
    EXPECT_EQ(captures.begin()->second, extensions);
    ExpectCapture(run, folder, captures.begin()->first, captures.begin()->second, 1, facts);
}

TEST(CrashChild, AccessViolationIsCapturedByTheUnhandledExceptionFilter) {
    TempDir temp;
    ChildRun run = RunChild(L"av", temp.Path());
    // The capture must not replace the exit code: the process still ends with the code of its
    // exception, as it would without a capture.
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    CaptureFacts facts;
    ExpectSingleCapture(run, temp.Path(), {L".dmp", L".json"}, facts);
    EXPECT_EQ(Member(facts.members, "context"), "unhandled");
    EXPECT_EQ(Member(facts.members, "exception_code"), "0xC0000005");
    EXPECT_NE(Member(facts.members, "exception_address"), "0000000000000000");
    EXPECT_TRUE(std::regex_match(Member(facts.members, "exception_address"), std::regex("[0-9A-F]{16}")));
    EXPECT_EQ(Member(facts.members, "recoverable"), "false");
    // Two window messages were recorded before the fault: WM_PAINT and WM_TIMER.
    const std::regex crumbs("\\[\\{\"seq\":1,\"tick\":\\d+,\"category\":1,\"action\":15,\"result\":0\\},"
                            "\\{\"seq\":2,\"tick\":\\d+,\"category\":1,\"action\":275,\"result\":0\\}\\]");
    EXPECT_TRUE(std::regex_match(Member(facts.members, "breadcrumbs"), crumbs)) << Member(facts.members, "breadcrumbs");
}

TEST(CrashChild, TerminateIsCapturedAndEndsWithExitCode3) {
    // Both ways of ending must reach the same capture: the same context, the same synthetic code
    // and the same exit code.
    for (const wchar_t* mode : {L"terminate", L"throw"}) {
        SCOPED_TRACE(Narrow(mode));
        TempDir temp;
        ChildRun run = RunChild(mode, temp.Path());
        EXPECT_EQ(run.exit_code, quorl::crash::kTerminateExitCode);
        CaptureFacts facts;
        ExpectSingleCapture(run, temp.Path(), {L".dmp", L".json"}, facts);
        EXPECT_EQ(Member(facts.members, "context"), "terminate");
        EXPECT_EQ(Member(facts.members, "exception_code"), "0xE0000001");
        // The synthetic exception is placed where the capture was asked for.
        EXPECT_NE(Member(facts.members, "exception_address"), "0000000000000000");
        EXPECT_EQ(Member(facts.members, "recoverable"), "false");
    }
}

TEST(CrashChild, OnlyTheFirstFatalCaptureIsWritten) {
    TempDir temp;
    ChildRun run = RunChild(L"fatal-twice", temp.Path());
    // The child ends normally after both requests; the single capture with counter 1 shows that
    // the second request left no files behind.
    EXPECT_EQ(run.exit_code, 0u);
    CaptureFacts facts;
    ExpectSingleCapture(run, temp.Path(), {L".dmp", L".json"}, facts);
    EXPECT_EQ(Member(facts.members, "context"), "unknown");
    EXPECT_EQ(Member(facts.members, "exception_code"), "0xE0000001");
    EXPECT_EQ(Member(facts.members, "exception_address"), "0000000000000000");
    EXPECT_EQ(Member(facts.members, "breadcrumbs"), "[]");
}

TEST(CrashChild, AFailedMinidumpLeavesTheTextLineInstead) {
    TempDir temp;
    ChildRun run = RunChild(L"no-dump", temp.Path());
    EXPECT_EQ(run.exit_code, 0u);
    CaptureFacts facts;
    ExpectSingleCapture(run, temp.Path(), {L".json", L".log"}, facts);
    EXPECT_EQ(Member(facts.members, "dump_written"), "false");
    std::string line = ReadText(CrashFolderOf(temp.Path()) + L"\\" + facts.name + L".log");
    // The thread id is known only to the child, so it is taken from the record. That also checks
    // that the line and the record name the same thread.
    EXPECT_EQ(line, "context=unknown code=0xE0000001 address=0000000000000000 pid=" + std::to_string(run.pid) +
                        " tid=" + Member(facts.members, "tid") + " version=1.0.56 build=" + kBuildA + "\r\n");
}

TEST(CrashChild, RecoverableCapturesLetTheProcessContinue) {
    TempDir temp;
    ChildRun run = RunChild(L"recoverable", temp.Path());
    EXPECT_EQ(run.exit_code, 0u) << "the process ran on after both faults";
    const std::wstring folder = CrashFolderOf(temp.Path());
    auto captures = Captures(folder);
    ASSERT_EQ(captures.size(), 2u);
    // The map is sorted by name and names start with the time, so the counters must come out as 1
    // and 2. When both captures fall in one millisecond on one thread, the counter at the end of
    // the name decides.
    int32_t counter = 1;
    for (const auto& [name, extensions] : captures) {
        EXPECT_EQ(extensions, (std::set<std::wstring>{L".dmp", L".json"}));
        CaptureFacts facts;
        // Sorted by name, the first capture comes first.
        ExpectCapture(run, folder, name, extensions, counter++, facts);
        EXPECT_EQ(Member(facts.members, "context"), "shell-context-menu");
        EXPECT_EQ(Member(facts.members, "exception_code"), "0xE0000123");
        EXPECT_EQ(Member(facts.members, "recoverable"), "true");
    }
}

TEST(CrashChild, RecordHoldsTheNewest64Breadcrumbs) {
    TempDir temp;
    ChildRun run = RunChild(L"breadcrumbs", temp.Path(), L"70");
    EXPECT_EQ(run.exit_code, 0u);
    CaptureFacts facts;
    ExpectSingleCapture(run, temp.Path(), {L".dmp", L".json"}, facts);
    EXPECT_EQ(Member(facts.members, "context"), "wndproc");
    std::string expected = "\\[";
    // 70 are recorded and 64 kept, so the list starts at 70 - 63 = 7. The first entry expected has
    // action 256 + 7 = 263 and result -7. Braces and brackets are escaped because the text is used
    // as a regular expression.
    for (int seq = 7; seq <= 70; ++seq) {
        if (seq > 7) expected += ",";
        expected += "\\{\"seq\":" + std::to_string(seq) + ",\"tick\":\\d+,\"category\":1,\"action\":" +
                    std::to_string(0x100 + seq) + ",\"result\":-" + std::to_string(seq) + "\\}";
    }
    expected += "\\]";
    EXPECT_TRUE(std::regex_match(Member(facts.members, "breadcrumbs"), std::regex(expected)))
        << Member(facts.members, "breadcrumbs");
}

TEST(CrashChild, InitializeStartsTheRuntimeLogNamedAfterTheProcessKind) {
    struct Row {
        int kind;
        const wchar_t* component;
    };
    for (const Row& row : {Row{7, L"test"}, Row{0, L"app"}, Row{1, L"index-service"}}) {
        SCOPED_TRACE(Narrow(row.component));
        TempDir temp;
        ChildRun run = RunChild(L"init", temp.Path(), std::to_wstring(row.kind));
        EXPECT_EQ(run.exit_code, 0u);
        EXPECT_TRUE(quorl::test::FileExists(temp.Path() + L"\\Diagnostics\\Runtime\\" + row.component + L"-" +
                                            std::to_wstring(run.pid) + L".jsonl"));
        // The folder is checked before its content, because Captures also returns nothing for a
        // folder that was never created.
        DWORD attributes = GetFileAttributesW(CrashFolderOf(temp.Path()).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(Captures(CrashFolderOf(temp.Path())).empty());
    }
}

TEST(CrashChild, SecondInitializeInstallsNothingAgain) {
    TempDir temp;
    // The child itself judges the second call and reports through its exit code, so there is
    // nothing to look for in the folder.
    EXPECT_EQ(RunChild(L"init-twice", temp.Path()).exit_code, 0u);
}

TEST(CrashChild, UnpreparedDataFolderMeansNoCaptureAndNoLog) {
    TempDir temp;
    const std::wstring root = temp.Child(L"data");
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\Diagnostics").c_str(), nullptr));
    // A file where the crash folder belongs.
    ASSERT_TRUE(quorl::test::WriteBytes(CrashFolderOf(root), "not a folder"));
    const std::wstring good = temp.Child(L"good");
    // The broken folder goes first and the usable one as the extra argument. The test never
    // creates "good", so its crash folder can only come from the child.
    ChildRun run = RunChild(L"init-fail", root, Quoted(good));
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(ListNames(root + L"\\Diagnostics"), (std::set<std::wstring>{L"Crashes"}))
        << "neither the runtime log nor a capture left anything";
    // The file in the way must be neither replaced nor written to.
    EXPECT_EQ(ReadText(CrashFolderOf(root)), "not a folder");
    // A later call with a usable folder succeeds.
    DWORD attributes = GetFileAttributesW(CrashFolderOf(good).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Turns an empty folder into a junction to target, the mount-point form of a reparse point.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // Backup semantics are needed to open a folder at all, and the reparse flag opens the link
    // itself instead of following it. The handle closes when the function returns.
    UniqueFile folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT substitute_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT print_bytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    // Tag, data length, reserved; then the offsets and lengths of both names; then the names,
    // each followed by a NUL.
    std::vector<char> buffer(16 + substitute_bytes + 2 + print_bytes + 2, '\0');
    // Fields are copied to byte positions, so no structure declaration is needed. Bytes 6 and 7,
    // the reserved field, are not written and keep the zero from the buffer's construction.
    auto put = [&](size_t at, const void* value, size_t size) { std::memcpy(buffer.data() + at, value, size); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Counts what follows the first 8 bytes. For the target C:\T the substitute name takes 16
    // bytes and the print name 8, so the buffer is 16 + 16 + 2 + 8 + 2 = 44 bytes, the data length
    // is 36 and the print name's offset is 18.
    const USHORT data_length = static_cast<USHORT>(buffer.size() - 8);
    const USHORT substitute_offset = 0;
    const USHORT print_offset = static_cast<USHORT>(substitute_bytes + 2);
    put(0, &tag, 4);
    put(4, &data_length, 2);
    put(8, &substitute_offset, 2);
    put(10, &substitute_bytes, 2);
    put(12, &print_offset, 2);
    put(14, &print_bytes, 2);
    put(16, substitute.data(), substitute_bytes);
    // Both offsets count from the start of the names, which begin at byte 16, hence the sum.
    put(16 + print_offset, target.data(), print_bytes);
    DWORD returned = 0;
    return DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                           nullptr, 0, &returned, nullptr) != FALSE;
}

TEST(CrashChild, DataFolderThatIsAJunctionIsRefused) {
    QUORL_SKIP_UNDER_WINE("Wine 8 cannot create junctions (FSCTL_SET_REPARSE_POINT fails); on Windows Initialize "
                          "returns false for a junction data folder and writes nothing through it");
    TempDir temp;
    const std::wstring target = temp.Child(L"target");
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    const std::wstring link = temp.Child(L"link");
    ASSERT_TRUE(MakeJunction(link, target)) << GetLastError();
    ChildRun run = RunChild(L"init-fail", link);
    EXPECT_EQ(run.exit_code, 0u);
    // Looks at the target itself, so anything written through the link would be found here.
    EXPECT_TRUE(ListNames(target).empty());
}

TEST(CrashChild, CrashLoopOfTheMainProgram) {
    const std::wstring build = quorl::crash::SanitizedBuildId();
    struct Row {
        const char* label;
        int recent_app_captures;
        int kind;
        DWORD exit_code;
    };
    // The child's exit code is 1 when it found a loop and 0 when not. The last row has the same
    // three captures of the main program as the first, but the child runs as kind 7, so it must
    // not report a loop.
    const Row rows[] = {
        {"three recent captures of the main program", 3, 0, 1},
        {"two are not a loop", 2, 0, 0},
        {"only the main program looks", 3, 7, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir temp;
        const std::wstring folder = CrashFolderOf(temp.Path());
        ASSERT_TRUE(CreateDirectoryW((temp.Path() + L"\\Diagnostics").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        const uint64_t now = Now();
        for (int i = 0; i < row.recent_app_captures; ++i) {
            // The captures are 10, 11 and 12 s old, well inside the window even when the child is
            // slow to start. They must be in place before it runs, since it looks during its own
            // run.
            MakeFile(folder + L"\\" + LoopCaptureName(i, L"app", build, L".json"), 10, now - (10 + i) * kSecond);
        }
        EXPECT_EQ(RunChild(L"init", temp.Path(), std::to_wstring(row.kind)).exit_code, row.exit_code);
    }
}

TEST(CrashChild, MaintenanceThreadPrunesCapturesThatArriveLater) {
    TempDir temp;
    ChildRun run = RunChild(L"maintenance", temp.Path());
    EXPECT_EQ(run.exit_code, 0u) << "the child found more than ten captures for 30 s";
    // Listed after the child has ended, as a second check from outside on the limit that the child
    // watched from inside.
    EXPECT_LE(Captures(CrashFolderOf(temp.Path())).size(), quorl::crash::kMaxKeptCaptures);
}

}  // namespace
