#pragma once

// The records that describe a file operation from the command that asks for it to the window that
// shows its outcome: the request, its entry in the manager's queue, the status the manager
// publishes while it runs, the result added when it ended and the record of the paths it changed.
// Also the words and titles that every runner composes from a request.

#include <cstdint>
#include <string>
#include <vector>

#include "ops/duplicate_group.h"
#include "ops/lock_holder.h"

namespace quorl::ops {

// The operation types: the value of a request's `type`, of the status's operation type and of the
// journal's "type". The numbers are stored on disk and sent to the elevated helper.
struct OpType {
    static constexpr uint32_t Copy = 0;
    static constexpr uint32_t Move = 1;
    // To the Recycle Bin.
    static constexpr uint32_t Delete = 2;
    static constexpr uint32_t PermanentDelete = 3;
    static constexpr uint32_t Rename = 4;
    static constexpr uint32_t NewFolder = 5;
    static constexpr uint32_t NewTextDocument = 6;
    // From the Recycle Bin.
    static constexpr uint32_t Restore = 7;
    static constexpr uint32_t EmptyRecycleBin = 8;
    static constexpr uint32_t BatchRename = 9;
};

// Conflict policies of a transfer.
enum ConflictPolicy : uint32_t {
    kPolicyAsk = 0,
    kPolicyReplace = 1,
    kPolicyKeepBoth = 2,
};

// One file operation. Owned by value: a request is copied into the queue and moved between threads.
struct OpRequest {
    uint32_t type = OpType::Copy;
    // Absolute paths of the items acted on; for NewFolder and NewTextDocument the item to create.
    std::vector<std::wstring> sources;
    // Destination folder of a Copy or Move.
    std::wstring dest;
    // The new name of a Rename, the target name of a one-item Copy or Move, the fallback name of a
    // BatchRename.
    std::wstring name;
    // The new names of a BatchRename, one per source, in source order.
    std::vector<std::wstring> names;
    // NewTextDocument: a file to copy as the new document; empty when there is none.
    std::wstring templatePath;
    // NewTextDocument without a template: the bytes of the new document.
    std::vector<uint8_t> content;
    // A ConflictPolicy value.
    uint32_t policy = kPolicyAsk;
    // The request is itself an undo and adds nothing to the undo history.
    bool undo = false;
    // 0, or an id shared by the requests of one user action, which undo reverses together.
    uint64_t groupId = 0;
    // The text of the group's undo entry.
    std::wstring groupLabel;
    // Act only on sources that are empty folders when the request runs.
    bool only_if_empty = false;
    // Processes to end before the request runs.
    std::vector<LockHolder> lockHolders;
    // The request repeats one that failed on files in use; the lock-holder step runs even when the
    // list is empty.
    bool retry = false;
    // Removes the extra copies the duplicate finder found; never resumed from the journal.
    bool duplicate_cleanup = false;
    // The state each duplicate group had when it was scanned, checked before anything is deleted.
    std::vector<DuplicateGroup> duplicateGroups;
};

// One entry of the manager's request queue or of its shell-open queue.
struct QueueEntry {
    // Default for shell-open tasks.
    OpRequest request;
    // Shell-open tasks only: the item, or the folder to work in. Empty for file operations, which
    // is how the worker tells the two apart.
    std::wstring path;
    std::wstring task;
    std::wstring arguments;
    std::wstring program;
    std::vector<std::wstring> pathList;
    // Given when the entry is queued; one counter serves file operations and shell-open tasks.
    uint64_t sequence = 0;
    bool cancelRequested = false;
    // A Copy or Move entry was cancelled, or is paused, before its transfer took the flags over.
    bool cancelled = false;
    bool paused = false;
    // GetTickCount64 when a shell-open task was queued; 0 for file operations.
    uint64_t queuedTick = 0;
};

// Phases of a status.
enum OpPhase : uint32_t {
    kPhasePreparing = 1,
    kPhaseConflict = 2,
    kPhaseRunning = 3,
    kPhasePaused = 4,
    kPhaseFinishing = 5,
    kPhaseCancelling = 6,
    kPhaseFinished = 7,
    kPhaseFailed = 8,
};

// Progress units.
enum ProgressUnit : uint32_t {
    kUnitNone = 0,
    kUnitBytes = 1,
    kUnitItems = 2,
};

// The published state of the running (or last) operation.
struct OpStatus {
    bool active = false;
    bool cancellable = true;
    // 0 none; 1 asking the elevated helper for administrator permission; 2 the prompt waits for
    // the user.
    uint32_t authorizationState = 0;
    bool permissionPromptShown = false;
    bool runningElevated = false;
    uint32_t operationType = 0;
    uint32_t phase = kPhaseFinished;
    uint64_t taskSeq = 0;
    // 0 to 100; -1 when unknown.
    float percent = -1.0f;
    std::wstring title;
    // Error or outcome text; not empty means the operation ended with an error.
    std::wstring message;
    // Leaf name of the first source, and of the destination (the destination itself when its leaf
    // is empty).
    std::wstring sourceText;
    std::wstring destinationText;
    std::wstring currentItem;
    uint64_t bytesTotal = 0;
    uint64_t bytesDone = 0;
    uint64_t itemsTotal = 0;
    uint64_t itemsDone = 0;
    // Smoothed per-second rates and the highest seen in this operation.
    double byteRate = 0;
    double peakByteRate = 0;
    double itemRate = 0;
    double peakItemRate = 0;
    uint32_t progressUnit = kUnitNone;
    // 0 when unknown.
    uint64_t secondsRemaining = 0;
    // Raised by every final status, so that a reader sees a new outcome when the other fields repeat.
    uint64_t outcomeCounter = 0;
    // The path that is in use, and the processes that hold it.
    std::wstring lockHolderText;
    std::vector<LockHolder> lockHolders;
};

// What the worker adds after each request.
struct OperationResult {
    uint64_t taskSeq = 0;
    // The request's sources that the request finished with (moved away or transferred), in source
    // order.
    std::vector<std::wstring> removedSources;
    uint32_t type = 0;
    // The final phase was "finished".
    bool finished = false;
    std::vector<std::wstring> sources;
};

// The paths a completed operation changed, for the windows to refresh and follow.
struct AffectedPathRecord {
    uint64_t seq = 0;
    uint32_t type = 0;
    std::vector<std::wstring> sources;
    // Pair with the sources where both exist.
    std::vector<std::wstring> targets;
    // Never set by the writers of today.
    bool done = false;
    // Further folders to read again as they are; empty from the writers of today.
    std::vector<std::wstring> refreshFolders;
};

// The localized verb of a type ("Copy" / "复制"); "Operation" / "操作" for unknown values.
std::wstring OperationVerb(uint32_t type);
// The English title word of the preparing and running states ("Copying"); "Working" for unknown
// values.
std::wstring OperationProgressName(uint32_t type);
// The short description in titles of finished operations, lock-retry texts and undo labels:
// "Copy report.docx (3 items) → D:\Backup", "Rename a.txt → b.txt".
std::wstring DescribeRequest(const OpRequest& request);
// "Copying — preparing…"; in Chinese "正在准备复制…".
std::wstring PreparingTitle(uint32_t type);
// "Copying 12 items"; in Chinese "正在复制 12 个项目".
std::wstring RunningTitle(uint32_t type, uint64_t count);
// The last component of a path: b for C:\a\b\, C: for C:\, empty for a lone backslash.
std::wstring PathLeafName(const std::wstring& path);
// folder + '\' + name, without doubling a backslash; the name alone for an empty folder.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// The status as readers get it: percent 100 when finished, and the texts without long-path
// prefixes.
OpStatus MakeDisplayStatus(OpStatus status);

}  // namespace quorl::ops
