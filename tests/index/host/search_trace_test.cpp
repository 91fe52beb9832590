/*
 * Checks the search trace from outside, by starting this test program again as a child process and
 * reading the file it leaves behind. The SearchTrace cases are the parents: they set the
 * environment, call RunChild with the name of one SearchTraceChild case, and then inspect the
 * folder. The children emit events from one or many threads and finally change the trace variable.
 * SplitLines and ParseLine take the file apart, and the parent checks that lines are whole,
 * complete in number and in order for each thread.
 */
#include "index/host/search_trace.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

// The trace reads its variable once per process, so every case runs in a child process of this
// program that the parent starts with the environment of the case. The children find the folder to
// check in QUORL_TRACE_TEST_DIR and skip when it is absent, as in a run of the whole program.

namespace quorl::index {
namespace {

constexpr int kThreads = 8;
constexpr int kEventsPerThread = 200;

std::wstring TestFolder() {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TRACE_TEST_DIR", value, MAX_PATH);
    // The call returns 0 when the variable is absent, and the needed size when the buffer is too
    // small. In both cases the result is an empty string, which makes the child cases skip.
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The text holds the characters that would break a line of comma-separated fields: quotes and a
// line break. For 3005 the file must show "step ""3005""  end", with the quotes doubled and one
// space each for the carriage return and the line feed. QuotedEventText must be kept in step with
// this.
std::wstring EventText(uint64_t number) { return L"step \"" + std::to_wstring(number) + L"\"\r\nend"; }

std::string QuotedEventText(uint64_t number) { return "\"step \"\"" + std::to_string(number) + "\"\"  end\""; }

// A later value of the variable must not move the trace: the event after the change still goes to
// the file named at the first event, or nowhere when there was none.
void TraceAfterChangingTheVariable(const std::wstring& folder) {
    SetEnvironmentVariableW(L"QUORL_SEARCH_TRACE", (folder + L"\\late.txt").c_str());
    TraceSearchEvent("after_change", 1, L"late");
}

TEST(SearchTraceChild, TracesFromManyThreads) {
    const std::wstring folder = TestFolder();
    if (folder.empty()) GTEST_SKIP() << "only in a child";
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEventsPerThread; ++i) {
                // The number carries both thread and position: event 5 of thread 3 is 3005. The
                // parent splits it with / 1000 and % 1000, so kEventsPerThread must not exceed
                // 1000.
                const uint64_t number = static_cast<uint64_t>(t) * 1000 + i;
                TraceSearchEvent("trace_thread", number, EventText(number));
            }
        });
    }
    // All threads are joined first, so the change of the variable comes after their events and the
    // after_change line is the last one of this process.
    for (std::thread& thread : threads) thread.join();
    TraceAfterChangingTheVariable(folder);
}

TEST(SearchTraceChild, TracesWithoutAFile) {
    const std::wstring folder = TestFolder();
    if (folder.empty()) GTEST_SKIP() << "only in a child";
    TraceSearchEvent("untraced", 0, L"nothing");
    TraceAfterChangingTheVariable(folder);
}

test::ChildResult RunChild(const char* test_name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Widens the name byte by byte, which is enough for the plain ASCII names of test cases.
    std::wstring filter(test_name, test_name + strlen(test_name));
    // The program path is quoted because it may contain spaces.
    return test::RunChildProcess(std::wstring(L"\"") + self + L"\" --gtest_filter=" + filter, 60000);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data = {};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A folder that cannot be listed gives the same empty result as one without files.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::vector<std::string> SplitLines(const std::string& bytes, bool& ends_with_line_break) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // True when nothing follows the last line break. "a\r\nb" gives the line "a" and false, the
    // unfinished "b" being left out; an empty input gives no lines and true.
    ends_with_line_break = start == bytes.size();
    return lines;
}

struct TraceLine {
    long long counter = 0;
    long long frequency = 0;
    unsigned long pid = 0;
    std::string event;
    unsigned long long number = 0;
    std::string text;
};

bool ParseLine(const std::string& line, TraceLine& out) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Only the first five commas separate fields. What follows the fifth is the text, kept whole
    // with its quotes and with commas of its own.
    for (int i = 0; i < 5; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) return false;
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    // stoll and its relatives throw on a field that is not a number or is out of range. The result
    // is then false, and out may be partly filled.
    try {
        out.counter = std::stoll(fields[0]);
        out.frequency = std::stoll(fields[1]);
        out.pid = std::stoul(fields[2]);
        out.number = std::stoull(fields[4]);
    } catch (const std::exception&) {
        return false;
    }
    out.event = fields[3];
    out.text = line.substr(start);
    return true;
}

TEST(SearchTrace, NoVariableOrAnEmptyOneWritesNoFile) {
    const struct {
        const char* name;
        const wchar_t* value;
    } cases[] = {{"absent", nullptr}, {"empty", L""}};
    for (const auto& row : cases) {
        // A new folder for each row, so a file left by one row cannot fail the next.
        test::TempDir dir;
        const test::ScopedEnvironment trace(L"QUORL_SEARCH_TRACE", row.value);
        const test::ScopedEnvironment folder(L"QUORL_TRACE_TEST_DIR", dir.Path().c_str());
        const test::ChildResult child = RunChild("SearchTraceChild.TracesWithoutAFile");
        ASSERT_TRUE(child.started) << row.name;
        EXPECT_EQ(child.exit_code, 0u) << row.name;
        // This also covers late.txt: a process that had no trace file at its first event must not
        // open one later.
        EXPECT_TRUE(FilesIn(dir.Path()).empty()) << row.name;
    }
}

TEST(SearchTrace, LinesOfSeveralThreadsAndProcessesStayWhole) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"trace.txt");
    const test::ScopedEnvironment trace(L"QUORL_SEARCH_TRACE", path.c_str());
    const test::ScopedEnvironment folder(L"QUORL_TRACE_TEST_DIR", dir.Path().c_str());
    test::ChildResult first;
    test::ChildResult second;
    // Two children append to one path at the same time, each with eight threads. The helper thread
    // writes only second and this thread only first, and the join comes before either is read.
    std::thread other([&second] { second = RunChild("SearchTraceChild.TracesFromManyThreads"); });
    first = RunChild("SearchTraceChild.TracesFromManyThreads");
    other.join();
    ASSERT_TRUE(first.started && second.started);
    ASSERT_EQ(first.exit_code, 0u);
    ASSERT_EQ(second.exit_code, 0u);
    EXPECT_FALSE(test::FileExists(dir.Child(L"late.txt"))) << "the path is fixed at a process's first event";

    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    bool ends_with_line_break = false;
    const std::vector<std::string> lines = SplitLines(bytes, ends_with_line_break);
    EXPECT_TRUE(ends_with_line_break);
    // With the constants above, 2 * (8 * 200 + 1) = 3202 lines: the events of the threads plus one
    // after_change line per process.
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * (kThreads * kEventsPerThread + 1)));

    // Per process and thread: the numbers in the order they were traced, and the last counter.
    std::map<std::pair<unsigned long, unsigned long long>, std::pair<unsigned long long, long long>> last;
    std::map<unsigned long, int> after_change;
    for (const std::string& line : lines) {
        TraceLine parsed;
        ASSERT_TRUE(ParseLine(line, parsed)) << line;
        ASSERT_TRUE(parsed.pid == first.pid || parsed.pid == second.pid) << line;
        EXPECT_GT(parsed.frequency, 0) << line;
        if (parsed.event == "after_change") {
            EXPECT_EQ(parsed.text, "\"late\"");
            ++after_change[parsed.pid];
            // The after_change event carries no thread in its number, so it stays out of the order
            // check below.
            continue;
        }
        ASSERT_EQ(parsed.event, "trace_thread") << line;
        ASSERT_EQ(parsed.text, QuotedEventText(parsed.number)) << line;
        const unsigned long long thread = parsed.number / 1000;
        ASSERT_LT(thread, static_cast<unsigned long long>(kThreads)) << line;
        // The process id belongs to the key because both children trace the same numbers.
        const auto key = std::make_pair(parsed.pid, thread);
        const auto seen = last.find(key);
        if (seen == last.end()) {
            EXPECT_EQ(parsed.number % 1000, 0u) << line;
        } else {
            EXPECT_EQ(parsed.number, seen->second.first + 1) << "one thread's lines come in their order: " << line;
            // Equal counters are allowed, since two events in quick succession may read the same
            // value.
            EXPECT_GE(parsed.counter, seen->second.second) << line;
        }
        last[key] = {parsed.number, parsed.counter};
    }
    EXPECT_EQ(last.size(), static_cast<size_t>(2 * kThreads));
    // The index operator creates a missing entry as 0, so a process without its after_change line
    // fails here.
    EXPECT_EQ(after_change[first.pid], 1);
    EXPECT_EQ(after_change[second.pid], 1);
}

}  // namespace
}  // namespace quorl::index
