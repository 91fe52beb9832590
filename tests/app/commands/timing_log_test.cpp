// The JSON-lines timing log on real files in a temporary folder: where its file goes (the folder the
// variable names, made when missing, else %LOCALAPPDATA%\Quorl\logs), the roll-over to ".jsonl.1"
// at 1 MiB, the newest 128 lines kept while the writer is held up, and every queued line written
// before the log ends.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/commands/timing_log.h"
#include "common/unique_handle.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// Each test judges the log by the files it leaves on disk. Tests that build a TimingLog do so in
// an inner block: the folder variable is set first, lines are pushed, and the file is read only
// after the block has ended and the log's destructor has run. The roll-over table and the
// open-reader test call the static AppendLine on a path of their own instead, with no log object.
// The hold-up test also installs a process-wide writer hook, which it has to remove before the
// object behind it goes away.
constexpr wchar_t kVariable[] = L"QUORL_CTX_TIMING_DIR";

// The name carries the id of the running process, so the test can work it out only because the log
// lives in the same process. For process 4120 the default gives "ctx-menu-4120.jsonl".
std::wstring LogName(const wchar_t* prefix = L"ctx-menu-") {
    return std::wstring(prefix) + std::to_wstring(GetCurrentProcessId()) + L".jsonl";
}

// A file that cannot be read gives the same empty list as an empty file. Text after the last line
// feed is marked, so a line cut short can never equal an expected one: "a\nb" gives "a" and "b<no
// line feed>".
std::vector<std::string> Lines(const std::wstring& path) {
    std::string bytes;
    std::vector<std::string> lines;
    if (!test::ReadBytes(path, bytes)) return lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start) + "<no line feed>");
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The line feed is part of the pushed text, while Lines strips it, so expected values are written
// without it. Numbered(7) is 8 bytes long.
std::string Numbered(int i) { return "{\"n\":" + std::to_string(i) + "}\n"; }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(TimingLog, EnvironmentVariablesAreReadWhenSetAndNotEmpty) {
    // Wine keeps at most 32766 characters of a variable and Windows 32767, so the refusal of values
    // of 32768 characters and more cannot be staged here; a long value near the limit reads whole.
    const std::wstring longValue(32000, L'x');
    struct Case {
        const char* name;
        const wchar_t* value;  // null: the variable is removed
        std::wstring expected;
    };
    const Case cases[] = {
        {"missing", nullptr, L""},
        {"empty", L"", L""},
        {"plain", L"C:\\logs", L"C:\\logs"},
        {"long", longValue.c_str(), longValue},
    };
    for (const Case& c : cases) {
        test::ScopedEnvironment variable(L"QUORL_TEST_TIMING_VALUE", c.value);
        const std::wstring read = ReadEnvironmentVariable(L"QUORL_TEST_TIMING_VALUE");
        // Sizes are compared first and the text through EXPECT_TRUE, so a failure prints two
        // numbers and not 32000 characters.
        EXPECT_EQ(read.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(read == c.expected) << c.name;
    }
}

TEST(TimingLog, TheFileGoesToTheFolderTheVariableNamesOrElseTheLocalLogsFolder) {
    test::TempDir temp;
    const std::wstring named = temp.Child(L"missing\\nested\\timing");
    const std::wstring slashed = temp.Child(L"missing\\slashed\\");
    const std::wstring local = temp.Child(L"local");
    // Only the local folder itself is made here; "Quorl\logs" below it is left for the log to
    // make.
    CreateDirectoryW(local.c_str(), nullptr);
    struct Case {
        const char* name;
        const wchar_t* variable;
        std::wstring expectedFile;
    };
    const Case cases[] = {
        {"named_folder_made_with_its_parents", named.c_str(), named + L"\\" + LogName()},
        {"named_folder_with_a_trailing_backslash", slashed.c_str(), slashed + LogName()},
        {"empty_variable_uses_local_app_data", L"", local + L"\\Quorl\\logs\\" + LogName()},
        {"missing_variable_uses_local_app_data", nullptr, local + L"\\Quorl\\logs\\" + LogName()},
    };
    for (const Case& c : cases) {
        // The last two cases expect the same file. Without this the fourth would find the third's
        // two lines in front of its own.
        DeleteFileW(c.expectedFile.c_str());
        {
            test::ScopedEnvironment variable(kVariable, c.variable);
            // Set for the named folders as well, so a log that wrongly fell back would still write
            // inside the temporary folder. Both variables are declared before the log and
            // therefore outlive it.
            test::ScopedEnvironment localAppData(L"LOCALAPPDATA", local.c_str());
            TimingLog log(L"ctx-menu-", kVariable);
            log.Push(Numbered(1));
            log.Push(Numbered(2));
        }
        EXPECT_EQ(Lines(c.expectedFile), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"})) << c.name;
    }
    EXPECT_TRUE(IsFolder(named)) << "the missing folders were made";
}

TEST(TimingLog, AFileWhereTheFolderShouldBeTakesNoLines) {
    test::TempDir temp;
    const std::wstring blocker = temp.Child(L"not-a-folder");
    ASSERT_TRUE(test::WriteBytes(blocker, "kept"));
    {
        test::ScopedEnvironment variable(kVariable, blocker.c_str());
        TimingLog log(L"ctx-menu-", kVariable);
        log.Push(Numbered(1));
    }
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(blocker, bytes));
    EXPECT_EQ(bytes, "kept");
}

TEST(TimingLog, EveryQueuedLineIsWrittenInOrderBeforeTheLogEnds) {
    test::TempDir temp;
    {
        test::ScopedEnvironment variable(L"QUORL_TEST_TIMING_DIR", temp.Path().c_str());
        TimingLog log(L"content-session-", L"QUORL_TEST_TIMING_DIR");
        // 100 lines stay below the queue limit of 128, so none may be dropped even if the writer
        // takes nothing until the loop is over.
        for (int i = 0; i < 100; ++i) log.Push(Numbered(i));
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) expected.push_back("{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(Lines(temp.Child(LogName(L"content-session-"))), expected);
}

TEST(TimingLog, AFileTheLineWouldTakePastOneMebibyteMovesToDotOne) {
    test::TempDir temp;
    const std::wstring path = temp.Child(L"roll.jsonl");
    const std::wstring rolled = path + L".1";
    const std::string line = "{\"line\":\"" + std::string(10, 'x') + "\"}\n";
    const uint64_t length = line.size();
    struct Case {
        const char* name;
        uint64_t existing;  // bytes already in the file; -1 for no file
        bool olderRolled;   // a ".1" from before is there
        bool rolls;
    };
    // The line is 22 bytes long. With a limit of 1048576, a file of 1048554 bytes is filled
    // exactly and stays, while 1048555 bytes would end one past it and roll.
    const Case cases[] = {
        {"no_file_yet", UINT64_MAX, false, false},
        {"reaches_the_limit_exactly", kTimingLogRollBytes - length, true, false},
        {"one_byte_past_the_limit", kTimingLogRollBytes - length + 1, true, true},
        {"one_byte_past_without_an_older_roll", kTimingLogRollBytes - length + 1, false, true},
        {"full_file", kTimingLogRollBytes, true, true},
    };
    for (const Case& c : cases) {
        DeleteFileW(path.c_str());
        DeleteFileW(rolled.c_str());
        // The marker for "no file" must be sorted out before it is used as a length, because a
        // string of UINT64_MAX characters throws.
        const std::string before = c.existing == UINT64_MAX ? std::string() : std::string(c.existing, 'a');
        if (c.existing != UINT64_MAX) {
            ASSERT_TRUE(test::WriteBytes(path, before)) << c.name;
        }
        if (c.olderRolled) {
            ASSERT_TRUE(test::WriteBytes(rolled, "older\n")) << c.name;
        }

        TimingLog::AppendLine(path, line);

        std::string now, moved;
        ASSERT_TRUE(test::ReadBytes(path, now)) << c.name;
        const bool hasRolled = test::ReadBytes(rolled, moved);
        if (c.rolls) {
            EXPECT_TRUE(now == line) << c.name << ": a new file with the line alone, not " << now.size() << " bytes";
            EXPECT_TRUE(hasRolled) << c.name;
            EXPECT_EQ(moved.size(), before.size()) << c.name << ": the old file, replacing an older .1";
            EXPECT_TRUE(moved == before) << c.name;
        } else {
            EXPECT_EQ(now.size(), before.size() + line.size()) << c.name;
            EXPECT_TRUE(now == before + line) << c.name << ": appended";
            // Without a roll the ".1" file must be as it was: still there if the case made one,
            // and not created if it did not.
            EXPECT_EQ(hasRolled, c.olderRolled) << c.name;
            if (hasRolled) {
                EXPECT_EQ(moved, "older\n") << c.name << ": an older .1 stays while nothing rolls";
            }
        }
    }
}

TEST(TimingLog, TheWriterRollsTheFileAsItWrites) {
    test::TempDir temp;
    const std::wstring path = temp.Child(LogName());
    // Five bytes are left and the pushed line has eight, so the writer has to roll before it
    // writes.
    ASSERT_TRUE(test::WriteBytes(path, std::string(kTimingLogRollBytes - 5, 'a')));
    ASSERT_TRUE(test::WriteBytes(path + L".1", "older\n"));
    {
        test::ScopedEnvironment variable(kVariable, temp.Path().c_str());
        TimingLog log(L"ctx-menu-", kVariable);
        log.Push(Numbered(7));
    }
    EXPECT_EQ(Lines(path), std::vector<std::string>{"{\"n\":7}"});
    std::string moved;
    ASSERT_TRUE(test::ReadBytes(path + L".1", moved));
    EXPECT_EQ(moved.size(), kTimingLogRollBytes - 5);
}

TEST(TimingLog, AReaderHoldingTheFileOpenDoesNotStopTheLog) {
    test::TempDir temp;
    const std::wstring path = temp.Child(L"held.jsonl");
    ASSERT_TRUE(test::WriteBytes(path, Numbered(1)));
    // The sharing flags matter: without FILE_SHARE_WRITE this handle would itself make a later
    // open for writing fail with a sharing violation.
    common::UniqueFile reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    TimingLog::AppendLine(path, Numbered(2));
    EXPECT_EQ(Lines(path), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
}

// Holds the writer on its first line until the test lets it go, as a disk that does not answer.
struct HeldWriter {
    // Both events are manual-reset and stay set, so it makes no difference whether a wait starts
    // before or after the matching SetEvent.
    common::UniqueKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    common::UniqueKernelHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> lines{0};

    static void Hook(void* context) {
        auto* held = static_cast<HeldWriter*>(context);
        // fetch_add returns the count before the addition, so just the first call sees 0 and
        // waits; later lines pass straight through.
        if (held->lines.fetch_add(1) != 0) return;
        SetEvent(held->entered.Get());
        // The limit lets a test that stops early still finish, since the release event is then
        // never set.
        WaitForSingleObject(held->release.Get(), 30000);
    }
};

TEST(TimingLog, WhileTheWriterIsHeldUpTheNewest128LinesAreKept) {
    test::TempDir temp;
    HeldWriter held;
    ASSERT_TRUE(held.entered && held.release);
    TimingLog::SetWriterHookForTesting(&HeldWriter::Hook, &held);
    {
        test::ScopedEnvironment variable(kVariable, temp.Path().c_str());
        TimingLog log(L"ctx-menu-", kVariable);
        log.Push("{\"first\":true}\n");
        // The first line must have left the queue before the flood starts; otherwise it would be
        // the oldest of 201 queued lines and be dropped.
        ASSERT_EQ(WaitForSingleObject(held.entered.Get(), 10000), WAIT_OBJECT_0) << "the writer took the first line";
        for (int i = 0; i < 200; ++i) log.Push(Numbered(i));
        // This has to come before the block ends, because the log writes its queued lines before
        // it is gone and the writer is still waiting here.
        SetEvent(held.release.Get());
    }
    TimingLog::SetWriterHookForTesting(nullptr, nullptr);
    std::vector<std::string> expected{"{\"first\":true}"};
    // 200 lines went into a queue of 128, so 0 to 71 are lost and 72 to 199 follow the first line,
    // 129 lines in all.
    for (int i = 200 - static_cast<int>(kTimingLogQueueLimit); i < 200; ++i) {
        expected.push_back("{\"n\":" + std::to_string(i) + "}");
    }
    EXPECT_EQ(Lines(temp.Child(LogName())), expected);
}

}  // namespace
}  // namespace quorl
