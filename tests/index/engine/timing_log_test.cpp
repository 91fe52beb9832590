// The timing log's file: lines appended as given, the rotation at 1 MiB, and lines from several
// threads that never interleave.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/index_directory.h"
#include "index/engine/timing_log.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/timing_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// These tests write lines through AppendTimingLine and then read the log and its rotated copy back
// from folder_ as raw bytes. AppendTimingLine takes no path and its outcome is not looked at here,
// so the files are the only evidence of what it did. The cases cover the size limit, other handles
// open on the log, and writers on several threads.
class TimingLogTest : public ::testing::Test {
protected:
    std::string Log() const { return Read(test::TimingLogPath(folder_.Path())); }
    std::string Rotated() const { return Read(test::RotatedTimingLogPath(folder_.Path())); }
    static std::string Read(const std::wstring& path) {
        std::string bytes;
        // A missing file reads as "(none)", which keeps it apart from a file that exists but is
        // empty.
        return quorl::test::ReadBytes(path, bytes) ? bytes : "(none)";
    }

    test_merge::IndexFolder folder_;
};

TEST_F(TimingLogTest, RotatesOnlyWhenTheLineWouldTakeTheLogPastAMebibyte) {
    const struct {
        const char* name;
        uint64_t size_before;  // of the log, filled with 'x'
        size_t line_bytes;
        bool rotated;
    } cases[] = {
        {"no log yet", 0, 10, false},
        {"the line fills the log exactly", kTimingLogMaxBytes - 10, 10, false},
        {"one byte too many", kTimingLogMaxBytes - 10, 11, true},
        {"a full log and a one-byte line", kTimingLogMaxBytes, 1, true},
        {"an empty log and a line longer than the limit", 0, kTimingLogMaxBytes + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring log = test::TimingLogPath(folder_.Path());
        const std::wstring rotated = test::RotatedTimingLogPath(folder_.Path());
        DeleteFileW(log.c_str());
        // The older rotation shows both outcomes: it must survive when nothing rotates and be
        // replaced when something does.
        ASSERT_TRUE(quorl::test::WriteBytes(rotated, "older"));
        const std::string before(c.size_before, 'x');
        if (c.size_before != 0) {
            ASSERT_TRUE(quorl::test::WriteBytes(log, before));
        }
        // The LF counts towards line_bytes. With 10 bytes free, a line of 10 just fits, while one
        // of 11 ends a byte past the limit and rotates.
        const std::string line = std::string(c.line_bytes - 1, 'a') + "\n";

        AppendTimingLine(line);
        if (c.rotated) {
            // In the last row before is empty, so the rotated file must exist with no bytes in it;
            // "(none)" would fail here.
            EXPECT_TRUE(Rotated() == before) << "the old content moved over the older rotation";
            EXPECT_TRUE(Log() == line) << "the new log holds only the line";
        } else {
            EXPECT_EQ(Rotated(), "older");
            EXPECT_TRUE(Log() == before + line) << Log().size() << " bytes";
        }
    }
}

TEST_F(TimingLogTest, AppendsBesideAReaderAndGivesUpWhenTheLogIsLocked) {
    const std::wstring log = test::TimingLogPath(folder_.Path());
    AppendTimingLine("{\"a\":1}\n");
    {
        // A reader that shares reading, writing and deleting, as a log viewer does.
        common::UniqueFile reader(CreateFileW(log.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(reader);
        AppendTimingLine("{\"a\":2}\n");
    }
    EXPECT_EQ(Log(), "{\"a\":1}\n{\"a\":2}\n");
    {
        // Share mode 0 makes every other open of the log fail while this handle lives. The scope
        // closes it before Log() reads the file.
        common::UniqueFile locked(
            CreateFileW(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(locked);
        AppendTimingLine("{\"a\":3}\n");
    }
    EXPECT_EQ(Log(), "{\"a\":1}\n{\"a\":2}\n") << "the line was dropped";
}

TEST_F(TimingLogTest, LinesOfSeveralThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            // Long enough that an unserialised append would be split between writers.
            const std::string line = "{\"t\":" + std::to_string(t) + ",\"p\":\"" + std::string(3000, 'a' + t) + "\"}\n";
            for (int i = 0; i < kLinesEach; ++i) AppendTimingLine(line);
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::vector<std::string> lines = test::TimingLogLines(folder_.Path());
    // 200 lines of 3015 bytes with their LF make 603000 bytes, below the limit, so no rotation
    // takes lines out of this file.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
    for (const std::string& line : lines) {
        // The text before the payload takes 12 characters, with the thread digit at index 5. The
        // 3000 letters fill 12 to 3011, and the closing quote and brace make 3014.
        ASSERT_EQ(line.size(), 3014u);
        const char mark = line[12];
        EXPECT_EQ(line.find_first_not_of(mark, 12), 3012u) << line.substr(0, 40);
        EXPECT_EQ(line[5] - '0', mark - 'a');
    }
}

}  // namespace
}  // namespace quorl::index
