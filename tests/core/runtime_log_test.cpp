// The process-wide log, started over a temporary data folder in each test and stopped again.

#include "core/runtime_log.h"

#include "common/unique_handle.h"
#include "core/version.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueKernelHandle;
using quorl::diag::EventField;
using quorl::diag::RecordEvent;
using quorl::diag::RuntimeLog;
using quorl::diag::RuntimeLogOptions;
using quorl::diag::RuntimeLogStatus;
using quorl::test::EventLine;
using quorl::test::ReadEventLines;
using quorl::test::TempDir;

// Thirty seconds, in milliseconds, for flushes that are expected to finish. Tests that want an
// answer at once pass 0 instead, and the burst test allows more time.
constexpr uint32_t kFlushMs = 30000;

// Holds the writer before its next wait for work until released, so tests can fill the queue.
struct WriterGate {
    // Manual reset and initially unsignalled: once set, the event stays set, so one Release lets
    // the current Hook call and later ones through. With an auto-reset event the writer would
    // block again on its next pass.
    UniqueKernelHandle open{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Written by the test thread and read by the writer after its wait, so it has to be set before
    // Release for the first released pass to throw.
    std::atomic<bool> fail{false};

    static void Hook(void* context) {
        // The context is the pointer given to SetWriterHookForTesting, so the gate must outlive
        // the writer that uses it.
        auto* gate = static_cast<WriterGate*>(context);
        WaitForSingleObject(gate->open.Get(), INFINITE);
        // The exception leaves the hook on the writer's own thread;
        // FailedWriterBlocksRestartWith170UntilStopped uses this to bring the writer down on
        // demand.
        if (gate->fail.load()) throw std::bad_alloc();
    }
    void Release() { SetEvent(open.Get()); }
};

class RuntimeLogTest : public testing::Test {
protected:
    // The order matters. A writer held in Hook waits without a time limit, so the gate opens
    // before Stop. The hook is cleared only after that, because the log is shared by the whole
    // process and the next test would otherwise inherit a pointer to a destroyed gate.
    void TearDown() override {
        if (gate_) gate_->Release();
        RuntimeLog::Instance().Stop();
        RuntimeLog::SetWriterHookForTesting(nullptr, nullptr);
    }

    // Installs the gate before the start, so the writer never takes a batch until released.
    WriterGate& HoldWriter() {
        // Assigning here destroys an earlier gate, so call this only while no log is running.
        gate_ = std::make_unique<WriterGate>();
        RuntimeLog::SetWriterHookForTesting(&WriterGate::Hook, gate_.get());
        return *gate_;
    }

    // The component is fixed to "test" because EventFile and CriticalFile build their names from
    // the same word. Tests that call StartRuntimeLog directly with another component or folder
    // cannot use those two helpers.
    bool Start(RuntimeLogOptions options = {}) { return quorl::diag::StartRuntimeLog(dir_.Path(), "test", options); }

    std::wstring RuntimeFolder() const { return dir_.Path() + L"\\Diagnostics\\Runtime"; }
    // The name depends on the component and process id, not on the run, so a restart inside one
    // test reaches the same file again.
    std::wstring EventFile() const {
        return RuntimeFolder() + L"\\" + quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId());
    }
    std::wstring CriticalFile() const {
        // Derived from the event file's name, so the two files always form a pair for this
        // process.
        return RuntimeFolder() + L"\\" +
               quorl::diag::CriticalFileNameFor(quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId()));
    }

    // The lines of the event file with the given event name.
    std::vector<EventLine> LinesNamed(const std::string& name) const {
        std::vector<EventLine> found;
        // The temporary vector lives until the loop ends, and the non-const reference lets
        // matching lines be moved out instead of copied. Matches stay in file order, which the
        // order and sequence checks depend on.
        for (EventLine& line : ReadEventLines(EventFile())) {
            if (line.event == name) found.push_back(std::move(line));
        }
        return found;
    }

    // TearDown stops the log before the members are destroyed, so the writer is finished with the
    // folder by the time this object goes.
    TempDir dir_;
    std::unique_ptr<WriterGate> gate_;
};

// Waits for a condition that the writer brings about on its own schedule.
template <typename Predicate>
bool WaitFor(Predicate predicate) {
    // A thousand polls with 10 ms sleeps give the writer at least about ten seconds before the
    // wait gives up.
    for (int i = 0; i < 1000; ++i) {
        if (predicate()) return true;
        Sleep(10);
    }
    // One more look after the last sleep, so a condition that came true during it still counts.
    return predicate();
}

// Every part has a fixed width with leading zeros, so comparing two results as text orders them by
// time. Month 9 becomes "09" and sorts before "10"; without the zero it would sort after it. The
// start and stop bounds in the first test rely on this.
std::string FormatUtc(const FILETIME& ft) {
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    char text[64];
    // The braces widen the 16-bit fields to the unsigned type that %u expects, and would reject a
    // narrowing conversion.
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{st.wYear}, unsigned{st.wMonth},
                  unsigned{st.wDay}, unsigned{st.wHour}, unsigned{st.wMinute}, unsigned{st.wSecond},
                  unsigned{st.wMilliseconds});
    return text;
}

TEST_F(RuntimeLogTest, RunWritesHealthStartEventsAndStopInTheLineLayout) {
    // Taken before the start and again after the stop, so the time of every line, process_stop
    // included, must fall between the two readings.
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    ASSERT_TRUE(Start());
    // These two readings enclose only the RecordEvent call, not the flush. The event's tick_ms
    // must lie between them, which shows that the tick belongs to the moment of recording and not
    // to the later write.
    const uint64_t tick_before = GetTickCount64();
    RecordEvent("navigation_end", {{"generation", 7}, {"hresult", 0x80070005u}, {"elapsed_ms", 0}}, 1);
    const uint64_t tick_after = GetTickCount64();
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    RuntimeLog::Instance().Stop();
    FILETIME after;
    GetSystemTimeAsFileTime(&after);

    bool well_formed = false;
    const std::vector<std::string> raw = quorl::test::ReadLogLines(EventFile(), &well_formed);
    EXPECT_TRUE(well_formed) << "every line ends in LF alone";
    const std::vector<EventLine> lines = ReadEventLines(EventFile());
    // One recorded event yields four lines: the writer's health sample, process_start, the event
    // itself, and process_stop from Stop.
    ASSERT_EQ(lines.size(), 4u);

    const std::vector<std::string> expected_events = {"process_health", "process_start", "navigation_end",
                                                      "process_stop"};
    const std::string build = quorl::diag::JsonEscapeAscii(quorl::kBuildId);
    for (size_t i = 0; i < lines.size(); ++i) {
        const EventLine& line = lines[i];
        EXPECT_EQ(line.event, expected_events[i]) << i;
        // Numbering starts at 1 and has no gaps here, because no failure was recorded and so no
        // critical file took a number.
        EXPECT_EQ(line.seq, i + 1) << i;
        EXPECT_EQ(line.session, lines[0].session) << i;
        EXPECT_EQ(line.pid, GetCurrentProcessId()) << i;
        EXPECT_EQ(line.component, "test") << i;
        EXPECT_EQ(line.version, "1.0.56") << i;
        EXPECT_EQ(line.build, build) << i;
        EXPECT_TRUE(line.evidence.empty()) << i;
        EXPECT_GE(line.utc, FormatUtc(before)) << i;
        EXPECT_LE(line.utc, FormatUtc(after)) << i;
    }
    // Joins the two 32-bit halves into one count of 100 ns units. The session value is compared on
    // that scale and may not be earlier than the reading taken before the start.
    const uint64_t before_value = (static_cast<uint64_t>(before.dwHighDateTime) << 32) | before.dwLowDateTime;
    EXPECT_GE(lines[0].session, before_value);

    const EventLine& health = lines[0];
    // The first sample has no earlier one to measure processor time against.
    EXPECT_EQ(health.Field("cpu_sample_valid"), 0u);
    EXPECT_NE(health.tid, GetCurrentThreadId()) << "health samples come from the writer";

    const EventLine& start = lines[1];
    EXPECT_EQ(start.Keys(), (std::vector<std::string>{"pointer_bits", "os_known", "os_major", "os_minor", "os_build"}));
    EXPECT_EQ(start.Field("pointer_bits"), 64u);
    EXPECT_EQ(start.Field("os_known"), 1u);
    // The fallback of 0 turns an absent field into a failed check instead of an access to an empty
    // optional.
    EXPECT_GE(start.Field("os_major").value_or(0), 6u);
    EXPECT_EQ(start.tid, GetCurrentThreadId()) << "process_start is recorded by the starting thread";
    EXPECT_EQ(start.severity, 0u);

    const EventLine& event = lines[2];
    // Compares the raw text, so field order and number format count too. 0x80070005 must appear as
    // the unsigned decimal 2147942405, not as a negative number. If the data part were absent,
    // find would return npos and substr would throw, which also fails the test.
    EXPECT_EQ(raw[2].substr(raw[2].find(",\"data\":")),
              ",\"data\":{\"generation\":7,\"hresult\":2147942405,\"elapsed_ms\":0}}");
    EXPECT_EQ(event.tid, GetCurrentThreadId());
    EXPECT_EQ(event.severity, 1u);
    EXPECT_GE(event.tick_ms, tick_before);
    EXPECT_LE(event.tick_ms, tick_after);

    const EventLine& stop = lines[3];
    EXPECT_EQ(stop.Keys(), (std::vector<std::string>{"dropped_events", "write_errors"}));
    EXPECT_EQ(stop.Field("dropped_events"), 0u);
    EXPECT_EQ(stop.Field("write_errors"), 0u);
    // The same thread wrote the health sample, so process_stop comes from the writer and not from
    // the thread that called Stop.
    EXPECT_EQ(stop.tid, health.tid);

    EXPECT_FALSE(quorl::test::FileExists(CriticalFile())) << "no failure, no critical file";
}

// Runs the log twice in one process and splits the shared file by the number of lines that the
// first run left behind.
TEST_F(RuntimeLogTest, RestartAfterStopBeginsANewSession) {
    ASSERT_TRUE(Start());
    RecordEvent("first_run", {}, 0);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    RuntimeLog::Instance().Stop();
    EXPECT_FALSE(RuntimeLogStatus().enabled);
    // Read between the runs; its size marks where the second run's lines begin.
    const std::vector<EventLine> first = ReadEventLines(EventFile());
    ASSERT_FALSE(first.empty());

    // Neither written nor counted: the name is also absent from the full list compared at the end.
    RecordEvent("while_stopped", {}, 0);
    EXPECT_EQ(RuntimeLogStatus().dropped_events, 0u) << "a stopped log counts nothing";

    Sleep(20);  // longer than the system clock's update interval, so the session value moves on
    ASSERT_TRUE(Start());
    RecordEvent("second_run", {}, 0);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    RuntimeLog::Instance().Stop();

    // Both runs of this process id append to the same file.
    const std::vector<EventLine> all = ReadEventLines(EventFile());
    ASSERT_GT(all.size(), first.size());
    // Since the second run appends, the first run's lines are an unchanged prefix, and skipping
    // that many leaves the second run alone.
    const std::vector<EventLine> second(all.begin() + static_cast<ptrdiff_t>(first.size()), all.end());
    EXPECT_EQ(second.front().event, "process_health");
    EXPECT_EQ(second.front().seq, 1u) << "numbering restarts with the run";
    EXPECT_GT(second.front().session, first.front().session);
    std::vector<std::string> names;
    for (const EventLine& line : all) names.push_back(line.event);
    EXPECT_EQ(names, (std::vector<std::string>{"process_health", "process_start", "first_run", "process_stop",
                                               "process_health", "process_start", "second_run", "process_stop"}));
}

// Each case breaks one rule and leaves the other arguments valid, so a refusal can be traced to
// that rule. The code 87 is ERROR_INVALID_PARAMETER.
TEST_F(RuntimeLogTest, InvalidArgumentsFailTheStartWith87) {
    struct Case {
        const char* label;
        std::wstring folder;
        std::string component;
        RuntimeLogOptions options;
    };
    const std::wstring folder = dir_.Path();
    const std::vector<Case> cases = {
        {"empty_component", folder, "", {}},
        {"component_of_48", folder, std::string(48, 'c'), {}},
        {"component_with_dot", folder, "app.x", {}},
        {"component_with_backslash", folder, "a\\b", {}},
        {"empty_folder", std::wstring(), "app", {}},
        {"size_limit_4095", folder, "app", {4095, 60000}},
        {"health_interval_9", folder, "app", {2097152, 9}},
    };
    // The refused starts follow one another without a Stop between them, so a refusal must not
    // leave the log in a state that blocks the next start.
    for (const Case& c : cases) {
        EXPECT_FALSE(quorl::diag::StartRuntimeLog(c.folder, c.component, c.options)) << c.label;
        const auto state = RuntimeLogStatus();
        EXPECT_EQ(state.initialization_error, static_cast<uint32_t>(ERROR_INVALID_PARAMETER)) << c.label;
        EXPECT_FALSE(state.enabled) << c.label;
    }
    EXPECT_FALSE(quorl::test::FileExists(dir_.Child(L"Diagnostics"))) << "a refused start creates nothing";

    // The smallest accepted values, and a successful start clears the code.
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(folder, std::string(47, 'c'), {4096, 10}));
    EXPECT_EQ(RuntimeLogStatus().initialization_error, 0u);
}

TEST_F(RuntimeLogTest, FolderFailuresAreReportedWithTheirCode) {
    // An ordinary file standing at the path of the data folder itself.
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"plain-file"), "x"));
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"diag-blocked").c_str(), nullptr));
    // Here the data folder is fine, but a file holds the name of the Diagnostics folder below it.
    ASSERT_TRUE(quorl::test::WriteBytes(dir_.Child(L"diag-blocked\\Diagnostics"), "x"));
    struct Case {
        const char* label;
        std::wstring folder;
        DWORD error;
    };
    const Case cases[] = {
        {"data_folder_is_a_file", dir_.Child(L"plain-file"), ERROR_ACCESS_DENIED},
        {"diagnostics_is_a_file", dir_.Child(L"diag-blocked"), ERROR_ACCESS_DENIED},
        {"parent_missing", dir_.Child(L"missing\\data"), ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Only the parent is absent in the last case. A data folder that does not exist yet is no
        // error in itself: RecordingLeavesTheLastErrorAlone starts over a "second" folder that it
        // never creates.
        EXPECT_FALSE(quorl::diag::StartRuntimeLog(c.folder, "test", {})) << c.label;
        EXPECT_EQ(RuntimeLogStatus().initialization_error, static_cast<uint32_t>(c.error)) << c.label;
        EXPECT_FALSE(RuntimeLogStatus().enabled) << c.label;
    }
}

// A start on a running log reports success but ignores its folder, component and options, so true
// does not mean that the arguments took effect.
TEST_F(RuntimeLogTest, SecondStartWhileRunningChangesNothing) {
    ASSERT_TRUE(Start({8192, 60000}));
    TempDir other;
    EXPECT_TRUE(quorl::diag::StartRuntimeLog(other.Path(), "other", {4096, 10}));
    RecordEvent("after_second_start", {}, 0);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    EXPECT_FALSE(quorl::test::FileExists(other.Child(L"Diagnostics")));
    const auto lines = LinesNamed("after_second_start");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].component, "test");
    // A second process_start would show that the log had been started over again.
    EXPECT_EQ(LinesNamed("process_start").size(), 1u);
}

// The code 170 is ERROR_BUSY. A writer that died on an exception still has to be cleared away with
// Stop before a new run can begin.
TEST_F(RuntimeLogTest, FailedWriterBlocksRestartWith170UntilStopped) {
    WriterGate& gate = HoldWriter();
    // Set while the writer is still held, so its first released pass throws.
    gate.fail = true;
    // The start itself succeeds, because the writer fails later and on its own thread.
    ASSERT_TRUE(Start());
    gate.Release();
    // The failure shows only through the status, where enabled turns false.
    ASSERT_TRUE(WaitFor([] { return !RuntimeLogStatus().enabled; })) << "the writer did not fail";

    auto state = RuntimeLogStatus();
    // The bad_alloc thrown by the hook is reported as the matching Windows error code, and it
    // counts as one write error.
    EXPECT_EQ(state.last_write_error, static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(state.write_errors, 1u);
    EXPECT_FALSE(quorl::diag::FlushRuntimeLog(0));
    RecordEvent("ignored_after_failure", {}, 0);
    // With the writer gone, the event is ignored as on a stopped log and does not count as
    // dropped.
    EXPECT_EQ(RuntimeLogStatus().dropped_events, 0u);

    EXPECT_FALSE(Start());
    EXPECT_EQ(RuntimeLogStatus().initialization_error, static_cast<uint32_t>(ERROR_BUSY));

    RuntimeLog::Instance().Stop();
    // The gate still has fail set and its event signalled, so a new writer with this hook would
    // fail at once again. Clearing it comes after Stop, when no writer is using it.
    RuntimeLog::SetWriterHookForTesting(nullptr, nullptr);
    ASSERT_TRUE(Start());
    state = RuntimeLogStatus();
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.initialization_error, 0u);
    // The counters belong to a run; the error of the failed one does not carry over.
    EXPECT_EQ(state.write_errors, 0u);
    EXPECT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
}

// Stop cannot wait for the thread it runs on. The hook makes the call from the writer itself, and
// the test expects a system_error for a deadlock while the log goes on working.
TEST_F(RuntimeLogTest, StopFromTheWriterThreadIsRefused) {
    struct Probe {
        std::atomic<int> outcome{0};  // 0 not tried, 1 refused as a deadlock, 2 other error, 3 not refused
    } probe;
    RuntimeLog::SetWriterHookForTesting(
        [](void* context) {
            auto* p = static_cast<Probe*>(context);
            // The hook runs again before later waits, so only the first pass makes the attempt.
            if (p->outcome.load() != 0) return;
            try {
                RuntimeLog::Instance().Stop();
                // Reached only if Stop returned without throwing, which the check for outcome 1
                // below reports as a failure.
                p->outcome = 3;
            } catch (const std::system_error& error) {
                p->outcome = error.code() == std::errc::resource_deadlock_would_occur ? 1 : 2;
            }
        },
        &probe);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return probe.outcome.load() != 0; }));
    EXPECT_EQ(probe.outcome.load(), 1);
    EXPECT_TRUE(RuntimeLogStatus().enabled) << "the refused stop changed nothing";
    // The status flag alone would not show that the writer survived; an event that reaches the
    // file does.
    RecordEvent("still_running", {}, 0);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    EXPECT_EQ(LinesNamed("still_running").size(), 1u);
}

// Tests both sides of each limit: names of 79 and 80 characters, keys of 47 and 48, twelve and
// thirteen fields. Refused events must raise the dropped count at once and leave no line behind.
TEST_F(RuntimeLogTest, InvalidEventsAreDroppedAndCounted) {
    ASSERT_TRUE(Start());
    const std::string name79(79, 'a');
    const std::string name80(80, 'b');
    // Two characters plus 45 make 47, the longest accepted key. The capital letter and the hyphen
    // check those characters as well.
    const std::string key47 = "K-" + std::string(45, 'k');
    const std::string key48(48, 'k');
    const std::vector<EventField> twelve = {{"f1", 1}, {"f2", 2}, {"f3", 3},   {"f4", 4},   {"f5", 5},   {"f6", 6},
                                            {"f7", 7}, {"f8", 8}, {"f9", 9}, {"f10", 10}, {"f11", 11}, {"f12", 12}};
    std::vector<EventField> thirteen = twelve;
    thirteen.push_back({"f13", 13});
    struct Case {
        std::string name;
        std::vector<EventField> fields;
        uint32_t severity;
        bool logged;
    };
    const std::vector<Case> cases = {
        {name79, {}, 0, true},
        {name80, {}, 0, false},
        {"has.dot", {}, 0, false},
        {"key_47", {{key47.c_str(), 1}}, 0, true},
        {"key_48", {{key48.c_str(), 1}}, 0, false},
        {"key_classes", {{"Upper-9_x", 4294967295u}}, 0, true},
        {"key_null", {{nullptr, 1}}, 0, false},
        {"twelve_fields", twelve, 0, true},
        {"thirteen_fields", thirteen, 0, false},
        {"severity_3", {}, 3, false},
        {"no_fields", {}, 1, true},
    };
    uint64_t expected_dropped = 0;
    for (const Case& c : cases) {
        // Uses the form with a begin and an end pointer, since the number of fields varies by
        // case. For a case without fields both pointers are equal and the range is empty.
        RecordEvent(c.name.c_str(), c.fields.data(), c.fields.data() + c.fields.size(), c.severity);
        if (!c.logged) ++expected_dropped;
        // Checked after each call and without a flush: validation happens inside RecordEvent, not
        // later in the writer.
        EXPECT_EQ(RuntimeLogStatus().dropped_events, expected_dropped) << c.name;
    }
    RecordEvent(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(RuntimeLogStatus().dropped_events, ++expected_dropped) << "null name";
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));

    const std::vector<EventLine> lines = ReadEventLines(EventFile());
    std::map<std::string, const EventLine*> by_name;
    // Each case has a name of its own, so no entry replaces another. The pointers stay valid
    // because lines is const and outlives the map.
    for (const EventLine& line : lines) by_name[line.event] = &line;
    for (const Case& c : cases) {
        const auto it = by_name.find(c.name);
        EXPECT_EQ(it != by_name.end(), c.logged) << c.name;
        // Guards the iterator before it is used; the expectation above does not leave the loop
        // when it fails.
        if (it == by_name.end() || !c.logged) continue;
        // Has to be an assertion, because the loop below indexes data by the number of fields in
        // the case.
        ASSERT_EQ(it->second->data.size(), c.fields.size()) << c.name;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(it->second->data[i].first, c.fields[i].key) << c.name << " field " << i;
            EXPECT_EQ(it->second->data[i].second, c.fields[i].value) << c.name << " field " << i;
        }
    }
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and not for the text anywhere in the name.
    for (const EventLine& line : lines) EXPECT_EQ(line.event.rfind("<unparsed>", 0), std::string::npos) << line.event;
}

// Callers may record an event between a failed system call and their own GetLastError, so
// RecordEvent must keep the thread's last error on every path: stopped log, accepted, refused,
// coalesced and full queue.
TEST_F(RuntimeLogTest, RecordingLeavesTheLastErrorAlone) {
    struct Case {
        const char* label;
        bool started;
        const char* name;
        uint32_t severity;
    };
    const Case cases[] = {
        {"not_started", false, "e", 0},
        {"valid_event", true, "e", 0},
        {"invalid_event", true, "bad.name", 0},
        {"failure_event", true, "some_failure", 2},
        {"coalesced_failure", true, "some_failure", 2},
        {"invalid_severity", true, "e", 7},
    };
    for (const Case& c : cases) {
        // The log starts with the first case that needs it and then keeps running, so the
        // not_started case has to stay first in the table.
        if (c.started && !RuntimeLogStatus().enabled) {
            ASSERT_TRUE(Start()) << c.label;
        }
        // Includes 0, so an error set by accident shows, and nonzero values, so an error cleared
        // by accident shows too.
        for (DWORD sentinel : {DWORD{0}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{0xE0001234u}}) {
            SetLastError(sentinel);
            RecordEvent(c.name, {{"hresult", 1}}, c.severity);
            EXPECT_EQ(GetLastError(), sentinel) << c.label;
        }
    }
    // Between two real calls, as callers use it.
    const HANDLE missing = CreateFileW(dir_.Child(L"no-such-file").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(missing, INVALID_HANDLE_VALUE);
    RecordEvent("open_failed", {}, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Also when the queue is full.
    RuntimeLog::Instance().Stop();
    WriterGate& gate = HoldWriter();
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(dir_.Child(L"second"), "test", {}));
    // Because process_start already holds one place, the last of these calls finds the queue full.
    // The overflow event below is therefore certain to take the dropping path.
    for (size_t i = 0; i < quorl::diag::kMaxPendingEvents; ++i) RecordEvent("fill", {}, 0);
    ASSERT_GE(RuntimeLogStatus().dropped_events, 1u);
    SetLastError(ERROR_SHARING_VIOLATION);
    RecordEvent("overflow", {}, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    gate.Release();
}

// Severity decides what happens when the queue is full: severity 1 is dropped, while severity 2
// gets an entry in the critical list and reaches only the critical file.
TEST_F(RuntimeLogTest, FullQueueDropsOrdinaryEventsButKeepsFailures) {
    WriterGate& gate = HoldWriter();
    ASSERT_TRUE(Start());
    // process_start is already waiting, so 1,023 more fill the queue.
    for (uint64_t i = 0; i < quorl::diag::kMaxPendingEvents - 1; ++i) RecordEvent("filler", {{"i", i}}, 0);
    auto state = RuntimeLogStatus();
    EXPECT_EQ(state.dropped_events, 0u);
    // The first health sample does not count towards the queue; it takes no place and the number
    // is exactly the limit.
    EXPECT_EQ(state.pending_events, quorl::diag::kMaxPendingEvents);
    EXPECT_FALSE(quorl::diag::FlushRuntimeLog(0)) << "nothing was written yet";

    RecordEvent("one_too_many", {}, 1);
    EXPECT_EQ(RuntimeLogStatus().dropped_events, 1u);
    RecordEvent("preview_handler_failure", {{"hresult", 0x80004005u}}, 2);
    state = RuntimeLogStatus();
    EXPECT_EQ(state.dropped_events, 1u) << "a failure with a full queue is kept in the critical list";
    // The critical entry counts as pending work beside the queue, so the total goes one above the
    // queue's limit: 1,024 + 1 = 1,025.
    EXPECT_EQ(state.pending_events, quorl::diag::kMaxPendingEvents + 1);

    gate.Release();
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    EXPECT_TRUE(quorl::diag::FlushRuntimeLog(0)) << "everything is handled and nothing failed";
    EXPECT_EQ(RuntimeLogStatus().pending_events, 0u);

    const std::vector<EventLine> fillers = LinesNamed("filler");
    ASSERT_EQ(fillers.size(), quorl::diag::kMaxPendingEvents - 1);
    for (size_t i = 0; i < fillers.size(); ++i) EXPECT_EQ(fillers[i].Field("i"), i) << "queue order";
    EXPECT_TRUE(LinesNamed("one_too_many").empty());
    // The event file has no line for the failure, since it never got a place in the queue.
    EXPECT_TRUE(LinesNamed("preview_handler_failure").empty());

    const std::vector<EventLine> critical = ReadEventLines(CriticalFile());
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].event, "preview_handler_failure");
    EXPECT_EQ(critical[0].evidence, "first");
    EXPECT_EQ(critical[0].occurrences, 1u);
    // This is 0x80004005 as an unsigned decimal.
    EXPECT_EQ(critical[0].Field("hresult"), 2147500037u);
}

// Many threads record far more than the writer can take; none of them waits for the writer, and
// every event is either written or counted as dropped.
TEST_F(RuntimeLogTest, BurstFromManyThreadsIsWrittenOrCounted) {
    // A limit of 1 GiB keeps rotation out of the test. It leaves over 6,700 bytes for each of the
    // 160,000 events; with a small limit, older lines would move to another file or be replaced,
    // and the sum below would no longer hold.
    ASSERT_TRUE(Start({uint64_t{1} << 30, 60000}));
    constexpr int kThreads = 8;
    constexpr uint64_t kPerThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are still running.
        threads.emplace_back([t] {
            for (uint64_t i = 0; i < kPerThread; ++i) {
                RecordEvent("burst", {{"thread", static_cast<uint64_t>(t)}, {"i", i}}, 0);
            }
        });
    }
    // All recording must be over before the flush, or the counts below could still change.
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(120000));
    const auto state = RuntimeLogStatus();
    EXPECT_EQ(state.write_errors, 0u);

    const std::vector<EventLine> lines = LinesNamed("burst");
    // How many events are dropped depends on timing; only the sum is fixed, at 8 × 20,000 =
    // 160,000.
    EXPECT_EQ(lines.size() + state.dropped_events, kThreads * kPerThread);
    // Each thread's events keep their order, and the writer numbers lines in file order.
    std::map<uint64_t, uint64_t> next_expected_min;
    uint64_t previous_seq = 0;
    for (const EventLine& line : lines) {
        // An absent field becomes the largest 64-bit value, which fails the range check that
        // follows instead of passing as thread 0.
        const uint64_t thread = line.Field("thread").value_or(~0ull);
        const uint64_t i = line.Field("i").value_or(~0ull);
        ASSERT_LT(thread, static_cast<uint64_t>(kThreads));
        // Not an equality, because dropped events leave gaps. After i = 4 the next may be 5 or 9,
        // but a 4 or 3 would mean a repeated or reordered event. The map starts each thread at 0.
        ASSERT_GE(i, next_expected_min[thread]) << "thread " << thread;
        next_expected_min[thread] = i + 1;
        // Only an increase is required, since lines with other event names take numbers in
        // between.
        ASSERT_GT(line.seq, previous_seq);
        previous_seq = line.seq;
    }
}

// Repeated failures share one critical entry when the event name and the error fields match. In
// these calls hresult and reason tell entries apart, while operation and step do not.
TEST_F(RuntimeLogTest, FailuresCoalesceByNameAndErrorKeys) {
    ASSERT_TRUE(Start());
    RecordEvent("preview_handler_failure", {{"hresult", 5}, {"operation", 1}}, 2);
    // Field order does not matter either: the same hresult with a different operation, given
    // first, still joins the entry above as its second occurrence.
    RecordEvent("preview_handler_failure", {{"operation", 2}, {"hresult", 5}}, 2);
    // A different hresult opens a separate entry.
    RecordEvent("preview_handler_failure", {{"hresult", 6}, {"operation", 3}}, 2);
    RecordEvent("preview_client_failure", {{"reason", 1}}, 2);
    RecordEvent("preview_client_failure", {{"reason", 1}}, 2);
    // The additional step field does not split the entry. This is its third occurrence, and its
    // fields become the "last" evidence.
    RecordEvent("preview_client_failure", {{"reason", 1}, {"step", 9}}, 2);
    // Carries the same hresult as a failure but has severity 0, so it must not appear in the
    // critical file.
    RecordEvent("ordinary", {{"hresult", 5}}, 0);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    // Occurrences merged into an entry are not counted as dropped.
    EXPECT_EQ(RuntimeLogStatus().dropped_events, 0u);

    struct Expected {
        std::string event;
        std::string evidence;
        uint64_t occurrences;
        uint64_t operation_or_step;
    };
    // An entry seen once gives a single "first" line. One seen again adds a "last" line, and both
    // lines carry the total, such as 2 and 2 for hresult 5.
    const std::vector<Expected> expected = {
        {"preview_handler_failure", "first", 2, 1}, {"preview_handler_failure", "last", 2, 2},
        {"preview_handler_failure", "first", 1, 3}, {"preview_client_failure", "first", 3, 0},
        {"preview_client_failure", "last", 3, 9},
    };
    const std::vector<EventLine> critical = ReadEventLines(CriticalFile());
    ASSERT_EQ(critical.size(), expected.size());
    uint64_t previous_seq = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(critical[i].event, expected[i].event) << i;
        EXPECT_EQ(critical[i].evidence, expected[i].evidence) << i;
        EXPECT_EQ(critical[i].occurrences, expected[i].occurrences) << i;
        // Falls back to step when operation is absent; a line with neither compares as 0.
        const auto value = critical[i].Field("operation") ? critical[i].Field("operation") : critical[i].Field("step");
        EXPECT_EQ(value.value_or(0), expected[i].operation_or_step) << i;
        EXPECT_EQ(critical[i].severity, 2u) << i;
        EXPECT_GT(critical[i].seq, previous_seq) << i;
        previous_seq = critical[i].seq;
    }
    // Only the first occurrence of each failure is queued for the event file.
    EXPECT_EQ(LinesNamed("preview_handler_failure").size(), 2u);
    EXPECT_EQ(LinesNamed("preview_client_failure").size(), 1u);
    EXPECT_FALSE(quorl::test::FileExists(CriticalFile() + L".tmp"));
    EXPECT_EQ(LinesNamed("ordinary").size(), 1u);
}

// The critical file's lines take numbers from the same sequence as the event file, which then
// has a gap where the critical file was rewritten.
TEST_F(RuntimeLogTest, CriticalRewritesTakeSequenceNumbers) {
    // Holding the writer gets both events queued before it takes its first batch. Unheld, it could
    // write the critical file between the two events, and the gap would fall elsewhere.
    WriterGate& gate = HoldWriter();
    ASSERT_TRUE(Start());
    RecordEvent("update_install_failure", {{"hresult", 1}}, 2);
    RecordEvent("ordinary", {}, 0);
    gate.Release();
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    // Stop adds process_stop with number 6. The critical file keeps number 5, so it is not written
    // again when nothing in it has changed.
    RuntimeLog::Instance().Stop();

    std::vector<std::pair<std::string, uint64_t>> events;
    for (const EventLine& line : ReadEventLines(EventFile())) events.emplace_back(line.event, line.seq);
    const std::vector<std::pair<std::string, uint64_t>> expected = {
        {"process_health", 1}, {"process_start", 2}, {"update_install_failure", 3}, {"ordinary", 4},
        {"process_stop", 6}};
    EXPECT_EQ(events, expected);
    const std::vector<EventLine> critical = ReadEventLines(CriticalFile());
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].seq, 5u);
}

// When the list is full, a new failure pushes out the second-oldest entry. The very first failure
// of the run stays, and so do the most recent ones.
TEST_F(RuntimeLogTest, FullCriticalListEvictsTheSecondEntryAndKeepsTheFirst) {
    ASSERT_TRUE(Start());
    for (uint64_t code = 1; code <= quorl::diag::kMaxCriticalEntries; ++code) {
        RecordEvent("index_write_failure", {{"win32_error", code}}, 2);
        // The second entry occurs three times; its occurrences are lost with it.
        if (code == 2) {
            RecordEvent("index_write_failure", {{"win32_error", code}}, 2);
            RecordEvent("index_write_failure", {{"win32_error", code}}, 2);
        }
    }
    EXPECT_EQ(RuntimeLogStatus().dropped_events, 0u);
    RecordEvent("index_write_failure", {{"win32_error", 33}}, 2);
    // The evicted entry stood for three occurrences, so the count rises by 3 and not by 1.
    EXPECT_EQ(RuntimeLogStatus().dropped_events, 3u);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));

    std::vector<uint64_t> codes;
    for (const EventLine& line : ReadEventLines(CriticalFile())) {
        // The only entry with repeats was evicted, so no "last" lines remain.
        EXPECT_EQ(line.evidence, "first");
        EXPECT_EQ(line.occurrences, 1u);
        codes.push_back(line.Field("win32_error").value_or(0));
    }
    // Code 1 and the codes 3 to 33 make 32 entries, which is the full list again with only code 2
    // gone.
    std::vector<uint64_t> expected = {1};
    for (uint64_t code = 3; code <= 33; ++code) expected.push_back(code);
    EXPECT_EQ(codes, expected);
}

TEST_F(RuntimeLogTest, RotatesAtTheSizeLimitKeepingOneGeneration) {
    constexpr uint64_t kLimit = 4096;
    ASSERT_TRUE(Start({kLimit, 60000}));
    // Enough events to fill the 4096-byte file several times over; the long padding number makes
    // each line larger.
    for (uint64_t i = 0; i < 120; ++i) RecordEvent("rotation_filler", {{"i", i}, {"padding", 1234567890123ull}}, 0);
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(kFlushMs));
    RuntimeLog::Instance().Stop();

    const std::wstring rotated = EventFile() + L".1";
    std::string current_bytes, rotated_bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(EventFile(), current_bytes));
    ASSERT_TRUE(quorl::test::ReadBytes(rotated, rotated_bytes));
    EXPECT_LE(current_bytes.size(), kLimit);
    EXPECT_LE(rotated_bytes.size(), kLimit);
    EXPECT_FALSE(quorl::test::FileExists(EventFile() + L".2"));

    // The line that did not fit any more opened the new file.
    const std::vector<std::string> current_raw = quorl::test::ReadLogLines(EventFile());
    ASSERT_FALSE(current_raw.empty());
    // The added 1 is the LF that ReadLogLines leaves out. Had this line still fitted within the
    // limit, the rotation would have come too early.
    EXPECT_GT(rotated_bytes.size() + current_raw.front().size() + 1, kLimit);

    // The two generations hold consecutive records; the older ones were replaced.
    const std::vector<EventLine> older = ReadEventLines(rotated);
    const std::vector<EventLine> newer = ReadEventLines(EventFile());
    ASSERT_FALSE(older.empty());
    // The first file began with numbers 1 and 2, process_health and process_start. A later front
    // means that the file was rotated more than once.
    EXPECT_GT(older.front().seq, 2u) << "the first generation was replaced by later ones";
    uint64_t expected_seq = older.front().seq;
    for (const auto* generation : {&older, &newer}) {
        // The counter runs on from the rotated file into the current one, so a record lost or
        // repeated at the change of file shows as a mismatch.
        for (const EventLine& line : *generation) EXPECT_EQ(line.seq, expected_seq++) << line.event;
    }
    EXPECT_EQ(newer.back().event, "process_stop");
    EXPECT_EQ(RuntimeLogStatus().write_errors, 0u);
}

// Takes samples 10 ms apart and checks that the differences in each one agree with the totals and
// ticks of the sample before.
TEST_F(RuntimeLogTest, HealthSamplesFollowTheInterval) {
    ASSERT_TRUE(Start({quorl::diag::kDefaultSizeLimitBytes, 10}));
    ASSERT_TRUE(WaitFor([&] { return LinesNamed("process_health").size() >= 4; }));
    RuntimeLog::Instance().Stop();

    const std::vector<EventLine> samples = LinesNamed("process_health");
    ASSERT_GE(samples.size(), 4u);
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    for (size_t i = 0; i < samples.size(); ++i) {
        const EventLine& s = samples[i];
        EXPECT_EQ(s.Keys().size(), 12u) << i;
        EXPECT_EQ(s.Field("cpu_sample_valid"), i == 0 ? 0u : 1u) << i;
        EXPECT_EQ(s.Field("memory_sample_valid"), 1u) << i;
        EXPECT_EQ(s.Field("handles_sample_valid"), 1u) << i;
        EXPECT_EQ(s.Field("logical_processors"), system.dwNumberOfProcessors) << i;
        // The first sample has nothing before it to subtract.
        if (i == 0) continue;
        const uint64_t total = s.Field("cpu_total_us").value_or(0);
        const uint64_t previous_total = samples[i - 1].Field("cpu_total_us").value_or(0);
        // An assertion, because the unsigned subtraction below would wrap round to a huge number
        // if the total went down.
        ASSERT_GE(total, previous_total) << i;
        EXPECT_EQ(s.Field("cpu_us"), total - previous_total) << i;
        EXPECT_EQ(s.Field("interval_ms"), s.tick_ms - samples[i - 1].tick_ms) << i;
    }
}

TEST_F(RuntimeLogTest, RetentionRunsAtStartAndAfterHealthSamples) {
    const std::wstring runtime = RuntimeFolder();
    // Built by hand from the top down, because the old files must be in place before the log
    // starts for the first time.
    ASSERT_TRUE(quorl::diag::EnsureDirectory(dir_.Path()));
    ASSERT_TRUE(quorl::diag::EnsureDirectory(dir_.Child(L"Diagnostics")));
    ASSERT_TRUE(quorl::diag::EnsureDirectory(runtime));
    FILETIME now_ft;
    GetSystemTimeAsFileTime(&now_ft);
    const uint64_t now = (static_cast<uint64_t>(now_ft.dwHighDateTime) << 32) | now_ft.dwLowDateTime;
    // Writes a small file and dates it back by the given hours. A failed assertion in here leaves
    // only the lambda, not the test.
    const auto make = [&](const std::wstring& name, uint64_t hours_old) {
        const std::wstring path = runtime + L"\\" + name;
        ASSERT_TRUE(quorl::test::WriteBytes(path, "{}\n"));
        UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        // One hour is 3,600 seconds of 10,000,000 units of 100 ns each, or 36,000,000,000.
        const uint64_t when = now - hours_old * 36000000000ull;
        FILETIME ft{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
        // Sets only the last write time; the null arguments leave the creation and access times as
        // they are.
        ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &ft));
    };
    // 25 event files of earlier runs: the oldest goes at the start. The writer's first health
    // sample then creates this process's own file, so there are 25 again.
    for (uint64_t i = 1; i <= 25; ++i) make(L"app-" + std::to_wstring(i) + L".jsonl", i);
    WriterGate& gate = HoldWriter();
    ASSERT_TRUE(Start({quorl::diag::kDefaultSizeLimitBytes, 10}));
    // The file appears while the gate is still closed, because the first health sample is written
    // before the writer reaches the hook. The gate then holds off the next sample and its cleanup,
    // so app-24 can be checked in the meantime.
    ASSERT_TRUE(WaitFor([&] { return quorl::test::FileExists(EventFile()); }));
    EXPECT_FALSE(quorl::test::FileExists(runtime + L"\\app-25.jsonl"));
    EXPECT_TRUE(quorl::test::FileExists(runtime + L"\\app-24.jsonl"));

    // The pass after the next health sample removes app-24, which has fallen out of the newest
    // 24 behind this process's own file.
    gate.Release();
    ASSERT_TRUE(WaitFor([&] { return !quorl::test::FileExists(runtime + L"\\app-24.jsonl"); }));
    EXPECT_TRUE(quorl::test::FileExists(runtime + L"\\app-23.jsonl"));
    EXPECT_TRUE(quorl::test::FileExists(EventFile()));
}

TEST_F(RuntimeLogTest, WriteFailuresAreCountedPerRecordAndFailTheFlush) {
    // A folder where the event file belongs makes every open fail.
    ASSERT_TRUE(quorl::diag::EnsureDirectory(dir_.Path()));
    ASSERT_TRUE(quorl::diag::EnsureDirectory(dir_.Child(L"Diagnostics")));
    ASSERT_TRUE(quorl::diag::EnsureDirectory(RuntimeFolder()));
    // Made before the start, so even the first health sample cannot be written.
    ASSERT_TRUE(CreateDirectoryW(EventFile().c_str(), nullptr));
    ASSERT_TRUE(Start());
    for (int i = 0; i < 5; ++i) RecordEvent("lost", {}, 0);
    EXPECT_FALSE(quorl::diag::FlushRuntimeLog(kFlushMs));
    const auto state = RuntimeLogStatus();
    EXPECT_TRUE(state.enabled) << "write failures do not stop the log";
    // Records that could not be written are given up, not kept for another attempt.
    EXPECT_EQ(state.pending_events, 0u);
    // The health sample, process_start and the five events were each tried.
    EXPECT_EQ(state.write_errors, 7u);
    EXPECT_NE(state.last_write_error, 0u);
}

TEST_F(RuntimeLogTest, NothingIsWrittenThroughALinkedEventFile) {
    QUORL_SKIP_UNDER_WINE("CreateSymbolicLinkW creates nothing under Wine; on Windows the link is refused with "
                          "last_write_error 5 for every record");
    ASSERT_TRUE(quorl::diag::EnsureDirectory(dir_.Path()));
    ASSERT_TRUE(quorl::diag::EnsureDirectory(dir_.Child(L"Diagnostics")));
    ASSERT_TRUE(quorl::diag::EnsureDirectory(RuntimeFolder()));
    const std::wstring target = dir_.Child(L"target.txt");
    ASSERT_TRUE(quorl::test::WriteBytes(target, ""));
    if (!CreateSymbolicLinkW(EventFile().c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "symbolic links need developer mode or the privilege; error " << GetLastError();
    }
    ASSERT_TRUE(Start());
    RecordEvent("through_link", {}, 0);
    EXPECT_FALSE(quorl::diag::FlushRuntimeLog(kFlushMs));
    const auto state = RuntimeLogStatus();
    EXPECT_EQ(state.last_write_error, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    // One error each for the health sample, process_start and the recorded event.
    EXPECT_EQ(state.write_errors, 3u);
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(target, bytes));
    // The errors alone would not rule out a partial write, so the file behind the link is checked
    // as well.
    EXPECT_TRUE(bytes.empty());
}

// Without a start, events disappear quietly, and a flush fails whether or not it is given time to
// wait.
TEST_F(RuntimeLogTest, NotStartedLogIgnoresEventsAndRefusesFlush) {
    RecordEvent("nobody_listens", {}, 0);
    RecordEvent("bad.name", {}, 0);
    const auto state = RuntimeLogStatus();
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.pending_events, 0u);
    EXPECT_FALSE(quorl::diag::FlushRuntimeLog(0));
    EXPECT_FALSE(quorl::diag::FlushRuntimeLog(50));
}

// Uses no fixture and never starts the log, since the counter must work without it.
TEST(OperationId, CountsUpWhetherOrNotTheLogRuns) {
    const uint64_t first = quorl::diag::NewOperationId();
    const uint64_t second = quorl::diag::NewOperationId();
    EXPECT_GE(first, 1u);
    EXPECT_EQ(second, first + 1);

    std::vector<std::thread> threads;
    // Each thread appends only to its own inner vector, and the outer one is not resized once
    // threads run, so no lock is needed.
    std::vector<std::vector<uint64_t>> seen(4);
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 1000; ++i) seen[t].push_back(quorl::diag::NewOperationId());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<uint64_t> all;
    for (const auto& ids : seen) all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 4000u);
    // After sorting, a repeated or skipped id shifts every later position. If second were 2, the
    // 4,000 ids would have to be exactly 3 to 4002.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], second + 1 + i) << "ids are unique and gapless";
}

}  // namespace
