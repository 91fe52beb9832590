/*
 * Drives an OpsManager through its shell-open queue and checks what is queued, in which order, and
 * what would be handed to Windows, without starting a program. HeldShellThread blocks the worker
 * in its first task so that the queue can be read at rest. RecordedLaunches supplies the launch
 * functions, notes the calls and answers them with chosen error codes. The launch tests install
 * those functions before Start, queue their work, call Stop, which still carries out what is
 * queued, and then compare the calls and the failure texts. One test also reads the runtime log
 * back.
 */
#include "ops/shell_open_queue.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

TEST(ShellOpenQueueTest, ParentFolderOfAPath) {
    const struct {
        const char* name;
        std::wstring path;
        std::wstring expected;
    } rows[] = {
        {"a file in a folder", L"C:\\Work\\a.txt", L"C:\\Work"},
        {"a file in a drive root", L"C:\\a.txt", L"C:\\"},
        {"a trailing backslash", L"C:\\Work\\sub\\", L"C:\\Work"},
        {"a path below a share", L"\\\\srv\\share\\a.txt", L"\\\\srv\\share"},
        {"a bare server stays", L"\\\\srv", L"\\\\srv"},
        {"the long form keeps its prefix", L"\\\\?\\C:\\Work\\a.txt", L"\\\\?\\C:\\Work"},
        {"the long UNC form keeps its prefix", L"\\\\?\\UNC\\srv\\share\\a.txt", L"\\\\?\\UNC\\srv\\share"},
        {"a bare name is itself", L"notes.txt", L"notes.txt"},
        {"forward slashes", L"C:/Work/a.txt", L"C:/Work"},
    };
    for (const auto& row : rows) EXPECT_EQ(ParentFolderPath(row.path), row.expected) << row.name;
}

// Holds the shell-open thread in its first task, so that what is queued after it stays queued.
class HeldShellThread {
public:
    // Returns once the worker is inside the task for hold.txt, or after 20 seconds without that.
    // The open function is set before Start, so the first task already meets it.
    explicit HeldShellThread(OpsManager& manager)
        : entered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        manager.SetShellOpenFunction([this](const std::wstring&, HWND) -> uint32_t {
            SetEvent(entered_.Get());
            WaitForSingleObject(release_.Get(), INFINITE);
            return 0;
        });
        manager.Start();
        manager.QueueOpen(L"C:\\hold.txt");
        entered = WaitForSingleObject(entered_.Get(), 20000) == WAIT_OBJECT_0;
    }
    ~HeldShellThread() { Release(); }
    HeldShellThread(const HeldShellThread&) = delete;
    HeldShellThread& operator=(const HeldShellThread&) = delete;

    // The event is manual-reset: once set it stays set, so later opens pass straight through and a
    // second call changes nothing.
    void Release() { SetEvent(release_.Get()); }
    // False means the worker did not arrive in time and the queue may still be moving, so a test
    // checks this before it reads the queue.
    bool entered = false;

private:
    common::UniqueKernelHandle entered_;
    common::UniqueKernelHandle release_;
};

TEST(ShellOpenQueueTest, EachQueueingOperationBuildsItsTaskAtItsEndOfTheQueue) {
    OpsManager manager;
    HeldShellThread held(manager);
    ASSERT_TRUE(held.entered);

    manager.QueueOpen(L"C:\\Work\\a.txt");
    manager.QueueOpenWith(L"C:\\Tools\\app.exe", L"C:\\Work", L"-x");
    // A semicolon separates commands on Windows Terminal's command line, so the -d argument
    // carries it as \; while the task's path keeps it plain. The caller's own arguments follow the
    // -d.
    manager.QueueOpenWith(L"WT.EXE", L"C:\\a;b", L"-p x");
    manager.QueueOpenWith(L"", L"C:\\Work", L"-x");
    // The long prefix stays on the folder but is taken off the argument, which the program
    // receives as "C:\Work\b c.txt" in quotes.
    manager.QueueOpenFrom(L"C:\\Tools\\viewer.exe", L"\\\\?\\C:\\Work\\b c.txt");
    manager.QueueOpenTerminal(L"C:\\Work");
    manager.QueueCommandLine(L"app %1", L"C:\\a b\\");
    manager.QueueCommandLine(L"", L"C:\\x.txt");
    manager.QueueMultiProperties({});
    manager.QueueMultiProperties({L"C:\\m1.txt", L"C:\\m2.txt"});
    manager.QueueShellVerb(L"C:\\Work\\a.txt", L"runas");
    manager.QueueProperties(L"C:\\p.txt");
    // A list of one is queued like QueueProperties: at the front, with the path in its own field
    // and an empty list.
    manager.QueueMultiProperties({L"C:\\single.txt"});
    manager.QueueOpenFrom(L"C:\\Tools\\viewer.exe", L"D:\\");

    // The last column is the expected size of pathList. A request for several sheets carries its
    // paths there and repeats the first one in path.
    const struct Row {
        const char* name;
        std::wstring task, path, program, arguments;
        size_t listed;
    } rows[] = {
        {"one property sheet goes first", L"properties", L"C:\\single.txt", L"", L"", 0},
        {"property sheets go first", L"properties", L"C:\\p.txt", L"", L"", 0},
        {"named verbs go first", L"runas", L"C:\\Work\\a.txt", L"", L"", 0},
        {"a default open", L"", L"C:\\Work\\a.txt", L"", L"", 0},
        {"a program in a folder", L"open", L"C:\\Work", L"C:\\Tools\\app.exe", L"-x", 0},
        {"Windows Terminal in any case", L"__terminal", L"C:\\a;b", L"WT.EXE", L"-d \"C:\\a\\;b\" -p x", 0},
        {"a program with the item", L"open", L"\\\\?\\C:\\Work", L"C:\\Tools\\viewer.exe", L"\"C:\\Work\\b c.txt\"", 0},
        {"a terminal", L"__terminal", L"C:\\Work", L"wt.exe", L"-d \"C:\\Work\"", 0},
        {"a registry command line", L"__cmdline", L"C:\\", L"app \"C:\\a b\\\\\"", L"", 0},
        {"several property sheets keep their order", L"properties", L"C:\\m1.txt", L"", L"", 2},
        {"a drive root is one argument too", L"open", L"D:\\", L"C:\\Tools\\viewer.exe", L"\"D:\\\\\"", 0},
    };
    // The worker is still held, so this copy can't shrink while it is compared. The task for
    // hold.txt has already been taken and is not in it.
    const std::vector<QueueEntry> queued = manager.QueuedShellOpens();
    // Must end the test on a mismatch, because the loop uses the queue's indexes on rows.
    ASSERT_EQ(queued.size(), std::size(rows)) << "an empty program, expansion or list queues nothing";
    for (size_t i = 0; i < queued.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(queued[i].task, row.task) << row.name;
        EXPECT_EQ(queued[i].path, row.path) << row.name;
        EXPECT_EQ(queued[i].program, row.program) << row.name;
        EXPECT_EQ(queued[i].arguments, row.arguments) << row.name;
        EXPECT_EQ(queued[i].pathList.size(), row.listed) << row.name;
        EXPECT_NE(queued[i].queuedTick, 0u) << row.name;
        EXPECT_TRUE(queued[i].request.sources.empty()) << row.name;
    }
    // Sequence numbers follow the order of queueing, whatever the end.
    EXPECT_LT(queued[3].sequence, queued[4].sequence);
    // Positions 9, 2, 1 and 0 are the order of the calls: the list of two sheets, runas, p.txt,
    // single.txt.
    EXPECT_LT(queued[9].sequence, queued[2].sequence);
    EXPECT_LT(queued[2].sequence, queued[1].sequence);
    EXPECT_LT(queued[1].sequence, queued[0].sequence);

    // None of them is carried out: the sheets and dialogs would open for real.
    OpsManagerTestSeam::DropShellOpens(manager);
}

// What the shell-open thread's launches handed the system; nothing starts. The system calls are
// plain functions, so the one recorder in use is reached through a pointer.
class RecordedLaunches {
public:
    // The launch functions use current_ without a null check, so a recorder has to outlive the
    // manager that calls it; the tests declare it first for that reason of lifetime. A second
    // recorder alive at the same time would take over the pointer. The event is auto-reset, so one
    // signal wakes one wait.
    RecordedLaunches() : signal_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) { current_ = this; }
    ~RecordedLaunches() { current_ = nullptr; }
    RecordedLaunches(const RecordedLaunches&) = delete;
    RecordedLaunches& operator=(const RecordedLaunches&) = delete;

    ProcessLaunchApi Api() const { return ProcessLaunchApi{&RecordedCreateProcess, &RecordedShellExecute}; }

    // The answers of the calls in turn; 0 once they are used up.
    void Answer(std::vector<DWORD> answers) {
        // Drops what is left of the earlier answers and starts again at the first. The next launch
        // takes that one, so the tests set new answers when no earlier launch is still to come.
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
        taken_ = 0;
    }
    // The count is the total since construction, not the number of new calls. It is checked before
    // sleeping, so a call noted earlier is not missed, and again after each signal, so two signals
    // that merge into one do no harm. The ten seconds start afresh with each wait.
    bool WaitFor(size_t count) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (calls_.size() >= count) return true;
            }
            if (WaitForSingleObject(signal_.Get(), 10000) != WAIT_OBJECT_0) return false;
        }
    }
    std::vector<std::wstring> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // Notes the call as: verb file [parameters] in folder. A null verb, parameter text or folder
    // is written as empty, so the expected lines can be plain text.
    static BOOL WINAPI RecordedShellExecute(SHELLEXECUTEINFOW* info) {
        const std::wstring verb = info->lpVerb != nullptr ? info->lpVerb : L"";
        const DWORD answer = current_->Note(verb + L" " + info->lpFile + L" [" +
                                            (info->lpParameters != nullptr ? info->lpParameters : L"") + L"] in " +
                                            (info->lpDirectory != nullptr ? info->lpDirectory : L""));
        // No process exists, so the caller gets no handle to wait for or close.
        info->hProcess = nullptr;
        info->hInstApp = nullptr;
        // Set after Note, whose own system calls could change the thread's last error. The caller
        // reads it when this function returns FALSE.
        SetLastError(answer);
        return answer == 0;
    }
    // Notes the command line and the folder; the application name and the flags are left out of
    // the record.
    static BOOL WINAPI RecordedCreateProcess(LPCWSTR, LPWSTR line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                                             DWORD, LPVOID, LPCWSTR folder, LPSTARTUPINFOW,
                                             LPPROCESS_INFORMATION process) {
        const DWORD answer =
            current_->Note(L"create " + std::wstring(line) + L" in " + (folder != nullptr ? folder : L""));
        *process = PROCESS_INFORMATION{};
        SetLastError(answer);
        return answer == 0;
    }

    // The call is listed and its answer taken under one lock, so the n-th call after Answer gets
    // the n-th value. The signal follows the listing, so a woken WaitFor finds the call.
    DWORD Note(std::wstring call) {
        DWORD answer = 0;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            if (taken_ < answers_.size()) answer = answers_[taken_++];
        }
        SetEvent(signal_.Get());
        return answer;
    }

    static inline RecordedLaunches* current_ = nullptr;
    common::UniqueKernelHandle signal_;
    std::mutex mutex_;
    std::vector<std::wstring> calls_;
    std::vector<DWORD> answers_;
    size_t taken_ = 0;
};

std::vector<test::EventLine> ShellEvents(const std::wstring& folder) {
    std::vector<test::EventLine> lines;
    for (test::EventLine& line : test::ReadEventLines(folder + L"\\Diagnostics\\Runtime\\" +
                                                      diag::RuntimeEventFileName("test", GetCurrentProcessId()))) {
        // A search limited to position 0 is a test for the prefix. The terminal event is named
        // separately because it lacks that prefix.
        if (line.event.rfind("shell_", 0) == 0 || line.event == "terminal_launch_result") lines.push_back(line);
    }
    return lines;
}

// A launch is first tried as it is; the answer 740 leads to a second try with the runas verb. The
// three tasks therefore make five calls: two for the terminal, one for the plain command, two for
// the tool.
TEST(ShellOpenQueueTest, TerminalsAndCommandLinesStartThroughTheLaunchesAndAgainAsAdministratorWhenWindowsAsks) {
    test::TempDir logFolder;
    test::TempDir tools;
    const std::wstring tool = tools.Child(L"x.exe");
    ASSERT_TRUE(test::WriteBytes(tool, "MZ"));
    ASSERT_TRUE(diag::StartRuntimeLog(logFolder.Path(), "test"));
    RecordedLaunches launches;
    OpsManager manager;
    manager.SetProcessLaunchApi(launches.Api());
    // Knows wt.exe and nothing else, so the result does not depend on what is installed on the
    // machine.
    manager.SetProgramLookupFunction(
        [](const std::wstring& name) { return name == L"wt.exe" ? L"C:\\Apps\\wt.exe" : std::wstring(); });
    common::UniqueKernelHandle notified(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    manager.Start([&] { SetEvent(notified.Get()); });

    // The lambda is called at once to build the request. The number returned here and the one
    // taken after the shell tasks bracket theirs.
    const uint64_t copy = manager.Enqueue([] {
        OpRequest request;
        request.sources = {L"C:\\a.txt"};
        request.dest = L"D:\\";
        return request;
    }());
    // The terminal needs administrator rights and the user declines Windows' prompt: no failure box.
    launches.Answer({740, ERROR_CANCELLED});
    manager.QueueOpenTerminal(L"C:\\a;b");
    ASSERT_TRUE(launches.WaitFor(2));
    manager.QueueCommandLine(L"app %1", L"C:\\a b\\");
    // Both answers are used up by now, so this call gets 0. It has to be noted before new answers
    // are set, or it would take the 740 meant for the tool.
    ASSERT_TRUE(launches.WaitFor(3));
    // A menu command whose program needs them, granted.
    launches.Answer({740, 0});
    // Process creation takes the line as a whole, but the runas retry needs it in two parts: the
    // quoted path becomes the file and the rest the parameters.
    manager.QueueCommandLine(L"\"" + tool + L"\" \"%1\"", L"C:\\Work\\n.txt");
    ASSERT_TRUE(launches.WaitFor(5));
    const uint64_t after = manager.Enqueue([] {
        OpRequest request;
        request.sources = {L"C:\\b.txt"};
        return request;
    }());
    manager.Stop();

    EXPECT_EQ(launches.Calls(), (std::vector<std::wstring>{
                                    L"open C:\\Apps\\wt.exe [-d \"C:\\a\\;b\"] in C:\\a;b",
                                    L"runas C:\\Apps\\wt.exe [-d \"C:\\a\\;b\"] in C:\\a;b",
                                    L"create app \"C:\\a b\\\\\" in C:\\",
                                    L"create \"" + tool + L"\" \"C:\\Work\\n.txt\" in C:\\Work",
                                    L"runas " + tool + L" [\"C:\\Work\\n.txt\"] in C:\\Work",
                                }));
    EXPECT_TRUE(manager.TakeShellFailures().empty()) << "a declined prompt is no failure";

    ASSERT_TRUE(diag::FlushRuntimeLog(30000));
    const std::vector<test::EventLine> events = ShellEvents(logFolder.Path());
    // Stopped before the assertions on the lines, so a failed one can't leave the log running for
    // the next test.
    diag::RuntimeLog::Instance().Stop();
    std::vector<uint64_t> queuedTasks;
    // Points into events, which is const and lives to the end of the test.
    std::vector<const test::EventLine*> results;
    for (const test::EventLine& line : events) {
        // A missing field counts as 0 and then fails the comparison with the expected numbers.
        if (line.event == "shell_open_queued") queuedTasks.push_back(line.Field("task").value_or(0));
        if (line.event == "terminal_launch_result" || line.event == "shell_command_result") results.push_back(&line);
    }
    ASSERT_EQ(queuedTasks.size(), 3u);
    // One counter numbers the file operations and the shell-open tasks.
    EXPECT_EQ(queuedTasks, (std::vector<uint64_t>{copy + 1, copy + 2, copy + 3}));
    EXPECT_EQ(after, copy + 4);
    ASSERT_EQ(results.size(), 3u);
    // A result keeps both tries: open_error or create_error holds the first, error the last. The
    // terminal shows 740 and then the declined prompt, the plain command 0 and 0, the tool 740 and
    // then 0.
    EXPECT_EQ(results[0]->event, "terminal_launch_result");
    EXPECT_EQ(results[0]->Field("open_error"), uint64_t{740});
    EXPECT_EQ(results[0]->Field("error"), uint64_t{ERROR_CANCELLED});
    EXPECT_EQ(results[0]->Field("cancelled"), uint64_t{1});
    EXPECT_EQ(results[0]->Field("elevation_requested"), uint64_t{1});
    EXPECT_EQ(results[1]->event, "shell_command_result");
    EXPECT_EQ(results[1]->Field("create_error"), uint64_t{0});
    EXPECT_EQ(results[1]->Field("error"), uint64_t{0});
    EXPECT_EQ(results[1]->Field("elevation_requested"), uint64_t{0});
    EXPECT_EQ(results[2]->Field("create_error"), uint64_t{740});
    EXPECT_EQ(results[2]->Field("error"), uint64_t{0});
    EXPECT_EQ(results[2]->Field("elevation_requested"), uint64_t{1});
}

// A wt.exe in the folder the terminal opens in, which is also the current folder, and a program at
// the first blank of a menu command's unquoted path: neither is ever started.
TEST(ShellOpenQueueTest, PlantedProgramsAreNotStarted) {
    test::TempDir browsed;
    const std::wstring planted = browsed.Child(L"wt.exe");
    ASSERT_TRUE(test::WriteBytes(planted, "MZ"));
    ASSERT_TRUE(CreateDirectoryW(browsed.Child(L"Program Files").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(browsed.Child(L"Program Files\\app.exe"), "MZ"));
    // For an unquoted path, CreateProcessW tries the text up to each blank and adds .exe, so a
    // path into Program Files can meet Program.exe in the parent folder first.
    ASSERT_TRUE(test::WriteBytes(browsed.Child(L"Program.exe"), "MZ"));
    wchar_t before[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    // The current folder belongs to the whole process, and Windows does not remove a folder while
    // it is current. It is put back right after Stop, when no task needs it, and before the
    // temporary folder goes.
    ASSERT_TRUE(SetCurrentDirectoryW(browsed.Path().c_str()));
    RecordedLaunches launches;
    OpsManager manager;
    // No lookup function is set in this test, so the manager's own search for wt.exe is what runs.
    manager.SetProcessLaunchApi(launches.Api());
    manager.Start([] {});
    // Meant for the menu command, which is queued first; a terminal launch after it would be
    // answered with 0.
    launches.Answer({740});
    manager.QueueCommandLine(browsed.Child(L"Program Files\\app.exe") + L" %1", browsed.Child(L"n.txt"));
    manager.QueueOpenTerminal(browsed.Path());
    // What was queued before the stop is still carried out.
    manager.Stop();
    SetCurrentDirectoryW(before);

    const std::vector<std::wstring> calls = launches.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].rfind(L"create ", 0), 0u) << "the menu command went to process creation only";
    for (const std::wstring& call : calls) {
        const std::string shown(call.begin(), call.end());
        EXPECT_EQ(call.find(planted), std::wstring::npos) << shown;
        EXPECT_NE(call.rfind(L"open wt.exe ", 0), 0u) << "a name the shell looks for in the folder: " << shown;
        EXPECT_EQ(call.rfind(L"runas ", 0), std::wstring::npos) << "the ambiguous line went to the shell: " << shown;
    }
    const std::vector<std::wstring> failures = manager.TakeShellFailures();
    ASSERT_FALSE(failures.empty());
    // The 740 would call for a runas retry, but the unquoted line has two readings here,
    // Program.exe or app.exe, so it ends with this error and no second call.
    EXPECT_EQ(failures[0], CommandFailureText(ERROR_BAD_PATHNAME)) << "the command line did not split";
    // This system keeps no Windows Terminal; one that does starts it by its full path.
    if (calls.size() == 1) {
        // A single recorded call means the terminal was not launched, so its failure has to follow
        // the command's, in the order of queueing.
        EXPECT_EQ(failures, (std::vector<std::wstring>{CommandFailureText(ERROR_BAD_PATHNAME),
                                                       TerminalFailureText(ERROR_FILE_NOT_FOUND)}));
    }
}

// A folder text with a double quote is refused before the terminal starts, never handed on without
// its -d.
TEST(ShellOpenQueueTest, ATerminalFolderThatItsArgumentsRefuseStartsNothing) {
    RecordedLaunches launches;
    OpsManager manager;
    manager.SetProcessLaunchApi(launches.Api());
    // The lookup succeeds for whatever name is asked, so a missing terminal can't be why nothing
    // starts.
    manager.SetProgramLookupFunction([](const std::wstring&) { return std::wstring(L"C:\\Apps\\wt.exe"); });
    manager.Start([] {});
    manager.QueueOpenTerminal(L"C:\\a\"b");
    // The second way to a terminal: a general open whose program is wt.exe goes through the same
    // check of the folder.
    manager.QueueOpenWith(L"wt.exe", L"C:\\a\"b", L"-p x");
    manager.Stop();
    EXPECT_TRUE(launches.Calls().empty());
    EXPECT_EQ(manager.TakeShellFailures(), (std::vector<std::wstring>{TerminalFailureText(ERROR_INVALID_NAME),
                                                                      TerminalFailureText(ERROR_INVALID_NAME)}));
}

TEST(ShellOpenQueueTest, FailedLaunchesAreReportedWithTheHeadlineOfTheirKind) {
    RecordedLaunches launches;
    OpsManager manager;
    manager.SetProcessLaunchApi(launches.Api());
    common::UniqueKernelHandle notified(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    manager.Start([&] { SetEvent(notified.Get()); });
    // One answer per task, in the order the tasks are queued below.
    launches.Answer({ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_CANCELLED, ERROR_ACCESS_DENIED});
    manager.QueueOpenWith(L"C:\\Tools\\app.exe", L"C:\\Work", L"");
    ASSERT_TRUE(launches.WaitFor(1));
    manager.QueueCommandLine(L"app %1", L"C:\\x.txt");
    // A named verb goes to the front of the queue. Waiting for this call first keeps the third
    // answer for the verb.
    ASSERT_TRUE(launches.WaitFor(2));
    manager.QueueShellVerb(L"C:\\x.txt", L"runas");
    ASSERT_TRUE(launches.WaitFor(3));
    // A full path that ends in wt.exe counts as a terminal too, so its failure carries the
    // terminal headline.
    manager.QueueOpenWith(L"C:\\Apps\\wt.exe", L"C:\\Work", L"");
    ASSERT_TRUE(launches.WaitFor(4));
    manager.Stop();
    EXPECT_EQ(manager.TakeShellFailures(),
              (std::vector<std::wstring>{StartFailureText(L"C:\\Tools\\app.exe", ERROR_FILE_NOT_FOUND),
                                         CommandFailureText(ERROR_ACCESS_DENIED),
                                         TerminalFailureText(ERROR_ACCESS_DENIED)}))
        << "the cancelled verb shows no box";
    // 29 and 36 are the lengths of the two headlines with their line break, so the fixed first
    // line is compared and the rest of the text may vary.
    EXPECT_EQ(TerminalFailureText(5).substr(0, 29), L"Could not open the terminal.\n");
    EXPECT_EQ(CommandFailureText(5).substr(0, 36), L"Could not launch this menu command.\n");
    EXPECT_NE(CommandFailureText(5).find(L" (5)"), std::wstring::npos);
}

}  // namespace
}  // namespace quorl::ops
