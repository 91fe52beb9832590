#pragma once

// The file-operation engine of the process. Built idle: empty queues and tables, no threads and an
// empty notify callback; the first main window starts it, the last one stops it.
//
// One worker thread takes the queued requests in order and runs each to its end; the manager
// publishes one status, a queue of results and a queue of affected paths, holds the question the
// worker waits on, takes the user's answers, cancels, pauses and resumes, and journals unfinished
// work. Shell opens and program starts run on a thread of their own, one after the other, so that
// a program that takes long to start never holds a window or a file operation.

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
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ops/conflict_item.h"
#include "ops/elevated_client/requires_elevation.h"
#include "ops/hand_over_plan.h"
#include "ops/launch.h"
#include "ops/lock_holders.h"
#include "ops/op_request.h"
#include "ops/operation_journal.h"
#include "ops/rate_estimator.h"
#include "ops/shell_host_link.h"
#include "ops/shell_menu_item.h"
#include "ops/shell_open_queue.h"
#include "ops/transfer_utilities.h"
#include "ops/undo_entry.h"

namespace quorl::ops {

struct LockReport;
class TransferRateEstimator;
class ElevatedSession;
class OpsManager;

// The body of the progress thread of Empty Recycle Bin: reads the bin's counts every 400 ms while
// `running` holds and publishes how far the emptying is.
void EmptyRecycleBinThread(const std::atomic<bool>& running, OpsManager& manager, bool ok, int64_t startItems,
                           int64_t startBytes, TransferRateEstimator& estimator);
struct ShellMenuItem;
struct ShellMenuAnswer;

// The answer to the administrator-permission question.
enum AuthorizationChoice : uint32_t {
    // The operation was cancelled while the question waited.
    kAuthorizationNoAnswer = 0,
    kAuthorizationRetry = 1,
    kAuthorizationSkip = 2,
};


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
    // What the window is handed for a menu query: job id, the shell's entries, whether they came,
    // and the extras.
    using MenuItemsCallback =
        std::function<void(uint32_t jobId, std::vector<ShellMenuItem> items, bool ok, ShellMenuAnswer answer)>;

    // One job of the menu-job thread: 0 query the shell entries for a selection, 1 invoke an
    // entry, 2 release a query's menu session.
    struct MenuJob {
        int32_t kind = 0;
        uint32_t jobId = 0;
        uint32_t commandId = 0;
        uint32_t queryValue = 0;
        bool flagA = false;
        bool flagB = false;
        std::vector<std::wstring> paths;
        std::vector<std::wstring> secondPaths;
        std::wstring text1;
        std::wstring text2;
    };

    // What an engine may reach beyond its own worker.
    enum class Scope {
        // The program's engine: the shell-open and menu-job threads, the shell host, and the
        // elevated helper for what the user's rights do not reach.
        Program,
        // The elevated helper's engine: only the worker, only copies and moves, no permission
        // question and no helper of its own (an access-denied error fails the operation), and every
        // destination folder entered only as a plain folder (ops/destination_guard.h).
        ElevatedHelper,
    };

    OpsManager() = default;
    explicit OpsManager(Scope scope) : scope_(scope) {}
    Scope EngineScope() const { return scope_; }
    // Stops its threads before the queues and callbacks they use are released.
    ~OpsManager();
    OpsManager(const OpsManager&) = delete;
    OpsManager& operator=(const OpsManager&) = delete;

    // When not running: keeps the callback and whether the manager is full, and starts the worker
    // and, for a full manager, the shell-open thread. When running already nothing changes and the
    // callback is dropped. A reduced manager (full false) runs only Copy, Move and Rename. Throws
    // when a thread cannot be started. Must not run on a thread of this engine.
    void Start(NotifyCallback notify = {}, bool full = true);

    // Stops the manager: the running request ends cancelled, the shell-open thread still carries
    // out what was queued before, the requests still queued get bare results and stay in the
    // journal as not active, and the queue is cleared. Safe when idle. Must not run on a thread of
    // this engine.
    void Stop();
    // Stop, waiting for the shell-open thread no longer than the bound: an open can sit in the shell
    // on a share, or in its failure message. False when the bound passed: the thread is left to carry
    // out the open it is in and what is still queued, the runtime log says
    // "shell_open_thread_left_running" and how many opens were still queued
    // ("shell_opens_left_queued"), and a later Start starts no shell-open thread. The manager must
    // outlive the thread: its destructor waits for it.
    bool StopWithin(DWORD milliseconds);

    // --- File operations ---------------------------------------------------------------------------

    // Queues a request and returns its sequence number; 0 when refused: the manager is closed, a
    // reduced manager got another type than Copy, Move or Rename, or the request has no source and
    // does not empty the Recycle Bin. Never waits for the work. Requests queued before Start wait
    // for the worker.
    uint64_t Enqueue(OpRequest request);

    // Whether the worker runs: until it does, a request waits in the queue, and a caller that would
    // act on its outcome (a drag source deleting moved items) must not take it as done.
    bool RunsFileOperations() const;

    // Replaces how a copy or move opens its destination (and a move or a delete its items) to learn
    // whether the user's own rights let it run here or the elevated helper must run it; empty puts
    // the system's back. Any thread.
    void SetAccessProbe(AccessProbe probe);
    // Replaces the session through which authorized transfers and deletes reach the elevated helper
    // (a test's, whose launch stands in for the Windows prompt); null puts the process's own back.
    // The session must outlive the manager's use of it. Any thread.
    void SetElevatedSession(ElevatedSession* session);

    // A copy of the requests still queued, oldest first.
    std::vector<QueueEntry> QueuedRequests() const;

    // Applies the change to the status under the status mutex, then calls the notify callback. The
    // change must not block.
    void Update(const std::function<void(OpStatus&)>& change);
    // The status as readers see it (MakeDisplayStatus).
    OpStatus GetStatus() const;

    // Cancel, pause and resume the running request, or the oldest queued one when none runs. Only
    // copies and moves pause.
    void CancelCurrent();
    void PauseCurrent();
    void ResumeCurrent();

    // The conflict question the worker waits on; false with an empty record when there is none.
    std::pair<ConflictItemInfo, bool> GetPendingPrompt() const;
    // Answers the pending question; an answer for another prompt id is ignored.
    void AnswerPrompt(uint64_t promptId, uint32_t choice, bool applyToAll);
    // The answer of the permission buttons for the question of task `id`; any other call is ignored.
    void AnswerAuthorization(uint64_t id, bool allow);

    // Move out every queued result and affected-path record, oldest first.
    std::vector<OperationResult> TakeOperationResults();
    std::vector<AffectedPathRecord> TakeOperationPaths();
    // Appends a record and calls the notify callback: the writers of affected paths and the worker
    // use them, and tests that stand in for a run.
    void QueueOperationPaths(AffectedPathRecord record);
    void QueueOperationResult(OperationResult result);

    // The undo history is not empty and its newest entry can be undone.
    bool CanUndo() const;
    // Undoes the newest step of the undo history by queuing its inverse requests.
    void UndoLast();
    // The text of the Undo menu entry; empty when the history is empty.
    std::wstring UndoLabel() const;

    // Queues again the request that failed on files in use in task `taskSeq`, with the processes
    // that may be ended to end first when `endProcesses` is set. False when no such failure is
    // stored.
    bool RetryLockedOperation(uint64_t taskSeq, bool endProcesses);

    // When nothing runs, waits or is queued (menu jobs included): closes the manager to new work and
    // returns true, until CancelShutdown.
    bool BeginShutdownIfIdle();
    void CancelShutdown();

    // --- The journal of unfinished operations ---------------------------------------------------------

    // When not running: keeps the path of operations.json (empty: no journal) and reads the
    // entries left there. Ignored while running.
    void SetJournalPath(const std::wstring& path);
    // The entries read at start, and whether one of them is a PermanentDelete that was running.
    std::pair<std::vector<JournalEntry>, bool> LoadedJournalEntries() const;
    // Queues the entries again under new sequence numbers, except permanent deletes and duplicate
    // cleanups; true when every entry was queued.
    bool ResumeJournalEntries();
    // Forgets the entries and deletes the file.
    void DiscardJournalEntries();

    // --- Shell opens and program starts ------------------------------------------------------------------

    // Queues a shell open of the path with its default verb; dropped while the shell-open thread is
    // not running. Any thread.
    void QueueOpen(const std::wstring& path);
    // Queues a shell verb on the item, ahead of what is queued.
    void QueueShellVerb(const std::wstring& path, const std::wstring& verb);
    // Queues opening Windows Terminal in the folder: QueueOpenWith with "wt.exe" and no arguments.
    void QueueOpenTerminal(const std::wstring& folder);
    // Queues starting a program with the verb "open", the argument string and the working folder on
    // the shell-open thread (ProgramStartFor); for wt.exe the folder goes to Windows Terminal ahead
    // of the arguments. A program given by its file name alone is looked up there by the program
    // lookup (ops/program_lookup.h), never in the working folder; one it does not find is not
    // started. An empty program does nothing; dropped while the shell-open thread is not running. A
    // start that fails is reported to the user. Any thread.
    void QueueOpenWith(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments);
    // Queues opening the item with the program, in the item's folder.
    void QueueOpenFrom(const std::wstring& program, const std::wstring& path);
    // Queues a registry command line with the item substituted, run in the item's folder.
    void QueueCommandLine(const std::wstring& commandTemplate, const std::wstring& path);
    // Queue the property sheet of one item, or one sheet for several.
    void QueueProperties(const std::wstring& path);
    void QueueMultiProperties(const std::vector<std::wstring>& paths);
    // Stamps the task's sequence and queued tick and queues it at the front or the back.
    void QueueShellOpen(QueueEntry task, bool atFront);

    // Replaces what the shell-open thread calls for a path, for a program start and for finding a
    // program by its file name; null puts the system's back. Any thread.
    void SetShellOpenFunction(ShellOpenFunction function);
    void SetProgramStartFunction(ProgramStartFunction function);
    void SetProgramLookupFunction(ProgramLookupFunction function);
    // Replaces the system calls that launches make (ops/launch.h); an empty value puts the system's
    // back. Any thread.
    void SetProcessLaunchApi(std::optional<ProcessLaunchApi> api);
    // A copy of the shell-open tasks still queued, front first.
    std::vector<QueueEntry> QueuedShellOpens() const;

    // The texts of failed opens and starts, oldest first, each taken once. While a notify callback
    // is set the shell-open thread queues them here and calls it, so that the window shows them in
    // boxes of its own thread; without one it shows each in a box of no owner itself. Any thread.
    std::vector<std::wstring> TakeShellFailures();

    // --- Menu jobs -------------------------------------------------------------------------------------------

    // Queue a query of the shell's menu entries for the paths and return its job id; 0 when the
    // menu-job thread does not run.
    uint32_t QueueMenuQuery(std::vector<std::wstring> paths, uint32_t queryValue, bool flagA, bool flagB,
                            std::vector<std::wstring> secondPaths);
    // Queue the invocation of an entry of a query, and the release of a query's menu session;
    // dropped when the menu-job thread does not run (and an invocation when the manager is closed).
    void QueueMenuInvoke(uint32_t jobId, uint32_t commandId, std::wstring text1, std::wstring text2);
    void QueueMenuRelease(uint32_t jobId);
    void SetMenuCallback(MenuItemsCallback callback);
    // The program's shell-host client (ops/shell_host_link.h); set before Start. Until it is set the
    // client counts as disabled: menu queries are answered with no entries at once, and a worker's
    // WaitShellDone returns false at once.
    void SetShellHostLink(ShellHostLink link);
    // Whether a shell menu command finished since the last call.
    bool TakeMenuChanges();

    // The main window that shows progress and prompts; also the owner of shell dialogs.
    std::atomic<HWND> ownerWindow{nullptr};
    // Copies are proven by a hash; set from the settings when a main window is created.
    std::atomic<bool> verifyCopies{false};
    // Set by the worker when a request ended; the window takes it by exchange.
    std::atomic<bool> finished{false};

private:
    friend void SaveOperationJournal(OpsManager& manager);
    friend void LoadOperationJournal(OpsManager& manager);
    friend std::wstring SaveUndoHistory(OpsManager& manager);
    friend bool LoadUndoHistory(OpsManager& manager, const std::wstring& text);
    friend void EmptyRecycleBinThread(const std::atomic<bool>& running, OpsManager& manager, bool ok,
                                      int64_t startItems, int64_t startBytes, TransferRateEstimator& estimator);
    // Tests run the runners on a constructed manager through it.
    friend class OpsManagerTestAccess;
    // Tests reach the shell host's side and the lock steps of a manager without its worker.
    friend struct OpsManagerTestSeam;
    // Tests and benchmark programs that run one runner on their own thread, without the worker.
    friend struct OpsManagerRunnerAccess;

    // One run of RunTransfer with its plan and counters.
    struct TransferRun;

    // What the shell-open thread carries one task out with, copied under the shell-open mutex.
    struct ShellOpenTools {
        ShellOpenFunction open;
        ProgramStartFunction start;
        ProgramLookupFunction lookup;
        ProcessLaunchApi launch;
    };

    // A shell host's answer to a request a worker waits on.
    struct ShellResult {
        int32_t code = 0;
        bool flag = false;
        std::wstring message;
    };

    // --- The worker --------------------------------------------------------------------------------------
    void WorkerThread();
    // Runs one request taken from the queue to its end and records what it left.
    void RunEntry(const QueueEntry& entry);
    // Leaves of a Delete with only_if_empty the sources that are empty folders now.
    static std::vector<std::wstring> EmptyFoldersOnly(const std::vector<std::wstring>& sources);
    // Leaves out the sources that no longer exist.
    static std::vector<std::wstring> ExistingOnly(const std::vector<std::wstring>& sources);
    // Puts the side files that a dead run of the program left in the folder back or away.
    void TidyFolder(const std::wstring& folder);

    // --- Runners, each ending the request with its final status -------------------------------------------
    void RunTransfer(const OpRequest& request, uint64_t seq);
    void RunShellOp(const OpRequest& request, uint64_t seq);
    // The probe a transfer asks whether it needs the elevated helper: the one set, else the system's.
    AccessProbe TransferAccessProbe() const;
    // Finishes the request through the elevated helper: the request as it stands, or what `handOver`
    // leaves of it after part of it ran here.
    void RunAuthorizedTransfer(const OpRequest& request, uint64_t seq, AuthorizedHandOver handOver = {});
    void RunAuthorizedDelete(const OpRequest& request, uint64_t seq);
    // The session set, else the process's own.
    ElevatedSession& AuthorizedSession() const;
    // The parts of RunShellOp, each ending the request with its final status.
    void RunDriveLabel(const OpRequest& request);
    void RunRenames(const OpRequest& request, uint64_t seq);
    void RunNewItem(const OpRequest& request, uint64_t seq);
    void RunRestore(const OpRequest& request, uint64_t seq);
    void RunEmptyRecycleBin(const OpRequest& request);
    // Adds the undo entry of a completed request (none for undos, permanent deletes, restores and
    // emptying the bin); a copy that replaced items is kept as not undoable. Takes the status mutex.
    void RecordUndoEntry(const OpRequest& request, const std::optional<std::vector<std::wstring>>& results,
                         bool replacedItems = false);
    // Records the paths a completed request changed and adds its undo entry.
    void RecordAffectedPaths(const OpRequest& request, uint64_t seq,
                             std::optional<std::vector<std::wstring>> targets = std::nullopt);
    // Finds the processes holding the request's files after a failure and keeps the request for a
    // retry.
    LockReport RecordLockHolders(const OpRequest& request, uint64_t seq, HRESULT result, const std::wstring& message);
    // Ends the request's lock holders before a retry; false when the request must not run.
    bool PrepareLockRetry(OpRequest& request, uint64_t seq);
    // Asks the user for administrator permission and waits for the answer.
    AuthorizationChoice WaitForAuthorization(uint64_t taskSeq, const std::wstring& reason, const std::wstring& item);
    // Posts the conflict question as the pending prompt, shows that the run waits on it and waits
    // for the answer with its id; false when the transfer was cancelled meanwhile.
    bool AskConflict(ConflictItemInfo info, const std::wstring& itemName, uint32_t& choice, bool& applyToAll);

    // --- The shell host's side ---------------------------------------------------------------------------------
    void ConfigureShellCallbacks();
    bool WaitShellDone(uint32_t requestId, uint32_t& code, bool& flag, std::wstring& message);
    void OnShellProgress(uint32_t requestId, float percent, const std::wstring& item, uint32_t itemsTotal,
                         uint32_t itemsDone);
    void MenuJobThread();
    void DispatchMenuJob(const MenuJob& job);
    // The shell host client's request-done and menu-items callbacks.
    void OnShellRequestDone(uint32_t requestId, uint32_t code, bool flag, const std::wstring& message);
    void OnShellMenuItems(uint32_t requestId, std::vector<ShellMenuItem> items, bool ok, ShellMenuAnswer answer);
    // Calls the menu-items callback with no entries for the job.
    void AnswerMenuQueryEmpty(uint32_t jobId);
    // Raises the menu-results counter and notifies.
    void CountMenuResult();
    ShellHostLink ShellHost();

    // --- Shell opens -----------------------------------------------------------------------------------
    void Notify();
    void ReportShellFailure(const std::wstring& text);
    void ShellOpenThread();
    void RunShellOpenTask(const QueueEntry& task, HWND owner, const ShellOpenTools& tools, HRESULT comResult);
    // Starts a program task's program (LaunchProgram), found by the program lookup when it is named
    // by its file alone.
    LaunchResult StartResolvedProgram(ProgramStart& start, HWND owner, const ShellOpenTools& tools);
    uint64_t NextSequence();

    // Fixed at construction.
    const Scope scope_ = Scope::Program;
    // The notify callback; set by Start, called with no mutex held. Guarded by the status mutex.
    NotifyCallback notify_;

    // --- Status mutex and the work condition variable ---------------------------------------------------
    mutable std::mutex statusMutex_;
    std::condition_variable workWake_;
    std::deque<QueueEntry> requestQueue_;
    // Destination folders of unfinished journal entries that were resumed or discarded.
    std::deque<std::wstring> foldersToTidy_;
    QueueEntry currentEntry_;
    bool hasCurrentEntry_ = false;
    // 0, or the group whose undo waits until no request of the group is queued.
    uint64_t deferredUndoGroup_ = 0;
    // No new work is accepted.
    bool closed_ = false;
    // The worker is taking a folder to tidy.
    bool tidying_ = false;
    // The request that failed on files in use, with the processes that held them.
    uint64_t lockRetrySeq_ = 0;
    OpRequest lockRetryRequest_;
    std::vector<LockHolder> lockRetryHolders_;
    bool hasLockRetry_ = false;
    std::vector<JournalEntry> unfinishedEntries_;
    // Sequence numbers of resumed moves and deletes, whose sources already gone are left out.
    std::unordered_set<uint64_t> resumedEntries_;
    std::wstring journalPath_;
    OpStatus status_;
    std::deque<UndoEntry> undoHistory_;
    std::deque<AffectedPathRecord> affectedPaths_;
    std::deque<OperationResult> results_;
    bool running_ = false;
    bool full_ = true;
    std::vector<std::wstring> shellFailures_;

    // --- Without a mutex -------------------------------------------------------------------------------------
    // Sources the running request has finished with; the worker's alone.
    std::vector<std::wstring> removedSources_;
    std::thread worker_;
    std::atomic<bool> stopRequested_{false};
    // One counter numbers file operations and shell-open tasks; the first takes 1.
    std::atomic<uint64_t> sequence_{1};
    // The shell-host request the worker waits on; 0 when none.
    std::atomic<uint32_t> currentShellRequest_{0};
    // Cancel of the running request, read by the deletes and the elevated runners.
    std::atomic<bool> requestCancel_{false};
    // GetTickCount64 of the start of a shell operation or of the shell host's last progress.
    std::atomic<uint64_t> lastShellActivity_{0};
    // A copy or move runs in this process, and its cancel and pause flags.
    std::atomic<bool> inProcessTransfer_{false};
    // Guarded by statusMutex_; empty: the system's way to open.
    AccessProbe accessProbe_;
    // Guarded by statusMutex_; null: the process's own session.
    ElevatedSession* elevatedSession_ = nullptr;
    std::atomic<bool> transferCancel_{false};
    std::atomic<bool> transferPause_{false};
    // Raised when a shell menu command finished.
    std::atomic<int32_t> menuResultsChanged_{0};

    // --- Prompt mutex and its condition variable, which also wakes paused transfers ----------------
    mutable std::mutex promptMutex_;
    std::condition_variable promptWake_;
    ConflictItemInfo pendingPrompt_;
    bool hasPendingPrompt_ = false;
    uint64_t promptCounter_ = 1;
    uint64_t answeredPromptId_ = 0;
    uint32_t answerChoice_ = kConflictCancel;
    bool answerApplyToAll_ = false;
    // The administrator-permission question: the task it waits for (0 none), and its answer.
    uint64_t authorizationTask_ = 0;
    uint32_t authorizationChoice_ = kAuthorizationNoAnswer;
    bool authorizationAnswered_ = false;

    // --- Shell-result mutex: the shell host's answers that workers wait for -----------------------------
    std::mutex shellResultMutex_;
    std::condition_variable shellResultWake_;
    std::unordered_set<uint32_t> awaitedShellRequests_;
    std::unordered_map<uint32_t, ShellResult> shellResults_;
    std::atomic<bool> shellRequestRunning_{false};
    // The shell host's progress estimate and the task it belongs to; guarded by the status mutex.
    TransferRateEstimator shellProgressEstimator_;
    uint64_t shellProgressTask_ = 0;

    // --- Menu-job mutex ----------------------------------------------------------------------------------------
    std::mutex menuMutex_;
    std::condition_variable menuWake_;
    std::deque<MenuJob> menuJobs_;
    bool menuRunning_ = false;
    // A job is being dispatched.
    bool menuBusy_ = false;
    MenuItemsCallback menuCallback_;
    uint32_t menuJobCounter_ = 1;
    std::unordered_map<uint32_t, uint32_t> menuJobRequests_;
    std::unordered_map<uint32_t, uint32_t> menuRequestJobs_;
    // Shell request ids of invocations still running.
    std::unordered_set<uint32_t> menuInvokesRunning_;
    std::thread menuThread_;
    ShellHostLink shellHost_;

    // --- Shell-open mutex, never held while a program starts -------------------------------------------
    mutable std::mutex shellMutex_;
    std::condition_variable shellWake_;
    std::deque<QueueEntry> shellQueue_;
    bool shellAccepting_ = false;
    ShellOpenFunction shellOpen_;
    ProgramStartFunction programStart_;
    ProgramLookupFunction programLookup_;
    std::optional<ProcessLaunchApi> launchApi_;
    std::thread shellThread_;
};

}  // namespace quorl::ops
