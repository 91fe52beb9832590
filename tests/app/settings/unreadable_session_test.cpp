// A session.json that the start could not read, moved aside under a stamped name with only the
// newest copies kept, in a folder of the test's own.

#include "app/settings/unreadable_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// The date is fixed at 20 December 2026 and only the time of day varies, so names made from these
// stamps differ only in their time part. The empty braces zero the members not set here,
// wDayOfWeek among them.
SYSTEMTIME StampAt(WORD hour, WORD minute, WORD second, WORD milliseconds) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 20;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

// The names of the files in the folder, sorted.
std::vector<std::wstring> DataFolderFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    // The pattern also yields the entries "." and "..", which the directory check in the loop
    // drops along with real subfolders. When the search cannot start, as for a missing folder, the
    // result is an empty list, the same as for a folder without files.
    common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    // The order in which Windows lists a folder depends on the file system, so the names are
    // sorted before a test compares them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UnreadableSession, OnlyAFileWithContentCountsAsUnread) {
    const struct {
        const char* name;
        const char* bytes;  // null: no file
        bool folder;        // a folder named session.json
        bool content;
    } rows[] = {
        {"no file", nullptr, false, false},
        {"an empty file", "", false, false},
        {"a folder of that name", nullptr, true, false},
        {"a damaged file", "{\"version\": 8,", false, true},
    };
    for (const auto& row : rows) {
        // A new folder for each row keeps the session.json of one row out of the next.
        test::TempDir dir;
        if (row.bytes != nullptr) {
            ASSERT_TRUE(test::WriteBytes(dir.Child(L"session.json"), row.bytes)) << row.name;
        }
        if (row.folder) {
            ASSERT_TRUE(CreateDirectoryW(dir.Child(L"session.json").c_str(), nullptr)) << row.name;
        }
        EXPECT_EQ(app::SessionFileHasContent(dir.Path()), row.content) << row.name;
        if (row.folder) RemoveDirectoryW(dir.Child(L"session.json").c_str());
    }
    EXPECT_FALSE(app::SessionFileHasContent(std::wstring())) << "without a data folder";
}

TEST(UnreadableSession, TheFileMovesAsideWholeUnderANameThatSortsByAge) {
    EXPECT_EQ(app::UnreadableSessionName(StampAt(8, 4, 35, 7)), L"session.json.bad.20261220-080435-007");
    // The two stamps are one millisecond apart across a change in the number of hour digits. With
    // the leading zero 095959-999 sorts before 100000-000; written as 9, the earlier hour would
    // sort after 10.
    EXPECT_LT(app::UnreadableSessionName(StampAt(9, 59, 59, 999)), app::UnreadableSessionName(StampAt(10, 0, 0, 0)));

    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"session.json"), "{\"windows\": [{"));
    ASSERT_TRUE(app::SetAsideUnreadableSession(dir.Path(), StampAt(8, 4, 35, 7)));
    EXPECT_EQ(DataFolderFiles(dir.Path()), std::vector<std::wstring>{L"session.json.bad.20261220-080435-007"});
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"session.json.bad.20261220-080435-007"), bytes));
    EXPECT_EQ(bytes, "{\"windows\": [{") << "byte for byte";

    // The stamp differs from the first call's, so the new name is free and the failure can only
    // come from the missing session.json.
    EXPECT_FALSE(app::SetAsideUnreadableSession(dir.Path(), StampAt(8, 5, 0, 0))) << "nothing is left to move";
    EXPECT_EQ(DataFolderFiles(dir.Path()).size(), 1u);
}

TEST(UnreadableSession, OnlyTheNewestThreeCopiesStayAndTheLogSaysSo) {
    test::TempDir logs;
    ASSERT_TRUE(diag::StartRuntimeLog(logs.Path(), "test"));
    test::TempDir dir;
    // Files of other names are never touched.
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"app.json"), "{}"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"session.json.tmp"), "x"));
    // Each pass writes a new session.json, because the pass before moved the last one away. The
    // names run from 070100 to 070500; the fourth pass pushes out 070100 and the fifth 070200.
    for (WORD minute = 1; minute <= 5; ++minute) {
        ASSERT_TRUE(test::WriteBytes(dir.Child(L"session.json"), "damaged " + std::to_string(minute)));
        ASSERT_TRUE(app::SetAsideUnreadableSession(dir.Path(), StampAt(7, minute, 0, 0))) << minute;
    }
    // The parentheses around the vector keep the preprocessor from splitting the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(DataFolderFiles(dir.Path()), (std::vector<std::wstring>{
                                         L"app.json",
                                         L"session.json.bad.20261220-070300-000",
                                         L"session.json.bad.20261220-070400-000",
                                         L"session.json.bad.20261220-070500-000",
                                         L"session.json.tmp",
                                     }));
    std::string newest;
    ASSERT_TRUE(test::ReadBytes(dir.Child(L"session.json.bad.20261220-070500-000"), newest));
    EXPECT_EQ(newest, "damaged 5");

    // The events have to be in the file before it is read back below.
    ASSERT_TRUE(diag::FlushRuntimeLog(10000));
    const std::wstring file =
        logs.Path() + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("test", GetCurrentProcessId());
    std::vector<std::pair<uint64_t, uint64_t>> kept_removed;
    for (const test::EventLine& line : test::ReadEventLines(file)) {
        if (line.event == "session_file_set_aside") {
            // A missing field is read as 99, which no expected pair contains, so it fails the
            // comparison instead of passing for a real count.
            kept_removed.emplace_back(line.Field("kept").value_or(99), line.Field("removed").value_or(99));
        }
    }
    // The log is one shared instance, so it is stopped here, before the folder it writes to goes
    // away with the end of the test.
    diag::RuntimeLog::Instance().Stop();
    // One pair for each move, in order: the copies grow to 1, 2 and 3 with nothing removed, then
    // the fourth and fifth moves each remove one and leave 3.
    EXPECT_EQ(kept_removed, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 1}}));
}

}  // namespace
}  // namespace quorl
