#pragma once

// The file-operation engine of the process. Built idle: empty queues and tables, no worker
// threads and an empty notify callback; window creation starts it.
//
// Two things reach it from the windows today: file-operation requests, which it numbers and keeps
// in its queue, and shell opens and program starts, which its shell-open thread carries out one
// after the other so that a program that takes long to start never holds a window.

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorl::ops {

// The kinds of file operation a request asks for; the numbers are the ones the operation events
// carry to the windows.
enum class OpType : int32_t {
    Copy = 0,
    Move = 1,
    Delete = 2,
    PermanentDelete = 3,
    Rename = 4,
    NewFolder = 5,
    NewTextDocument = 6,
    Restore = 7,
    EmptyRecycleBin = 8,
    BatchRename = 9,
};

// One file-operation request: what to do, where to, and the items it acts on in selection order.
struct OpRequest {
    OpType type = OpType::Copy;
    std::wstring destination;
    std::vector<std::wstring> sources;
    // The new name of a rename.
    std::wstring name;
    // Operations that the user made with one command share a linked id (0 none) and a label, so
    // that the journal and undo treat them as one.
    uint64_t linkedOperationId = 0;
    std::wstring operationLabel;
};

// What the status bar shows of the file operations: whether one runs, its percent, its title and
// the item it works on.
struct OpStatus {
    // Grows with every change of the status, so that a window sees whether anything changed since
    // it last looked.
    uint64_t change = 0;
    bool running = false;
    int32_t percent = 0;
    std::wstring title;
    std::wstring detail;
    // What the elevated helper reports of its own run of a request, field for field.
    bool cancellable = true;
    // 0 to 8; 7 finished, 8 failed or cancelled.
    uint32_t phase = 7;
    // Error or outcome text; non-empty means the operation ended with an error.
    std::wstring message;
    std::wstring currentItem;
    uint64_t bytesTotal = 0;
    uint64_t bytesDone = 0;
    uint64_t itemsTotal = 0;
    uint64_t itemsDone = 0;
    // Per second, smoothed, and the highest seen in this operation.
    double byteRate = 0;
    double peakByteRate = 0;
    // 0 when there is no estimate.
    uint64_t secondsRemaining = 0;
};

// The paths an operation touched, queued for the windows. Targets pair with the sources where both
// exist (a move's or copy's destination of each source); `done` marks the record that ends the
// operation after the ones it sent while it ran; `refreshFolders` are further folders to read
// again as they are. A failed operation sends its records like any other.
struct OperationPathRecord {
    uint64_t operation = 0;
    // An OpType number.
    uint32_t type = 0;
    std::vector<std::wstring> sources;
    std::vector<std::wstring> targets;
    bool done = false;
    bool failed = false;
    std::vector<std::wstring> refreshFolders;
};

// The outcome of an operation for those who wait for it: the paths it finished, the paths it
// left, and two counts (items done and items failed).
struct OperationResultRecord {
    uint64_t operation = 0;
    std::vector<std::wstring> donePaths;
    std::vector<std::wstring> otherPaths;
    int64_t doneCount = 0;
    int64_t failedCount = 0;
};

// A request as the queue holds it, with the number the manager gave it.
struct QueueEntry {
    uint64_t sequence = 0;
    OpRequest request;
};

// The text of a path as the shell and the user see it: the long-path prefixes removed.
std::wstring DisplayPath(const std::wstring& path);

// The folder a default open starts the program in: the folder of the path when it exists as a
// directory; empty for short texts, shell namespace items ("::") and folders that do not exist.
std::wstring ShellOpenWorkingFolder(const std::wstring& path);

// The shell execution call (ShellExecuteExW's signature), replaced by tests that look at what the
// shell is handed.
using ShellExecuteCall = BOOL(WINAPI*)(SHELLEXECUTEINFOW* info);

// Opens a path the way the shell opens it on a double click: its default verb, run through the
// item's ID list, the path as the file in the form ShellPathForm gives (so that a name ending in a
// dot or a space keeps its long form, and is then opened by file name and class, since the shell
// parses no long form), the working folder beside it. Returns 0 or the Win32 error;
// ERROR_NO_ASSOCIATION when no application opens the type.
uint32_t ShellOpenDefault(const std::wstring& path, HWND owner, ShellExecuteCall execute = ShellExecuteExW);

// The texts of the boxes that report a failed open and a failed program start.
std::wstring OpenFailureText(uint32_t error);
std::wstring StartFailureText(const std::wstring& program, uint32_t error);

// A program start on the shell-open thread: the program file, started with the verb "open", its
// argument string and its working folder (empty: the program's own).
struct ProgramStart {
    std::wstring program;
    std::wstring arguments;
    std::wstring folder;
};

// What QueueOpenWith starts for a program, a working folder and typed arguments. Windows Terminal
// opens its tab in the folder it is told on its command line, not in its own working folder, so for
// wt.exe the folder also goes ahead of the arguments as "-d <folder>".
ProgramStart ProgramStartFor(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments);

// Starts the program with ShellExecuteExW and the verb "open". Only a full program path is
// started: anything else gives ERROR_BAD_PATHNAME, since the shell would look for it in the working
// folder first. Returns 0 or the Win32 error.
uint32_t StartProgram(const ProgramStart& start, HWND owner);

class OpsManager {
public:
    using NotifyCallback = std::function<void()>;
    // What the shell-open thread calls for one path; returns 0 or the Win32 error. Tests put one in
    // that records the path instead of starting a program.
    using ShellOpenFunction = std::function<uint32_t(const std::wstring& path, HWND owner)>;
    // What the shell-open thread calls for one program start; returns 0 or the Win32 error. Tests
    // put one in that records the start instead of starting the program.
    using ProgramStartFunction = std::function<uint32_t(const ProgramStart& start, HWND owner)>;
    // What the shell-open thread calls to find a program given by its file name alone ("wt.exe");
    // returns its full path or an empty text. Tests put one in with a folder of their own.
    using ProgramLookupFunction = std::function<std::wstring(const std::wstring& name)>;

    OpsManager() = default;
    // Stops its threads before the queues and callbacks they use are released.
    ~OpsManager();
    OpsManager(const OpsManager&) = delete;
    OpsManager& operator=(const OpsManager&) = delete;

    // Starts the shell-open thread; nothing when it runs already. Must not run on a thread of this
    // engine.
    void Start();

    // Raises the stop flag, wakes and joins the workers and drops the notify callback. The shell-open
    // thread still carries out what was queued before; later opens are dropped. Safe when idle. Must
    // not run on a thread of this engine.
    void Stop();
    // Stop, waiting for the shell-open thread no longer than the bound: an open can sit in the shell
    // on a share, or in its failure message. False when the bound passed: the thread is left to carry
    // out the open it is in and what is still queued, the runtime log says
    // "shell_open_thread_left_running" and how many opens were still queued
    // ("shell_opens_left_queued"), and a later Start starts nothing. The manager must outlive the
    // thread: its destructor waits for it.
    bool StopWithin(DWORD milliseconds);

    // Queues a shell open of the path with its default verb; dropped while the shell-open thread is
    // not running. Any thread.
    void QueueOpen(const std::wstring& path);

    // Queues opening Windows Terminal in the folder: QueueOpenWith with "wt.exe" and no arguments.
    void QueueOpenTerminal(const std::wstring& folder);

    // Queues starting a program with the verb "open", the argument string and the working folder on
    // the shell-open thread (ProgramStartFor); for wt.exe the folder goes to Windows Terminal ahead
    // of the arguments. A program given by its file name alone is looked up there by the program
    // lookup (ops/program_lookup.h), never in the working folder; one it does not find is not
    // started. An empty program does nothing; dropped while the shell-open thread is not running. A
    // start that fails is reported to the user. Any thread.
    void QueueOpenWith(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments);

    // Replaces what the shell-open thread calls for a path, for a program start and for finding a
    // program by its file name; null puts the system's back. Any thread.
    void SetShellOpenFunction(ShellOpenFunction function);
    void SetProgramStartFunction(ProgramStartFunction function);
    void SetProgramLookupFunction(ProgramLookupFunction function);

    // The texts of failed opens and starts, oldest first, each taken once. While a notify callback
    // is set the shell-open thread queues them here and calls it, so that the window shows them in
    // boxes of its own thread; without one it shows each in a box of no owner itself. Any thread.
    std::vector<std::wstring> TakeShellFailures();

    // Takes a file-operation request into the queue and returns its number; 0 refuses a request
    // without sources. Never waits for the work. Any thread.
    uint64_t Enqueue(OpRequest request);

    // Whether a worker carries queued requests out. Until one does, a request waits in the queue,
    // and a caller that would act on its outcome (a drag source deleting moved items) must not take
    // it as done.
    bool RunsFileOperations() const;

    // A copy of the requests still queued, oldest first.
    std::vector<QueueEntry> QueuedRequests() const;

    // A copy of the operation status. Queued requests are not carried out yet, so nothing runs and
    // the status stays idle.
    OpStatus GetStatus() const;
    // Replaces the status and counts one change. Any thread.
    void SetStatus(OpStatus status);

    // The records of affected paths and of results, queued by the operation threads and taken by
    // the window that handles the operation events. Queuing calls the notify callback (outside the
    // lock) when one is set. Taking moves every queued record out, oldest first. Any thread.
    void QueueOperationPaths(OperationPathRecord record);
    void QueueOperationResult(OperationResultRecord record);
    std::vector<OperationPathRecord> TakeOperationPaths();
    std::vector<OperationResultRecord> TakeOperationResults();

    // What is called when records are queued or the status changed: the main window posts its
    // operation-events message from it. Null removes it. Any thread.
    void SetNotifyCallback(NotifyCallback callback);

    // The window that receives progress, and whether copies are verified; read by the workers.
    std::atomic<HWND> ownerWindow{nullptr};
    std::atomic<bool> verifyCopies{false};
    // Set by a worker when an operation finished; the UI thread takes it by exchange.
    std::atomic<bool> finished{false};

private:
    // A path to open with its default verb, or (with `start` set) a program to start.
    struct ShellOpenTask {
        uint64_t sequence = 0;
        std::wstring path;
        std::optional<ProgramStart> start;
    };

    void QueueShellTask(ShellOpenTask task);
    void Notify();
    void ReportShellFailure(const std::wstring& text);

    void ShellOpenThread();
    uint64_t NextSequence();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    NotifyCallback notify_;
    std::vector<std::thread> workers_;
    std::deque<QueueEntry> requests_;
    OpStatus status_;
    std::vector<OperationPathRecord> pathRecords_;
    std::vector<OperationResultRecord> resultRecords_;
    std::vector<std::wstring> shellFailures_;
    // One counter numbers file operations and shell opens alike.
    std::atomic<uint64_t> sequence_{0};

    // The shell-open queue: guarded by its own mutex, which is never held while a program starts.
    std::mutex shellMutex_;
    std::condition_variable shellWake_;
    std::deque<ShellOpenTask> shellQueue_;
    bool shellAccepting_ = false;
    ShellOpenFunction shellOpen_;
    ProgramStartFunction programStart_;
    ProgramLookupFunction programLookup_;
    std::thread shellThread_;
};

}  // namespace quorl::ops
