/*
 * Exercises the manager's queue of shell opens and program starts, its numbering of requests, and
 * the records and status it hands to other threads. Most tests install functions that record
 * instead of reaching the shell, start the manager, queue work from the test thread, and compare
 * only after an event or a stop shows that the work is done. The calls that open a path are also
 * tested directly, with RecordShellCall taking its answers from a global that each case resets
 * first. One test lets the real shell start a program and ends that program at once.
 */
#include "ops/ops_manager.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// Records what the shell-open thread would open, on which thread, and signals each call.
class OpenRecorder {
public:
    // Auto-reset, so a wait uses up the signal, and opens that follow each other quickly may leave
    // only one.
    OpenRecorder() : signal_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    // The function keeps a pointer to this recorder, so no open may still be pending when the
    // recorder is destroyed.
    OpsManager::ShellOpenFunction Function() {
        return [this](const std::wstring& path, HWND) -> uint32_t {
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(path);
                threads_.push_back(GetCurrentThreadId());
            }
            // Signalled after the path is stored and the lock released, so a woken waiter finds
            // the new entry. The 0 returned next reports the open as successful.
            SetEvent(signal_.Get());
            return 0;
        };
    }

    // Waits until `count` opens were recorded; false after ten seconds.
    bool WaitFor(size_t count) {
        // The count is checked before each wait because signals merge: three opens may leave one
        // signal, and waiting once per open would then hang. The time limit starts again after
        // every signal.
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (paths_.size() >= count) return true;
            }
            if (WaitForSingleObject(signal_.Get(), 10000) != WAIT_OBJECT_0) return false;
        }
    }

    std::vector<std::wstring> Paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    std::vector<DWORD> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    common::UniqueKernelHandle signal_;
    mutable std::mutex mutex_;
    std::vector<std::wstring> paths_;
    std::vector<DWORD> threads_;
};

TEST(OpsManagerTest, QueuedOpensRunInOrderOnOneThreadThatIsNotTheCaller) {
    OpsManager manager;
    OpenRecorder recorder;
    manager.SetShellOpenFunction(recorder.Function());
    manager.Start();
    manager.QueueOpen(L"C:\\a.txt");
    manager.QueueOpen(L"\\\\?\\C:\\b.txt");
    manager.QueueOpen(L"C:\\c.txt");
    ASSERT_TRUE(recorder.WaitFor(3));
    // The long-form prefix arrives as it was queued; turning it into the plain form is left to
    // ShellOpenDefault.
    EXPECT_EQ(recorder.Paths(), (std::vector<std::wstring>{L"C:\\a.txt", L"\\\\?\\C:\\b.txt", L"C:\\c.txt"}));
    const std::vector<DWORD> threads = recorder.Threads();
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
}

TEST(OpsManagerTest, OpensBeforeStartOrAfterStopAreDropped) {
    OpsManager manager;
    OpenRecorder recorder;
    manager.SetShellOpenFunction(recorder.Function());
    manager.QueueOpen(L"C:\\before.txt");
    manager.Start();
    manager.QueueOpen(L"C:\\during.txt");
    ASSERT_TRUE(recorder.WaitFor(1));
    manager.Stop();
    manager.QueueOpen(L"C:\\after.txt");
    // Opens run in order, so a kept "before.txt" would have been recorded ahead of "during.txt".
    // Finding one path shows that it was dropped and not merely delayed.
    EXPECT_EQ(recorder.Paths(), (std::vector<std::wstring>{L"C:\\during.txt"}));
}

TEST(OpsManagerTest, StopReturnsOnlyOnceEveryQueuedOpenIsCarriedOut) {
    OpsManager manager;
    // Manual-reset, so setting it once lets both opens through; an auto-reset event would hold the
    // second until its wait ran out.
    common::UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Needs no lock: the shell thread alone writes it, and the test reads it only after Stop has
    // returned.
    std::vector<std::wstring> opened;
    manager.SetShellOpenFunction([&](const std::wstring& path, HWND) -> uint32_t {
        // The first open holds the thread until both paths are queued.
        WaitForSingleObject(release.Get(), 10000);
        opened.push_back(path);
        return 0;
    });
    manager.Start();
    manager.QueueOpen(L"C:\\one.txt");
    manager.QueueOpen(L"C:\\two.txt");
    SetEvent(release.Get());
    manager.Stop();
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"C:\\one.txt", L"C:\\two.txt"}));
}

// An open held in the shell, as one on a share can be: the bounded stop returns while it is held and
// the log says which thread was left and how many opens were still queued; once released, the thread
// carries out the rest, the user having asked for them.
TEST(OpsManagerTest, BoundedStopReturnsWhileAnOpenIsHeldAndTheLeftThreadFinishesTheQueue) {
    test::TempDir logFolder;
    ASSERT_TRUE(diag::StartRuntimeLog(logFolder.Path(), "test"));
    const common::UniqueKernelHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Stays set once signalled, so the held open and the two behind it all pass their endless
    // wait.
    const common::UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OpenRecorder recorder;
    const OpsManager::ShellOpenFunction record = recorder.Function();
    OpsManager manager;
    manager.SetShellOpenFunction([&](const std::wstring& path, HWND owner) -> uint32_t {
        SetEvent(entered.Get());
        WaitForSingleObject(release.Get(), INFINITE);
        return record(path, owner);
    });
    manager.Start();
    manager.QueueOpen(L"C:\\held.txt");
    manager.QueueOpen(L"C:\\second.txt");
    manager.QueueOpen(L"C:\\third.txt");
    // Makes sure that the first open has left the queue and is inside the function. Without this
    // wait the number still queued could be 3 instead of 2.
    ASSERT_EQ(WaitForSingleObject(entered.Get(), 20000), WAIT_OBJECT_0);

    EXPECT_FALSE(manager.StopWithin(50));
    EXPECT_TRUE(recorder.Paths().empty()) << "the stop returned while the open was held";
    // The thread is still alive here, but the stop has already been requested, so this path must
    // not join the two that are waiting.
    manager.QueueOpen(L"C:\\after.txt");
    // The log file is read back below, so the lines must have reached it first.
    ASSERT_TRUE(diag::FlushRuntimeLog(30000));
    std::vector<test::EventLine> left;
    std::vector<test::EventLine> queued;
    for (test::EventLine& line : test::ReadEventLines(logFolder.Path() + L"\\Diagnostics\\Runtime\\" +
                                                      diag::RuntimeEventFileName("test", GetCurrentProcessId()))) {
        if (line.event == "shell_open_thread_left_running") left.push_back(line);
        if (line.event == "shell_opens_left_queued") queued.push_back(std::move(line));
    }
    diag::RuntimeLog::Instance().Stop();
    EXPECT_EQ(left.size(), 1u);
    ASSERT_EQ(queued.size(), 1u);
    // Three were queued and one is being carried out, which leaves two; the held open is not
    // counted.
    EXPECT_EQ(queued[0].Field("count"), uint64_t{2});

    SetEvent(release.Get());
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ(recorder.Paths(), (std::vector<std::wstring>{L"C:\\held.txt", L"C:\\second.txt", L"C:\\third.txt"}));
    manager.Stop();
    EXPECT_EQ(recorder.Paths().size(), 3u) << "an open queued after the stop is dropped";
}

OpRequest Request(uint32_t type, const std::wstring& destination, std::vector<std::wstring> sources) {
    OpRequest request;
    request.type = type;
    request.dest = destination;
    request.sources = std::move(sources);
    return request;
}

TEST(OpsManagerTest, EnqueueNumbersRequestsAndRefusesOnesWithoutSources) {
    // The manager is never started, so no worker takes the requests and both can still be
    // inspected in the queue.
    OpsManager manager;
    // The number 0 stands for a refusal, so accepted requests must be numbered from above it.
    EXPECT_EQ(manager.Enqueue(Request(OpType::Copy, L"C:\\dest", {})), 0u);
    const uint64_t first = manager.Enqueue(Request(OpType::Copy, L"C:\\dest", {L"C:\\a", L"C:\\b"}));
    const uint64_t second = manager.Enqueue(Request(OpType::Move, L"C:\\other", {L"C:\\c"}));
    EXPECT_NE(first, 0u);
    EXPECT_GT(second, first);
    const std::vector<QueueEntry> queued = manager.QueuedRequests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].sequence, first);
    EXPECT_EQ(queued[0].request.type, OpType::Copy);
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{L"C:\\a", L"C:\\b"}));
    EXPECT_EQ(queued[1].request.type, OpType::Move);
    EXPECT_EQ(queued[1].request.dest, L"C:\\other");
}

TEST(OpsManagerTest, ProgramStartsCarryTheFolderAndTheArguments) {
    const struct {
        const char* name;
        std::wstring program, folder, arguments;
        std::wstring expected_arguments;
    } rows[] = {
        {"a terminal starts in its working folder", L"cmd.exe", L"C:\\Work", L"/k dir", L"/k dir"},
        {"no arguments", L"pwsh.exe", L"C:\\Work", L"", L""},
        {"Windows Terminal is told the folder first", L"wt.exe", L"C:\\Work", L"-p x", L"-d \"C:\\Work\" -p x"},
        {"in any letter case", L"WT.EXE", L"C:\\Work", L"-p x", L"-d \"C:\\Work\" -p x"},
        {"also by its full path", L"C:\\Apps\\Wt.exe", L"D:\\", L"", L"-d \"D:\\\\\""},
        {"a folder with blanks is one argument", L"wt.exe", L"C:\\My Work\\", L"nt",
         L"-d \"C:\\My Work\\\\\" nt"},
        {"a semicolon in the folder starts no second command", L"wt.exe", L"C:\\a;b", L"", L"-d \"C:\\a\\;b\""},
        {"a folder with a quote is not handed on", L"wt.exe", L"C:\\a\"b", L"-p x", L"-p x"},
        {"blanks, a semicolon and trailing backslashes", L"wt.exe", L"C:\\a b;c\\\\", L"",
         L"-d \"C:\\a b\\;c\\\\\\\\\""},
        {"without a folder the terminal's own", L"wt.exe", L"", L"-p x", L"-p x"},
        {"a name that only ends like it", L"newt.exe", L"C:\\Work", L"-p x", L"-p x"},
    };
    for (const auto& row : rows) {
        const ProgramStart start = ProgramStartFor(row.program, row.folder, row.arguments);
        EXPECT_EQ(start.program, row.program) << row.name;
        // The start folder stays as given in every row, even where the folder is not added to the
        // arguments.
        EXPECT_EQ(start.folder, row.folder) << row.name;
        EXPECT_EQ(start.arguments, row.expected_arguments) << row.name;
    }
}

TEST(OpsManagerTest, QueuedProgramStartsRunOnTheShellOpenThreadInOrderWithOpens) {
    OpsManager manager;
    OpenRecorder opens;
    std::mutex mutex;
    std::vector<ProgramStart> starts;
    std::vector<DWORD> threads;
    manager.SetShellOpenFunction(opens.Function());
    manager.SetProgramLookupFunction(
        [](const std::wstring& name) { return name == L"wt.exe" ? L"C:\\Apps\\wt.exe" : std::wstring(); });
    manager.SetProgramStartFunction([&](const ProgramStart& start, HWND) -> uint32_t {
        std::lock_guard lock(mutex);
        starts.push_back(start);
        threads.push_back(GetCurrentThreadId());
        return 0;
    });
    // Queued before the start, so it must be dropped, as the late one after the stop must be. The
    // empty program name below is the third start that never runs.
    manager.QueueOpenWith(L"cmd.exe", L"C:\\early", L"");
    manager.Start();
    manager.QueueOpenWith(L"", L"C:\\Work", L"-p x");
    manager.QueueOpenWith(L"wt.exe", L"C:\\Work", L"-p x");
    manager.QueueOpen(L"C:\\after.txt");
    // This open was queued behind the program starts and one thread works in order, so once it is
    // recorded the starts before it are done.
    ASSERT_TRUE(opens.WaitFor(1));
    manager.Stop();
    manager.QueueOpenWith(L"cmd.exe", L"C:\\late", L"");

    std::lock_guard lock(mutex);
    ASSERT_EQ(starts.size(), 1u) << "an empty program and starts outside the running thread are dropped";
    EXPECT_EQ(starts[0].program, L"C:\\Apps\\wt.exe") << "started by the full path the lookup gave";
    EXPECT_EQ(starts[0].folder, L"C:\\Work");
    // The folder argument is present although the lookup replaced the bare name by a full path.
    EXPECT_EQ(starts[0].arguments, L"-d \"C:\\Work\" -p x");
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    EXPECT_EQ(opens.Threads(), (std::vector<DWORD>{threads[0]})) << "one thread starts programs and opens paths";
}

TEST(OpsManagerTest, WorkingFolderOfADefaultOpen) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    // GetTempPathW ends its result with a backslash, which is removed here because the expected
    // folders carry none.
    std::wstring folder = temp;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    // Only a folder that exists is returned; otherwise the result is empty. A drive root keeps its
    // backslash, because C: alone would mean the current folder of that drive.
    const struct {
        const char* name;
        std::wstring path;
        std::wstring expected;
    } rows[] = {
        {"a file in an existing folder", folder + L"\\x.txt", folder},
        {"the long form is shown plain", L"\\\\?\\" + folder + L"\\x.txt", folder},
        {"a file in a drive root", L"C:\\x.txt", L"C:\\"},
        {"a folder that does not exist", folder + L"\\no such folder 7f3\\x.txt", std::wstring()},
        {"a shell namespace item", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\x", std::wstring()},
        {"too short", L"C:", std::wstring()},
        {"no separator", L"notes.txt", std::wstring()},
    };
    for (const auto& row : rows) EXPECT_EQ(ShellOpenWorkingFolder(row.path), row.expected) << row.name;
}


TEST(OpsManagerTest, AProgramNamedByItsFileAloneStartsOnlyFromWhereTheLookupFindsIt) {
    OpsManager manager;
    std::mutex mutex;
    std::vector<std::wstring> started;
    std::vector<std::wstring> looked_up;
    common::UniqueKernelHandle reported(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    const OpsManager::NotifyCallback notify = [&] { SetEvent(reported.Get()); };
    manager.SetProgramStartFunction([&](const ProgramStart& start, HWND) -> uint32_t {
        std::lock_guard lock(mutex);
        started.push_back(start.program);
        return 0;
    });
    // Finds cmd.exe only, so pwsh.exe stands for a program that is not installed. The names asked
    // for are kept to show which starts needed a lookup.
    manager.SetProgramLookupFunction([&](const std::wstring& name) {
        std::lock_guard lock(mutex);
        looked_up.push_back(name);
        return name == L"cmd.exe" ? std::wstring(L"C:\\Windows\\System32\\cmd.exe") : std::wstring();
    });
    manager.Start(notify);
    manager.QueueOpenWith(L"pwsh.exe", L"C:\\Work", L"");
    manager.QueueOpenWith(L"cmd.exe", L"C:\\Work", L"/k");
    manager.QueueOpenWith(L"C:\\Tools\\app.exe", L"C:\\Work", L"");
    // Stop returns after the queue has been worked through, so all three starts are decided before
    // anything is compared.
    manager.Stop();

    ASSERT_EQ(WaitForSingleObject(reported.Get(), 10000), WAIT_OBJECT_0) << "the missing terminal is reported";
    const std::vector<std::wstring> failures = manager.TakeShellFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], StartFailureText(L"pwsh.exe", ERROR_FILE_NOT_FOUND));
    // The compared part is 49 characters long: 39 for the sentence, 8 for the program name and one
    // for each line break. The text after it is not compared here.
    EXPECT_EQ(failures[0].substr(0, 49), L"Could not complete this open operation.\npwsh.exe\n");
    // ERROR_FILE_NOT_FOUND has the value 2, and the message shows it in brackets.
    EXPECT_NE(failures[0].find(L"(2)"), std::wstring::npos);
    EXPECT_TRUE(manager.TakeShellFailures().empty()) << "each failure is taken once";
    std::lock_guard lock(mutex);
    EXPECT_EQ(looked_up, (std::vector<std::wstring>{L"pwsh.exe", L"cmd.exe"})) << "a full path is not looked up";
    EXPECT_EQ(started, (std::vector<std::wstring>{L"C:\\Windows\\System32\\cmd.exe", L"C:\\Tools\\app.exe"}))
        << "what the lookup does not find is never started by its bare name";
}

TEST(OpsManagerTest, TheStarterRefusesAProgramWithoutItsFullPath) {
    // What each of these names depends on the current folder or a search path. C:cmd.exe looks
    // absolute but is resolved against the current folder of drive C.
    const std::vector<std::wstring> programs = {L"cmd.exe", L"bin\\cmd.exe", L".\\cmd.exe", L"C:cmd.exe"};
    const std::wstring noArguments;
    const std::wstring root = L"C:\\";
    for (size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(LaunchProgram(programs[i], noArguments, root, nullptr, SystemProcessLaunchApi()).error,
                  static_cast<uint32_t>(ERROR_BAD_PATHNAME))
            << "row " << i;
    }
}

TEST(OpsManagerTest, FailuresWaitForTheWindowInsteadOfABoxOnTheShellThread) {
    OpsManager manager;
    common::UniqueKernelHandle reported(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::atomic<DWORD> notified_on{0};
    // The first call is the failure's; the stop notifies too, on the stopping thread.
    const OpsManager::NotifyCallback notify = [&] {
        DWORD none = 0;
        // Keeps the first caller only: the exchange succeeds while the value is 0, which is no
        // thread's id, and later calls leave it alone.
        notified_on.compare_exchange_strong(none, GetCurrentThreadId());
        SetEvent(reported.Get());
    };
    manager.SetShellOpenFunction([](const std::wstring& path, HWND) -> uint32_t {
        return path == L"C:\\cancelled.txt" ? ERROR_CANCELLED : ERROR_INVALID_PARAMETER;
    });
    manager.Start(notify);
    manager.QueueOpen(L"C:\\cancelled.txt");
    manager.QueueOpen(L"C:\\notes.txt");
    // Waiting before the stop matters, because the stop's own notification would otherwise be able
    // to come first and record the test's thread.
    ASSERT_EQ(WaitForSingleObject(reported.Get(), 10000), WAIT_OBJECT_0);
    manager.Stop();
    EXPECT_NE(notified_on.load(), GetCurrentThreadId());
    const std::vector<std::wstring> failures = manager.TakeShellFailures();
    // The cancelled open ran first, so if it counted as a failure there would be two texts here.
    ASSERT_EQ(failures.size(), 1u) << "a declined prompt is no failure";
    EXPECT_EQ(failures[0], OpenFailureText(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(failures[0].substr(0, 53), L"Could not open this file with its default application");
}

// What ShellOpenDefault handed the shell, and what the shell is made to answer.
struct ShellCallRecord {
    int calls = 0;
    ULONG mask = 0;
    std::wstring file;
    std::wstring directory;
    bool has_verb = false;
    bool has_items = false;
    std::wstring items_path;
    BOOL answer = TRUE;
    // ShellExecuteExW reports success with a value above 32, so 33 is the smallest that reads as a
    // successful open.
    INT_PTR instance = 33;
    DWORD error = 0;
};
// The shell function is passed as a plain function pointer with no room for context, so the record
// has to be global. Each case assigns a new one first, or it would see the calls and answers of
// the case before.
ShellCallRecord g_shell_call;

BOOL WINAPI RecordShellCall(SHELLEXECUTEINFOW* info) {
    ShellCallRecord& record = g_shell_call;
    ++record.calls;
    record.mask = info->fMask;
    // Copied as strings because the caller's pointers need not stay valid after this call returns.
    record.file = info->lpFile != nullptr ? info->lpFile : L"";
    record.directory = info->lpDirectory != nullptr ? info->lpDirectory : L"";
    record.has_verb = info->lpVerb != nullptr;
    record.has_items = info->lpIDList != nullptr;
    if (record.has_items) {
        wchar_t path[MAX_PATH] = {};
        // Turns the ID list back into a path, so that a test can compare which item it names.
        if (SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(info->lpIDList), path)) record.items_path = path;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(record.instance);
    // No process was started, so the caller gets no handle to wait for or close.
    info->hProcess = nullptr;
    // Set last, because the path conversion above may change the thread's last error.
    SetLastError(record.error);
    return record.answer;
}

TEST(ShellOpenDefaultTest, TheShellIsHandedTheItemsIdListAndAPathFormItAccepts) {
    test::TempDir dir;
    const std::wstring notes = dir.Child(L"notes.txt");
    ASSERT_TRUE(test::WriteBytes(notes, "notes"));
    // A name that ends in a dot exists only in long form.
    const std::wstring dotted = L"\\\\?\\" + dir.Child(L"notes.");
    ASSERT_TRUE(test::WriteBytes(dotted, "dotted"));

    g_shell_call = ShellCallRecord{};
    EXPECT_EQ(ShellOpenDefault(L"\\\\?\\" + notes, nullptr, RecordShellCall), 0u);
    EXPECT_EQ(g_shell_call.calls, 1);
    EXPECT_EQ(g_shell_call.file, notes) << "the plain form";
    EXPECT_EQ(g_shell_call.directory, dir.Path());
    EXPECT_FALSE(g_shell_call.has_verb) << "the item's default verb";
    // The constant consists of more than one bit, so the masked value is compared with the whole
    // constant; a test for non-zero would pass with only part of it set. The long-form case below
    // requires all of its bits to be clear.
    EXPECT_EQ(g_shell_call.mask & SEE_MASK_INVOKEIDLIST, static_cast<ULONG>(SEE_MASK_INVOKEIDLIST));
    ASSERT_TRUE(g_shell_call.has_items) << "asking for the ID list's verb without a list is refused with 87";
    EXPECT_EQ(g_shell_call.items_path, notes);

    g_shell_call = ShellCallRecord{};
    EXPECT_EQ(ShellOpenDefault(dotted, nullptr, RecordShellCall), 0u);
    EXPECT_EQ(g_shell_call.file, dotted) << "the plain form would name notes without its dot";
    EXPECT_FALSE(g_shell_call.has_items) << "the shell parses no long form";
    EXPECT_EQ(g_shell_call.mask & SEE_MASK_INVOKEIDLIST, 0u);

    // A missing association outranks the last error, so the first row gives ERROR_NO_ASSOCIATION
    // and not the bad format. Otherwise the last error is returned. If that is 0, the shell's own
    // code is used, here 2, so that a failure never reads as the 0 of success.
    const struct {
        const char* name;
        INT_PTR instance;
        DWORD error;
        uint32_t expected;
    } failures[] = {
        {"no application for the type", SE_ERR_NOASSOC, ERROR_BAD_EXE_FORMAT, ERROR_NO_ASSOCIATION},
        {"the shell's own error", SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"a failure without an error", SE_ERR_FNF, 0, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& row : failures) {
        g_shell_call = ShellCallRecord{};
        g_shell_call.answer = FALSE;
        g_shell_call.instance = row.instance;
        g_shell_call.error = row.error;
        EXPECT_EQ(ShellOpenDefault(notes, nullptr, RecordShellCall), row.expected) << row.name;
    }
    g_shell_call = ShellCallRecord{};
    EXPECT_EQ(ShellOpenDefault(L"", nullptr, RecordShellCall), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(g_shell_call.calls, 0) << "an empty path reaches no shell";
}

// The program that the real shell started for an open, stopped at once.
std::wstring g_started_image;

BOOL WINAPI ShellExecuteAndStop(SHELLEXECUTEINFOW* info) {
    const BOOL opened = ShellExecuteExW(info);
    // Saved at once, because the calls below may overwrite it, and put back at the end for
    // ShellOpenDefault to read.
    const DWORD error = GetLastError();
    // Cleared on every call, so an empty name afterwards means that this open gave no process, not
    // that an earlier one was left over.
    g_started_image.clear();
    if (info->hProcess != nullptr) {
        wchar_t image[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        // The length goes in as the buffer's capacity and comes back as the number of characters
        // without the terminator, which is what assign needs.
        if (QueryFullProcessImageNameW(info->hProcess, 0, image, &length)) g_started_image.assign(image, length);
        TerminateProcess(info->hProcess, 0);
        // TerminateProcess does not wait for the process to end. This wait lets it release the
        // text file before the test removes its folder.
        WaitForSingleObject(info->hProcess, 10000);
    }
    SetLastError(error);
    return opened;
}

// ".txt" as Windows registers it, for the length of a test: Wine's prefix holds the "txtfile"
// class with Notepad as its open command but leaves the extension to its desktop integration.
class TextFileAssociation {
public:
    TextFileAssociation() {
        common::UniqueRegKey existing;
        // HKEY_CLASSES_ROOT merges the user's and the machine's classes, so a registration in
        // either is found and left untouched.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".txt", 0, KEY_QUERY_VALUE, existing.Put()) == ERROR_SUCCESS) return;
        common::UniqueRegKey key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.txt", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            key.Put(), nullptr) != ERROR_SUCCESS) {
            return;
        }
        // Set as soon as the key exists, so the destructor removes it even if writing the value
        // fails. An association that was already there is never deleted.
        made_ = true;
        // The size of a REG_SZ value includes the terminator: 7 characters and a null make 8, or
        // 16 bytes.
        RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"txtfile"), 8 * sizeof(wchar_t));
    }
    ~TextFileAssociation() {
        if (made_) RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.txt");
    }
    // A copy would delete the key when it was destroyed, while the original still relied on it.
    TextFileAssociation(const TextFileAssociation&) = delete;
    TextFileAssociation& operator=(const TextFileAssociation&) = delete;

private:
    bool made_ = false;
};

TEST(ShellOpenDefaultTest, ARealTextFileOpensWithItsApplication) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
    {
        // The inner block ends the association and the folder before COM is closed. The
        // association is declared first and so is removed last.
        const TextFileAssociation association;
        test::TempDir dir;
        const std::wstring notes = dir.Child(L"notes.txt");
        ASSERT_TRUE(test::WriteBytes(notes, "notes"));
        wchar_t application[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        // Asks Windows which program is registered, so the test does not depend on a fixed editor
        // or path.
        ASSERT_EQ(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, L".txt", nullptr, application, &length), S_OK);

        EXPECT_EQ(ShellOpenDefault(L"\\\\?\\" + notes, nullptr, ShellExecuteAndStop), 0u);
        // Compared without regard to case, since the registry and the process may spell the same
        // path differently.
        EXPECT_EQ(CompareStringOrdinal(g_started_image.c_str(), -1, application, -1, TRUE), CSTR_EQUAL)
            << "started " << std::string(g_started_image.begin(), g_started_image.end());

        // A type that no application opens is said to be one, not blamed on the file's format.
        const std::wstring unknown = dir.Child(L"notes.quorl-no-type");
        ASSERT_TRUE(test::WriteBytes(unknown, "x"));
        EXPECT_EQ(ShellOpenDefault(unknown, nullptr, ShellExecuteAndStop), static_cast<uint32_t>(ERROR_NO_ASSOCIATION));
        EXPECT_TRUE(g_started_image.empty());
    }
    CoUninitialize();
}

TEST(OpsManagerRecordsTest, QueuedRecordsAreTakenOnceInOrderAndEachQueueCallsTheNotifier) {
    OpsManager manager;
    std::atomic<int> notified = 0;
    manager.Start([&notified] { ++notified; });
    AffectedPathRecord first;
    first.seq = 4;
    first.type = OpType::Move;
    first.sources = {L"C:\\a\\x"};
    first.targets = {L"C:\\b\\x"};
    AffectedPathRecord second;
    second.seq = 5;
    second.done = true;
    manager.QueueOperationPaths(first);
    manager.QueueOperationPaths(second);
    manager.QueueOperationResult(OperationResult{4, {L"C:\\a\\x"}, OpType::Move, true, {L"C:\\a\\x"}});
    // Read without waiting, so each call must notify before it returns. Two path records and one
    // result make three; the start itself adds none.
    EXPECT_EQ(notified, 3);

    const std::vector<AffectedPathRecord> paths = manager.TakeOperationPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].seq, 4u);
    EXPECT_EQ(paths[0].targets, std::vector<std::wstring>{L"C:\\b\\x"});
    EXPECT_EQ(paths[1].seq, 5u);
    EXPECT_TRUE(paths[1].done);
    // The results are still there after the paths were taken, so the two kinds are kept and
    // emptied separately.
    const std::vector<OperationResult> results = manager.TakeOperationResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].taskSeq, 4u);
    EXPECT_TRUE(results[0].finished);
    // Taking empties the queues.
    EXPECT_TRUE(manager.TakeOperationPaths().empty());
    EXPECT_TRUE(manager.TakeOperationResults().empty());
}

TEST(OpsManagerRecordsTest, StatusChangesNotifyAndRecordsWaitForOtherThreads) {
    OpsManager manager;
    std::atomic<int> notified = 0;
    manager.Start([&notified] { ++notified; });
    const OpStatus initial = manager.GetStatus();
    EXPECT_FALSE(initial.active);
    EXPECT_TRUE(initial.cancellable);
    EXPECT_EQ(initial.phase, static_cast<uint32_t>(kPhaseFinished));
    EXPECT_EQ(initial.percent, 100.0f) << "a finished status reads as complete";
    manager.Update([](OpStatus& status) {
        status.active = true;
        status.phase = kPhaseRunning;
        status.currentItem = L"\\\\?\\C:\\work\\a.txt";
    });
    EXPECT_EQ(notified.load(), 1);
    EXPECT_TRUE(manager.GetStatus().active);
    // The update set no percent, so the 100 read earlier came from the finished phase and not from
    // a stored value.
    EXPECT_EQ(manager.GetStatus().percent, -1.0f) << "an unknown percent stays unknown while running";
    EXPECT_EQ(manager.GetStatus().currentItem, L"C:\\work\\a.txt") << "no long-path prefix reaches a reader";

    // Records queued from several threads all arrive.
    std::vector<std::thread> threads;
    for (uint64_t t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are running. The manager is captured by reference and outlives them, as all are joined
        // below.
        threads.emplace_back([&manager, t] {
            for (uint64_t i = 0; i < 250; ++i) {
                AffectedPathRecord record;
                // Gives every record its own number: thread 0 uses 0 to 249 and thread 3 uses 3000
                // to 3249.
                record.seq = t * 1000 + i;
                manager.QueueOperationPaths(std::move(record));
            }
        });
    }
    size_t taken = 0;
    // All threads are joined before the single take, so it must return all 4 times 250 records;
    // taking earlier could miss some.
    for (std::thread& thread : threads) thread.join();
    taken += manager.TakeOperationPaths().size();
    EXPECT_EQ(taken, 1000u);
}

}  // namespace
}  // namespace quorl::ops
