// The copy and move engine: one Copy or Move request run to its end on the worker thread.

#include "ops/copy_engine.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "common/file_time.h"
#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "fs/leaf_name.h"
#include "ops/joint_lock.h"
#include "ops/lock_holders.h"
#include "ops/ops_manager.h"
#include "ops/platform/copy_file.h"
#include "ops/rate_estimator.h"
#include "ops/destination_guard.h"
#include "ops/hand_over_plan.h"
#include "ops/elevated_client/requires_elevation.h"
#include "ops/transfer_names.h"
#include "ops/transfer_paths.h"

namespace quorl::ops {

namespace {

// The least time between two progress reports from one copy; a report whose done and total are
// equal goes out without waiting for it.
constexpr uint64_t kProgressIntervalMs = 100;
// Not in every SDK's headers.
constexpr DWORD kElevationRequiredError = 740;

// Brings both kinds of code into one form: zero and negative values pass through as HRESULTs, a
// positive value is taken as a Win32 error. 5 (access denied) becomes 0x80070005, the form
// RefusedForRights compares against.
HRESULT TransferResultOf(int64_t code) {
    return code <= 0 ? static_cast<HRESULT>(code) : HRESULT_FROM_WIN32(static_cast<DWORD>(code));
}

// Asks the file system whether two paths reach one file, so a hard link or a path through a link
// counts as the same even when the texts differ. When the question cannot be answered, for
// instance because a path does not exist, the answer is false.
bool SameTransferFile(const std::wstring& a, const std::wstring& b) {
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error) && !error;
}

// The path in one letter case, to look it up among others.
std::wstring FoldedPath(std::wstring path) {
    // CharUpperBuffW changes the characters in place, so the length stays the same. The result
    // serves as a lookup key and not for opening files.
    if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// Gives HandOverEntries a case-insensitive lookup in constant time instead of a scan of the whole
// list for each plan entry.
std::unordered_set<std::wstring> FoldedPaths(const std::vector<std::wstring>& paths) {
    std::unordered_set<std::wstring> folded;
    folded.reserve(paths.size());
    for (const std::wstring& path : paths) folded.insert(FoldedPath(path));
    return folded;
}

// A path whose attributes cannot be read counts as absent, whatever the reason for the failure.
bool PathPresent(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Fills the entry from the source's attributes; false with the last error set when it cannot be read.
bool ReadTransferSource(TransferEntry& entry) {
    // The attributes are those of a link itself and not of what it points to, which is how Plan
    // recognises links.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(entry.source.c_str(), GetFileExInfoStandard, &data)) return false;
    entry.attributes = data.dwFileAttributes;
    entry.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isReparsePoint = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.creationTime = data.ftCreationTime;
    entry.lastAccessTime = data.ftLastAccessTime;
    entry.lastWriteTime = data.ftLastWriteTime;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. Folders count as 0
    // bytes, so they add to the item count but not to the byte total.
    entry.size = entry.isFolder ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Reads the thread's last error, so it has to be called before another system call can overwrite
// that value.
std::wstring LastErrorSystemText() { return SystemErrorText(static_cast<int32_t>(GetLastError())); }

// The source without its trailing separators, never shorter than three characters.
std::wstring TrimmedSource(std::wstring source) {
    while (source.size() > 3 && (source.back() == L'\\' || source.back() == L'/')) source.pop_back();
    // A drive root keeps its separator: "C:\" stays as it is, because "C:" alone would mean the
    // current folder of that drive. "C:\dir\" becomes "C:\dir".
    return source;
}

}  // namespace

// Called by the system copy during CopyLoop, with that loop's CopyContext as the context. It
// passes the byte counts on and answers whether the copy goes on, pauses or ends. Message types
// other than the three handled leave both counts at 0, and Report then repeats the present
// position, since bytesDone does not fall below the finished entries' bytes on such a call.
COPYFILE2_MESSAGE_ACTION CALLBACK CopyProgressRoutine(const COPYFILE2_MESSAGE* message, PVOID context) {
    if (message == nullptr || context == nullptr) return COPYFILE2_PROGRESS_CANCEL;
    auto& copy = *static_cast<CopyContext*>(context);
    uint64_t done = 0;
    uint64_t total = 0;
    switch (message->Type) {
        case COPYFILE2_CALLBACK_CHUNK_FINISHED:
            done = message->Info.ChunkFinished.uliTotalBytesTransferred.QuadPart;
            total = message->Info.ChunkFinished.uliTotalFileSize.QuadPart;
            break;
        case COPYFILE2_CALLBACK_STREAM_FINISHED:
            done = message->Info.StreamFinished.uliTotalBytesTransferred.QuadPart;
            total = message->Info.StreamFinished.uliTotalFileSize.QuadPart;
            break;
        case COPYFILE2_CALLBACK_ERROR:
            done = message->Info.Error.uliTotalBytesTransferred.QuadPart;
            total = message->Info.Error.uliTotalFileSize.QuadPart;
            break;
        default:
            break;
    }
    const uint64_t now = GetTickCount64();
    // The equality lets the last chunk through even when it comes within the interval, so a small
    // file still reports its end.
    if (copy.progress && (done == total || now - copy.lastReportTick >= kProgressIntervalMs)) {
        copy.lastReportTick = now;
        copy.progress(done, total);
    }
    // Cancel is looked at before pause, so a transfer that is both paused and cancelled ends here
    // instead of waiting first.
    if (copy.cancel != nullptr && copy.cancel->load()) return COPYFILE2_PROGRESS_CANCEL;
    // A pause is asked for once per copy call. CopyLoop clears pauseAsked before it calls again,
    // so a later pause is noticed too.
    if (copy.pause != nullptr && copy.pause->load() && !copy.pauseAsked) {
        copy.pauseAsked = true;
        return COPYFILE2_PROGRESS_PAUSE;
    }
    return COPYFILE2_PROGRESS_CONTINUE;
}

// The state of one transfer, created on RunTransfer's stack. The stages run in the order Validate,
// MoveSingleByRename for a one-item move, Plan, Execute, FolderPass, Finish, and they talk to each
// other through the fields: a non-empty error means the run failed, stop means it was cancelled,
// and either one keeps the later working stages from starting. The request is held by reference
// and must outlive the run.
struct OpsManager::TransferRun {
    OpsManager& manager;
    const OpRequest& request;
    const uint64_t seq;
    const bool isMove;

    // A folder's entry stands before the entries of what it holds. Execute relies on that order to
    // make parents first, and FolderPass walks it backwards to reach the contents before the
    // folder.
    std::vector<TransferEntry> plan;
    // Plan index of each request source's own entry; kSourceLeftOut when there was nothing to do,
    // kSourceNotPlanned when planning ended before it.
    static constexpr int64_t kSourceNotPlanned = -1;
    static constexpr int64_t kSourceLeftOut = -2;
    // Values of 0 and up index plan; negative ones are the two markers above, so test the sign
    // before indexing. The vector stays empty when the run fails before Plan, which is why readers
    // also check its size.
    std::vector<int64_t> topLevel;
    // Runs parallel to completedTargets: the same index in both is one finished pair. Add to and
    // erase from both together.
    std::vector<std::wstring> completedSources;
    std::vector<std::wstring> completedTargets;
    // Source folders that were skipped as a whole; ExecuteEntry skips later entries that lie
    // inside one of them.
    std::vector<std::wstring> skippedFolders;
    std::vector<std::wstring> skippedItems;
    // Pairs of the original target path and the side path its old item was moved to. Finish
    // deletes the side items after a success and moves them back after a failure or a cancel.
    std::vector<std::pair<std::wstring, std::wstring>> backups;
    // Empty as long as nothing failed. It can be set while hr is still 0, so test the text and not
    // hr to learn whether the run failed.
    std::wstring error;
    HRESULT hr = 0;
    bool stop = false;
    // Filled at most once per run, by MoveSingleByRename or Finish, so that the holders are not
    // looked up again for the same failure.
    std::optional<LockReport> lockReport;
    // The sizes of the entries already counted as completed; the current file's progress is added
    // on top of it in Report.
    uint64_t bytesBefore = 0;
    uint64_t bytesDone = 0;
    // Starts as the sum of the planned sizes and follows reality from there: AccountSkip takes
    // skipped entries off, and CopyLoop corrects it when a file's size differs from the planned
    // one.
    uint64_t grandTotal = 0;
    uint64_t itemsDone = 0;
    // While this is true each conflict is put to the user. A policy, or an answer given for all
    // conflicts, turns it off, and remembered is then the answer.
    bool ask = true;
    uint32_t remembered = kConflictReplace;
    TransferRateEstimator estimator;
    // The folders written into, held as plain folders; only in the elevated helper's engine.
    std::optional<DestinationGuard> guard;

    TransferRun(OpsManager& owner, const OpRequest& given, uint64_t sequence)
        : manager(owner), request(given), seq(sequence), isMove(given.type == OpType::Move) {
        // Without a guard EnterDestination accepts every folder, so the program's own engine runs
        // without these checks.
        if (owner.scope_ == Scope::ElevatedHelper) guard.emplace();
        // A policy answers every conflict of the run; any other value asks.
        ask = given.policy != kPolicyReplace && given.policy != kPolicyKeepBoth;
        remembered = given.policy == kPolicyKeepBoth ? kConflictKeepBoth : kConflictReplace;
    }

    std::wstring Verb() const { return OperationVerb(request.type); }
    std::wstring PausedTitle() const { return Verb() + ui::PickLocalized(L"已暂停", L" paused"); }

    // Only a move of one item can give it a new name; a copy keeps its item's name.
    bool NameAllowed() const { return isMove && request.sources.size() == 1; }
    // Plan, HandOverEntries and Finish all work out a source's target with this name. They have to
    // agree, or Finish would take a target for one renamed by "keep both".
    std::wstring LeafOf(const std::wstring& source) const {
        return !request.name.empty() && NameAllowed() ? request.name : PathLeafName(source);
    }

    // Ends the run with an error; unlike a stop, the run does not count as cancelled.
    void Fail(HRESULT result, std::wstring message) {
        // A zero result leaves hr as it was, for failures that have a message but no system code.
        if (result != 0) hr = result;
        error = std::move(message);
    }
    // False, with the run failed, when the guard refuses the folder as a place to write into.
    bool EnterDestination(const std::wstring& folder) {
        // Call this after the folder exists and before something is written into it; a false
        // return means the error is already set and the caller has only to leave.
        if (!guard) return true;
        const DWORD code = guard->Enter(folder);
        if (code == 0) return true;
        Fail(HRESULT_FROM_WIN32(code),
             (code == kStoppedOnLinkError
                  ? ui::PickLocalized(L"目标文件夹是指向别处的链接，未通过它写入任何内容：",
                                      L"The destination folder is a link to another place; nothing was written through it: ")
                  : SystemErrorText(static_cast<int32_t>(code)) + L" | ") +
                 folder);
        return false;
    }
    // Nothing that can change the thread's last error may run between the failed call and this
    // one. Callers that clean up in between save the code and put it back with SetLastError.
    void FailLast(const std::wstring& path) {
        hr = TransferResultOf(GetLastError());
        Fail(hr, LastErrorSystemText() + L" | " + path);
    }

    bool Flagged() const { return manager.transferCancel_ || manager.stopRequested_; }

    // Waits on the prompt condition while the pause flag is up and neither cancel nor stop is.
    void WaitWhilePaused() {
        std::unique_lock lock(manager.promptMutex_);
        // The condition is checked again at each wake, so code that changes one of these flags has
        // to notify promptWake_ for the wait to end promptly.
        manager.promptWake_.wait(lock, [this] { return Flagged() || !manager.transferPause_; });
    }

    // The checkpoint between steps. It returns true once the run has to end and keeps that answer
    // in stop; during a pause it blocks here, so callers must not hold a lock the resuming side
    // needs.
    bool StopCheck() {
        if (stop || Flagged()) return stop = true;
        if (!manager.transferPause_) return false;
        // Phase and title are saved because a pause can fall into planning, execution or the
        // folder pass, and the display has to return to the one it interrupted.
        OpStatus before;
        manager.Update([&](OpStatus& status) {
            before = status;
            status.phase = kPhasePaused;
            status.title = PausedTitle();
        });
        WaitWhilePaused();
        stop = Flagged();
        if (!stop) {
            manager.Update([&](OpStatus& status) {
                status.phase = before.phase;
                status.title = before.title;
            });
            // The estimator starts again from the present time and byte count, so that the time
            // spent paused does not enter the rate.
            estimator.Reset(GetTickCount64(), bytesDone);
        }
        return stop;
    }

    // Turns one file's progress into progress of the whole run. With 300 bytes in finished
    // entries, 50 done of this file and a grand total of 1000, bytesDone becomes 350 and the
    // percentage 35.
    void Report(const TransferEntry& entry, uint64_t done, uint64_t total) {
        // Caps the file's part at its total, but only when the total is known; with total 0 the
        // done count is taken as it is.
        const uint64_t part = total != 0 && total < done ? total : done;
        // The sum stops at the largest 64-bit value instead of wrapping round to a small one.
        const uint64_t value =
            part > std::numeric_limits<uint64_t>::max() - bytesBefore ? std::numeric_limits<uint64_t>::max() : bytesBefore + part;
        // Keeps the count from falling when a copy is tried a second time and reports from 0
        // again. The next line may still lower it, to a grand total that has shrunk.
        bytesDone = std::max(bytesDone, value);
        if (grandTotal != 0) bytesDone = std::min(bytesDone, grandTotal);
        estimator.Update(GetTickCount64(), bytesDone, grandTotal);
        const std::wstring name = PathLeafName(entry.source);
        manager.Update([&](OpStatus& status) {
            status.currentItem = name;
            status.bytesDone = bytesDone;
            status.itemsDone = itemsDone;
            status.byteRate = estimator.rate;
            status.peakByteRate = std::max(status.peakByteRate, estimator.rate);
            if (status.bytesTotal != 0) {
                status.percent = static_cast<float>(std::min<uint64_t>(100, bytesDone * 100 / status.bytesTotal));
                status.secondsRemaining = estimator.secondsRemaining;
            } else if (status.itemsTotal != 0) {
                // With no bytes to copy, as with only folders and empty files, the percentage goes
                // by items: 3 of 4 give 75.
                status.percent = static_cast<float>(itemsDone * 100 / status.itemsTotal);
            }
        });
    }

    // The order matters: Report adds entry.size to bytesBefore itself, so bytesBefore may grow
    // only afterwards. The other way round the entry would be counted twice in that report.
    void CountCompleted(const TransferEntry& entry) {
        ++itemsDone;
        Report(entry, entry.size, entry.size);
        bytesBefore += entry.size;
    }

    // Takes a skipped entry out of the total instead of adding it to what is done, so that it does
    // not look like transferred data. With 300 of 1000 bytes done, skipping a 200-byte file leaves
    // 300 of 800, shown as 37 percent.
    void AccountSkip(const TransferEntry& entry) {
        // FolderPass later uses this list to tell a folder that stays because of a skip from one
        // that could not be removed, and HandOverEntries uses it to mark entries as left out.
        skippedItems.push_back(entry.source);
        // The smaller of the two is taken off so that the unsigned total cannot wrap below zero.
        grandTotal -= std::min(entry.size, grandTotal);
        ++itemsDone;
        estimator.Update(GetTickCount64(), bytesDone, grandTotal);
        const std::wstring name = PathLeafName(entry.source);
        manager.Update([&](OpStatus& status) {
            status.bytesTotal = grandTotal;
            status.bytesDone = bytesDone;
            status.itemsDone = itemsDone;
            status.currentItem = name;
            status.secondsRemaining = estimator.secondsRemaining;
            if (status.bytesTotal != 0) {
                status.percent = static_cast<float>(std::min<uint64_t>(100, bytesDone * 100 / status.bytesTotal));
            } else if (status.itemsTotal != 0) {
                status.percent = static_cast<float>(itemsDone * 100 / status.itemsTotal);
            }
        });
    }

    void SetRunning() {
        const std::wstring title = RunningTitle(request.type, plan.size());
        manager.Update([&](OpStatus& status) {
            status.phase = kPhaseRunning;
            status.title = title;
        });
    }

    // Everything after validation; returns false when the run ended on a road of its own.
    bool Validate();
    bool MoveSingleByRename();
    void Plan();
    void Execute();
    // One plan entry; false ends the execution loop.
    bool ExecuteEntry(size_t index);
    std::optional<uint32_t> AskConflict(size_t index, const WIN32_FILE_ATTRIBUTE_DATA& target, bool targetPresent);
    bool CopyOneFile(size_t index, bool targetPresent, bool replaceInPlace);
    // The copy loop of one file into `destination`; the copy's result.
    HRESULT CopyLoop(TransferEntry& entry, const std::wstring& destination);
    void FolderPass();
    // The failure was a refusal of the user's rights.
    bool RefusedForRights() const;
    // The request's sources that this run did not carry out as a whole, in request order.
    // The plan as the hand-over to the helper sees it.
    std::vector<HandOverEntry> HandOverEntries() const;
    // Tidies and merges the pairs once the helper finished what was handed to it.
    void SettleHandOver(std::vector<std::wstring>& sources, std::vector<std::wstring>& targets, bool whole);
    void Finish();
};

// A probe that tests false brings back the default, OpenWithAccess.
void OpsManager::SetAccessProbe(AccessProbe probe) {
    std::lock_guard lock(statusMutex_);
    accessProbe_ = std::move(probe);
}

// Returns the probe by value under the lock, so the caller runs it without holding statusMutex_.
AccessProbe OpsManager::TransferAccessProbe() const {
    std::lock_guard lock(statusMutex_);
    if (accessProbe_) return accessProbe_;
    return OpenWithAccess;
}

// Checks the request before the transfer starts. False means it was passed to
// RunAuthorizedTransfer and the caller must leave without Finish. True covers the failed case as
// well: error is then set, and the caller skips the work and lets Finish report it.
bool OpsManager::TransferRun::Validate() {
    if (!request.name.empty() && (!NameAllowed() || fs::ValidateLeafName(request.name) != 0)) {
        Fail(E_INVALIDARG, ui::PickLocalized(L"移动目标名称无效", L"The move destination name is invalid"));
        return true;
    }
    // Works on the paths alone, before the disk is read. Without it, copying a folder into its own
    // subfolder would keep adding to the tree being read.
    if (!request.dest.empty()) {
        for (const std::wstring& source : request.sources) {
            if (LiesInside(request.dest, TrimmedSource(source))) {
                Fail(E_INVALIDARG, ui::PickLocalized(L"不能将目录复制或移动到其自身内部：",
                                                     L"Cannot copy or move a folder into itself: ") +
                                       source);
                return true;
            }
        }
    }
    // Rights are probed before anything is written, so that a request needing them goes over as a
    // whole and does not stop halfway. The scope test keeps the elevated helper from passing the
    // request on again.
    if (!stop && !request.sources.empty() && !request.dest.empty() && manager.scope_ == Scope::Program &&
        NeedsAdministratorRights(request.sources, request.dest, isMove,
                                 NameAllowed() ? request.name : std::wstring(), manager.TransferAccessProbe())) {
        manager.RunAuthorizedTransfer(request, seq);
        return false;
    }
    if (request.sources.empty() || request.dest.empty()) {
        error = ui::PickLocalized(L"复制或移动请求缺少来源/目标", L"The copy or move request is missing a source or destination");
        return true;
    }
    // Moving something back may find its old parent folder gone, so an undo sees to the
    // destination folder first. Other requests get no such step here.
    if (!stop && request.undo && isMove) {
        std::wstring message;
        if (!EnsureFolder(request.dest, message)) Fail(0, message);
    }
    // Whole items may be renamed into the destination before anything else is written there.
    if (!stop && error.empty() && guard && PathPresent(request.dest)) EnterDestination(request.dest);
    return true;
}

// The short road for a move of one item: a rename needs no scan of the tree. True means the run is
// over, finished or handed on, and Finish must not run. False has two meanings that the caller
// tells apart by error: empty, the general road through Plan goes on; set, the move failed.
bool OpsManager::TransferRun::MoveSingleByRename() {
    const std::wstring& source = request.sources.front();
    const std::wstring target = JoinPath(request.dest, LeafOf(source));
    // An existing target is a conflict, which Plan and ExecuteEntry handle.
    if (PathPresent(target) || StopCheck()) return false;
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        completedSources = request.sources;
        manager.removedSources_ = request.sources;
        completedTargets = {target};
        manager.RecordAffectedPaths(request, seq, completedTargets);
        const std::wstring title = DescribeRequest(request) + ui::PickLocalized(L" 完成", L" completed");
        manager.Update([&](OpStatus& status) {
            status.active = false;
            status.phase = kPhaseFinished;
            status.percent = 100;
            status.itemsDone = 1;
            status.itemsTotal = 1;
            status.title = title;
            ++status.outcomeCounter;
        });
        // Cleared here because this road does not pass through Finish, which clears it otherwise.
        manager.inProcessTransfer_ = false;
        return true;
    }
    const DWORD code = GetLastError();
    // A rename cannot cross volumes. This is no failure: the general road copies the data and then
    // deletes the source.
    if (code == ERROR_NOT_SAME_DEVICE) return false;
    const std::wstring message = SystemErrorText(static_cast<int32_t>(code)) + L" | " + source;
    if (manager.scope_ == Scope::Program &&
        (code == ERROR_ACCESS_DENIED || code == kElevationRequiredError || code == ERROR_PRIVILEGE_NOT_HELD)) {
        // Access denied can also come from another program holding the item, and more rights would
        // not help against that. The request goes to the helper only when no holder is found;
        // otherwise the report is kept for Finish to show.
        lockReport = manager.RecordLockHolders(request, seq, TransferResultOf(code), message);
        if (lockReport->holders.empty()) {
            manager.RunAuthorizedTransfer(request, seq);
            return true;
        }
    }
    Fail(TransferResultOf(code), message);
    return false;
}

// Fills plan and topLevel, source by source, parents before children. In a move it already renames
// whole sources where the target name is free, so part of the work may be done when it returns. It
// ends early on a stop or at the first error.
void OpsManager::TransferRun::Plan() {
    // Starting from "not planned" means that after an early return the sources not reached are
    // still marked, and HandOverEntries passes those on whole.
    topLevel.assign(request.sources.size(), kSourceNotPlanned);
    for (size_t s = 0; s < request.sources.size(); ++s) {
        if (StopCheck()) return;
        TransferEntry entry;
        entry.source = request.sources[s];
        entry.target = JoinPath(request.dest, LeafOf(entry.source));
        if (!ReadTransferSource(entry)) {
            FailLast(entry.source);
            return;
        }
        // An item put onto itself: a move has nothing to do and leaves the source out, while a
        // copy gets a new name beside the original.
        if (SameTransferPath(entry.source, entry.target) || SameTransferFile(entry.source, entry.target)) {
            if (isMove) {
                topLevel[s] = kSourceLeftOut;
                continue;
            }
            entry.target = MakeCopyName(entry.target, entry.isFolder);
        }
        if (entry.isFolder && LiesInside(request.dest, entry.source)) {
            Fail(0, ui::PickLocalized(L"不能将目录复制或移动到其自身内部：", L"Cannot copy or move a folder into itself: ") +
                        entry.source);
            return;
        }
        // Recorded before the run writes there, since later the target exists either way.
        // SettleHandOver and Finish use it to tell a new folder from a merge into an old one.
        entry.targetExisted = PathPresent(entry.target);
        if (StopCheck()) return;
        // A rename carries a whole folder at once. If it fails, for whatever reason, the source is
        // planned for copying, and an obstacle that remains shows up there with its own error.
        if (isMove && !entry.targetExisted &&
            MoveFileExW(entry.source.c_str(), entry.target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // Execute will only count this entry. The pair is entered as completed right away, so
            // that it is recorded even if planning fails at a later source.
            entry.done = true;
            manager.removedSources_.push_back(entry.source);
            completedSources.push_back(entry.source);
            completedTargets.push_back(entry.target);
            topLevel[s] = static_cast<int64_t>(plan.size());
            plan.push_back(std::move(entry));
            continue;
        }
        // The index is taken before the push, when the size is still the position the entry will
        // get.
        topLevel[s] = static_cast<int64_t>(plan.size());
        plan.push_back(entry);
        // A link is one entry by itself: walking through it would bring in content that lives
        // elsewhere.
        if (!entry.isFolder || entry.isReparsePoint) continue;

        namespace stdfs = std::filesystem;
        std::error_code walkError;
        stdfs::recursive_directory_iterator walk(stdfs::path(entry.source), walkError);
        if (walkError) {
            Fail(TransferResultOf(walkError.value()),
                 ui::PickLocalized(L"无法读取来源目录：", L"Could not read the source folder: ") + entry.source + L" | " +
                     SystemErrorText(walkError.value()));
            return;
        }
        const stdfs::path root(entry.source);
        std::wstring lastRead = entry.source;
        // When increment fails it turns the iterator into the end iterator, so the loop ends as if
        // the tree were finished; the check of walkError after the loop tells the two apart.
        for (; walk != stdfs::recursive_directory_iterator(); walk.increment(walkError)) {
            if (StopCheck()) return;
            TransferEntry child;
            child.source = walk->path().wstring();
            // The part below the source is put behind the target: with source C:\a and target
            // D:\x\a, the child C:\a\b\c.txt goes to D:\x\a\b\c.txt.
            child.target = JoinPath(entry.target, walk->path().lexically_relative(root).make_preferred().wstring());
            // The iterator no longer names a place after an error, so the last path read is kept
            // for the message.
            lastRead = child.source;
            if (!ReadTransferSource(child)) {
                FailLast(child.source);
                return;
            }
            plan.push_back(child);
            // The link itself is in the plan already; this keeps the walk from going into what it
            // points to.
            if (child.isFolder && child.isReparsePoint) walk.disable_recursion_pending();
        }
        if (walkError) {
            Fail(TransferResultOf(walkError.value()),
                 ui::PickLocalized(L"扫描来源目录失败：", L"Could not scan the source folder: ") + lastRead + L" | " +
                     SystemErrorText(walkError.value()));
            return;
        }
    }
}

// Puts one conflict to the user and waits for the answer. An empty result means the run has to
// end, with stop already set; otherwise the result is Replace, Skip or KeepBoth.
std::optional<uint32_t> OpsManager::TransferRun::AskConflict(size_t index, const WIN32_FILE_ATTRIBUTE_DATA& target,
                                                           bool targetPresent) {
    const TransferEntry& entry = plan[index];
    ConflictItemInfo info;
    info.sequence = seq;
    info.sourcePath = entry.source;
    info.targetPath = entry.target;
    info.sourceSize = entry.size;
    info.sourceWriteTime = FileTimeValue(entry.lastWriteTime);
    info.sourceIsFolder = entry.isFolder;
    if (targetPresent) {
        info.targetIsFolder = (target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        info.targetSize = info.targetIsFolder ? 0 : (static_cast<uint64_t>(target.nFileSizeHigh) << 32) | target.nFileSizeLow;
        info.targetWriteTime = FileTimeValue(target.ftLastWriteTime);
    }
    // Looks at the disk for each remaining entry, since targets may have appeared or gone since
    // planning. The work grows with the rest of the plan at each question.
    for (size_t later = index; later < plan.size(); ++later) {
        const TransferEntry& other = plan[later];
        if (other.done) continue;
        const DWORD attributes = GetFileAttributesW(other.target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        // Two plain folders are merged without a question, so they are not counted as a conflict
        // ahead. If either one is a link, the pair does count.
        const bool plainFolders = other.isFolder && !other.isReparsePoint && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (!plainFolders) ++info.conflictsAhead;
    }
    uint32_t choice = kConflictCancel;
    bool applyToAll = false;
    if (!manager.AskConflict(info, PathLeafName(entry.source), choice, applyToAll)) {
        stop = true;
        return std::nullopt;
    }
    // A value beyond the known choices is treated as a cancel, so an unexpected answer cannot lead
    // to a replacement.
    if (choice == kConflictCancel || choice > kConflictKeepBoth) {
        stop = true;
        manager.transferCancel_ = true;
        return std::nullopt;
    }
    // From here on ExecuteEntry takes this choice without asking, for files and folders alike.
    if (applyToAll) {
        ask = false;
        remembered = choice;
    }
    // The wait for the answer must not count as transfer time.
    estimator.Reset(GetTickCount64(), bytesDone);
    SetRunning();
    return choice;
}

// Repeats the system copy until it ends with something other than a pause. The paused result is
// returned only when a cancel ended the wait, with stop set. The partial file stays behind in that
// case and is the caller's to delete.
HRESULT OpsManager::TransferRun::CopyLoop(TransferEntry& entry, const std::wstring& destination) {
    uint64_t fileSize = entry.size;
    CopyContext context;
    context.cancel = &manager.transferCancel_;
    context.pause = &manager.transferPause_;
    context.progress = [&](uint64_t done, uint64_t total) {
        // The file can have changed size since planning. With 100 bytes planned and 130 found, a
        // grand total of 1000 becomes 1030; with 80 found it becomes 980. entry.size follows, so
        // that CountCompleted later adds the real size.
        if (total != 0 && total != fileSize) {
            if (total > fileSize) {
                grandTotal += total - fileSize;
            } else {
                grandTotal -= std::min(grandTotal, fileSize - total);
            }
            fileSize = total;
            entry.size = total;
            const uint64_t newTotal = grandTotal;
            manager.Update([newTotal](OpStatus& status) { status.bytesTotal = newTotal; });
        }
        Report(entry, done, total);
    };
    DWORD flags = COPY_FILE_COPY_SYMLINK;
    bool resumed = false;
    for (;;) {
        // Without this reset the callback would ignore a pause that comes after a resume.
        context.pauseAsked = false;
        COPYFILE2_EXTENDED_PARAMETERS parameters{};
        parameters.dwSize = sizeof(parameters);
        // Failing on an existing file protects a file somebody else left under the name. On a
        // resume the file there is this copy's own partial one, so the resume flag takes its
        // place.
        parameters.dwCopyFlags = flags | (resumed ? COPY_FILE_RESUME_FROM_PAUSE : COPY_FILE_FAIL_IF_EXISTS);
        parameters.pProgressRoutine = CopyProgressRoutine;
        parameters.pvCallbackContext = &context;
        const HRESULT result = CopyFileWithProgress(entry.source.c_str(), destination.c_str(), &parameters);
        // The test of flags allows this retry once: afterwards flags is 0, and a second
        // E_INVALIDARG is returned to the caller.
        if (result == E_INVALIDARG && flags != 0 && !resumed) {
            // Some systems refuse to copy a link as a link; the second try copies what it points to.
            flags = 0;
            continue;
        }
        if (result != kCopyPausedResult) return result;
        manager.Update([&](OpStatus& status) {
            status.phase = kPhasePaused;
            status.title = PausedTitle();
        });
        {
            std::unique_lock lock(manager.promptMutex_);
            manager.promptWake_.wait(lock, [this] { return manager.transferCancel_ || !manager.transferPause_; });
        }
        if (manager.transferCancel_) {
            stop = true;
            return result;
        }
        estimator.Reset(GetTickCount64(), bytesDone);
        manager.Update([](OpStatus& status) {
            status.byteRate = 0;
            status.secondsRemaining = 0;
        });
        SetRunning();
        // Stays set for the rest of the loop, so each further pause of this file is also followed
        // by a resume and not by a fresh start.
        resumed = true;
    }
}

// Carries one file across in steps: copy to a side name, compare the hashes if asked, rename onto
// the target, and for a move delete the source. Failures before the rename has succeeded remove
// the side file and leave the source in place. False ends the execution, with error or stop set.
bool OpsManager::TransferRun::CopyOneFile(size_t index, bool targetPresent, bool replaceInPlace) {
    TransferEntry& entry = plan[index];
    std::wstring message;
    if (!EnsureFolder(TargetParentFolder(entry.target), message)) {
        Fail(0, message);
        return false;
    }
    if (!EnterDestination(TargetParentFolder(entry.target))) return false;
    // Every file is written under a side name and renamed at the end, so that an interrupted copy
    // never leaves a partial file under the name of a whole one.
    // The copy itself refuses a side name that is taken (a file an earlier process of the same id
    // left), so its first form is tried without looking first: on some file systems a look for a
    // name that is not there costs as much as the copy of a small file.
    std::wstring destination = FirstSideName(entry.target, kCopySidePrefix, seq, index);
    HRESULT result = CopyLoop(entry, destination);
    // The first side name was taken. MakeSideName supplies another one, and the copy runs once
    // more; a second refusal is reported like other failures.
    if (result == kCopyTargetExistsResult && !stop && !manager.transferCancel_) {
        destination = MakeSideName(entry.target, kCopySidePrefix, seq, index);
        result = CopyLoop(entry, destination);
    }
    // A name that was taken holds a file this copy did not make, which stays.
    const bool madeDestination = result != kCopyTargetExistsResult;
    // Comes before the look at the result, because a cancelled copy also returns a failure and
    // should not show up as an error. A copy that succeeded just before the cancel is dropped as
    // well.
    if (stop || manager.transferCancel_) {
        stop = true;
        if (madeDestination) DeleteFileW(destination.c_str());
        return false;
    }
    if (FAILED(result)) {
        if (madeDestination) DeleteFileW(destination.c_str());
        Fail(result, SystemErrorText(HRESULT_CODE(result)) + L" | " + entry.source);
        return false;
    }
    // The comparison runs on the side file, before the rename, so a copy that differs does not
    // reach the target name or cost a move its source.
    if (manager.verifyCopies) {
        const std::wstring name = PathLeafName(entry.source);
        const std::wstring verifying = ui::PickLocalized(L"正在校验 ", L"Verifying ") + name;
        auto showVerifying = [&] {
            manager.Update([&](OpStatus& status) {
                status.phase = kPhaseFinishing;
                status.title = verifying;
                status.byteRate = 0;
                status.secondsRemaining = 0;
            });
        };
        showVerifying();
        // Given to both hash runs so that a pause also holds them. It blocks until the pause ends
        // or a cancel comes, and it puts the verifying title back only if the work goes on.
        auto pauseHook = [&] {
            if (!manager.transferPause_ || manager.transferCancel_) return;
            manager.Update([&](OpStatus& status) {
                status.phase = kPhasePaused;
                status.title = PausedTitle();
            });
            {
                std::unique_lock lock(manager.promptMutex_);
                manager.promptWake_.wait(lock, [this] { return manager.transferCancel_ || !manager.transferPause_; });
            }
            if (!manager.transferCancel_) showVerifying();
        };
        std::array<uint8_t, 32> sourceDigest{};
        std::array<uint8_t, 32> copyDigest{};
        std::wstring verifyMessage;
        // The copy is hashed only if hashing the source succeeded, so verifyMessage belongs to the
        // first run that failed.
        const bool hashed = VerifyCopySha256(entry.source, &manager.transferCancel_, pauseHook, sourceDigest, verifyMessage) &&
                            VerifyCopySha256(destination, &manager.transferCancel_, pauseHook, copyDigest, verifyMessage);
        if (!hashed) {
            DeleteFileW(destination.c_str());
            // A cancel also makes the hashing return false; it has to end the run as cancelled,
            // without an error text.
            if (manager.transferCancel_) {
                stop = true;
                return false;
            }
            Fail(0, verifyMessage);
            return false;
        }
        if (sourceDigest != copyDigest) {
            DeleteFileW(destination.c_str());
            Fail(0, ui::PickLocalized(L"SHA-256 校验失败 | ", L"SHA-256 verification failed | ") + entry.source);
            return false;
        }
        manager.Update([](OpStatus& status) { status.phase = kPhaseRunning; });
        SetRunning();
    }
    // Only a target that was there can be the source under another name.
    if (targetPresent && SameTransferFile(entry.source, entry.target)) {
        DeleteFileW(destination.c_str());
        AccountSkip(entry);
        return true;
    }
    if (replaceInPlace && targetPresent) {
        const DWORD attributes = GetFileAttributesW(entry.target.c_str());
        // Windows refuses to replace a read-only file, so the flag is cleared first.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetFileAttributesW(entry.target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        // ReplaceFileW keeps properties of the file being replaced, such as its security settings.
        // When it fails, a plain replacing rename is tried, and the error reported is that of the
        // rename.
        if (!ReplaceFileW(entry.target.c_str(), destination.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr) &&
            !MoveFileExW(destination.c_str(), entry.target.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING)) {
            // Deleting the side file can change the thread's last error, so the code is saved and
            // put back for FailLast.
            const DWORD code = GetLastError();
            DeleteFileW(destination.c_str());
            SetLastError(code);
            FailLast(entry.target);
            return false;
        }
    } else if (!MoveFileExW(destination.c_str(), entry.target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // This rename does not ask for replacement, so it fails when something took the target
        // name since it was looked at, and that item stays untouched.
        const DWORD code = GetLastError();
        DeleteFileW(destination.c_str());
        SetLastError(code);
        FailLast(entry.target);
        return false;
    }
    // The source goes only after the new file stands under its final name, so a full copy exists
    // at each moment. The read-only flag is cleared because DeleteFileW refuses such files.
    if (isMove) {
        const DWORD attributes = GetFileAttributesW(entry.source.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetFileAttributesW(entry.source.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (!DeleteFileW(entry.source.c_str())) {
            FailLast(entry.source);
            return false;
        }
        manager.removedSources_.push_back(entry.source);
    }
    completedSources.push_back(entry.source);
    completedTargets.push_back(entry.target);
    CountCompleted(entry);
    return true;
}

// Decides what happens to one entry: count it, skip it, settle a conflict, then recreate a link,
// make a folder or copy a file. True means go on with the next entry, also after a skip; false
// ends the loop, with stop or error set.
bool OpsManager::TransferRun::ExecuteEntry(size_t index) {
    if (StopCheck()) return false;
    TransferEntry& entry = plan[index];
    // Renamed during planning already, so it only needs counting.
    if (entry.done) {
        CountCompleted(entry);
        return true;
    }
    if (manager.transferCancel_) {
        stop = true;
        return false;
    }
    // What lies in a skipped folder is skipped one by one, so that the item count and the byte
    // total stay right for each entry.
    for (const std::wstring& folder : skippedFolders) {
        if (LiesInside(entry.source, folder)) {
            AccountSkip(entry);
            return true;
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA target{};
    const bool targetPresent = GetFileAttributesExW(entry.target.c_str(), GetFileExInfoStandard, &target) != 0;
    if (targetPresent && SameTransferFile(entry.source, entry.target)) {
        if (entry.isFolder) skippedFolders.push_back(entry.source);
        AccountSkip(entry);
        return true;
    }
    // Becomes true when the item at the target stays there to be merged into or replaced in place.
    // It is false when the target name is free, or has been freed by a new name or a backup.
    bool present = false;
    uint32_t choice = kConflictReplace;
    if (targetPresent) {
        const bool targetIsFolder = (target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool targetIsLink = (target.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // A folder that is a link to somewhere else is never merged into: what was written into it
        // would land where the link points.
        if (entry.isFolder && !entry.isReparsePoint && targetIsFolder && !targetIsLink) {
            present = true;
        } else {
            if (ask) {
                const std::optional<uint32_t> answer = AskConflict(index, target, true);
                if (!answer) return false;
                choice = *answer;
            } else {
                choice = remembered;
            }
            if (choice == kConflictSkip) {
                if (entry.isFolder) skippedFolders.push_back(entry.source);
                AccountSkip(entry);
                return true;
            }
            if (choice == kConflictKeepBoth) {
                // The folder's contents were planned below the old name and have to follow it: if
                // D:\a turned into D:\a1, D:\a\b.txt would become D:\a1\b.txt. The length test
                // leaves out an entry whose target is the old path itself.
                const std::wstring old = entry.target;
                entry.target = MakeCopyName(old, entry.isFolder);
                if (entry.isFolder) {
                    for (size_t later = index + 1; later < plan.size(); ++later) {
                        if (LiesInside(plan[later].target, old) && plan[later].target.size() > old.size()) {
                            plan[later].target = entry.target + plan[later].target.substr(old.size());
                        }
                    }
                }
                present = false;
            } else if (targetIsFolder != entry.isFolder || entry.isReparsePoint || targetIsLink) {
                if (isMove) {
                    Fail(0, ui::PickLocalized(L"移动时无法原子替换不同类型或重解析目标：",
                                              L"Cannot atomically replace a target of a different type or a reparse "
                                              L"point while moving: ") +
                                entry.target);
                    return false;
                }
                // The item being replaced is kept aside until the run ends; a link is moved
                // itself, never what it points to.
                const std::wstring backup = MakeSideName(entry.target, kBackupSidePrefix, seq, index);
                if (!MoveFileExW(entry.target.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) {
                    hr = TransferResultOf(GetLastError());
                    Fail(hr, ui::PickLocalized(L"无法安全备份要替换的目标项目：",
                                               L"Could not safely back up the item being replaced: ") +
                                 entry.target + L" | " + LastErrorSystemText());
                    return false;
                }
                // Noted right after the rename, so that Finish can put the item back if a later
                // step fails. With the name now free, the new item is placed as if nothing had
                // been there.
                backups.emplace_back(entry.target, backup);
                present = false;
            } else {
                present = true;
            }
        }
    }

    // The link is recreated at the target, and its content is not copied. In a move the source
    // link is then removed; RemoveDirectoryW takes away a folder link without touching the folder
    // behind it.
    if (entry.isReparsePoint) {
        std::wstring message;
        if (!EnsureFolder(TargetParentFolder(entry.target), message)) {
            Fail(0, message);
            return false;
        }
        if (!EnterDestination(TargetParentFolder(entry.target))) return false;
        if (!CopyReparsePoint(entry, message)) {
            Fail(0, message);
            return false;
        }
        if (isMove) {
            const BOOL removed =
                entry.isFolder ? RemoveDirectoryW(entry.source.c_str()) : DeleteFileW(entry.source.c_str());
            if (!removed) {
                FailLast(entry.source);
                return false;
            }
            manager.removedSources_.push_back(entry.source);
        }
        completedSources.push_back(entry.source);
        completedTargets.push_back(entry.target);
        CountCompleted(entry);
        return true;
    }
    // Only makes the folder. Removing the source folder or setting times and attributes waits for
    // FolderPass, because the contents come later in the plan and writing them would change the
    // folder's times again.
    if (entry.isFolder) {
        std::wstring message;
        if (!EnsureFolder(entry.target, message)) {
            Fail(0, message);
            return false;
        }
        if (!EnterDestination(entry.target)) return false;
        entry.folderHandled = true;
        ++itemsDone;
        const std::wstring name = PathLeafName(entry.source);
        const uint64_t done = itemsDone;
        manager.Update([&](OpStatus& status) {
            status.currentItem = name;
            status.itemsDone = done;
            if (status.bytesTotal == 0 && status.itemsTotal != 0) {
                status.percent = static_cast<float>(done * 100 / status.itemsTotal);
            }
        });
        return true;
    }
    // Replacing in place is asked for only when a target file of the same kind is still there;
    // after "keep both" or a backup the final rename expects a free name.
    return CopyOneFile(index, present, present && choice == kConflictReplace);
}

void OpsManager::TransferRun::Execute() {
    for (size_t i = 0; i < plan.size() && !stop && error.empty(); ++i) {
        if (!ExecuteEntry(i)) break;
    }
}

// Goes backwards through the plan, so that inner folders come before the ones around them: a
// folder can be removed only when it is empty, and its times hold only once nothing more is
// written into it. An error here does not end the pass, so the remaining folders still get their
// turn.
void OpsManager::TransferRun::FolderPass() {
    for (size_t back = plan.size(); back > 0; --back) {
        if (StopCheck()) return;
        const TransferEntry& entry = plan[back - 1];
        if (!entry.folderHandled) continue;
        if (isMove) {
            if (RemoveDirectoryW(entry.source.c_str())) {
                manager.removedSources_.push_back(entry.source);
                continue;
            }
            const DWORD code = GetLastError();
            // A folder that is already gone is what the move wanted, so it is no error.
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) continue;
            // A folder that still holds a skipped item is meant to stay. If it is not empty for
            // another reason, the error is reported.
            if (code == ERROR_DIR_NOT_EMPTY &&
                std::any_of(skippedItems.begin(), skippedItems.end(),
                            [&](const std::wstring& item) { return LiesInside(item, entry.source); })) {
                continue;
            }
            // hr keeps the code of the first failure, while the messages of the later ones are
            // added behind it, parted by "; ".
            if (error.empty()) hr = TransferResultOf(code);
            if (!error.empty()) error += L"; ";
            error += SystemErrorText(static_cast<int32_t>(code)) + L" | " + entry.source;
            continue;
        }
        if (entry.isReparsePoint) continue;
        {
            // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. If the folder
            // cannot be opened, its times and attributes stay as they are and the run still counts
            // as good.
            common::UniqueFile folder(CreateFileW(entry.target.c_str(), FILE_WRITE_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (!folder) continue;
            SetFileTime(folder.Get(), &entry.creationTime, &entry.lastAccessTime, &entry.lastWriteTime);
        }
        // These two bits describe what the item is and cannot be set as attributes. If nothing
        // else is left, FILE_ATTRIBUTE_NORMAL is used, which stands for no attributes.
        const DWORD kept = entry.attributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
        SetFileAttributesW(entry.target.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    }
}

bool OpsManager::TransferRun::RefusedForRights() const {
    // Compares hr and not the text, so failures reported through Fail with 0 while hr is still 0
    // do not match and are not handed over.
    return hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) || hr == HRESULT_FROM_WIN32(kElevationRequiredError) ||
           hr == HRESULT_FROM_WIN32(ERROR_PRIVILEGE_NOT_HELD);
}

// Describes the state of each plan entry for PlanHandOver, which works out from it what is still
// to be sent. Nothing is changed here.
std::vector<HandOverEntry> OpsManager::TransferRun::HandOverEntries() const {
    const std::unordered_set<std::wstring> finished = FoldedPaths(completedSources);
    const std::unordered_set<std::wstring> skipped = FoldedPaths(skippedItems);
    std::vector<HandOverEntry> entries;
    entries.reserve(plan.size() + request.sources.size());
    for (const TransferEntry& entry : plan) {
        HandOverEntry item;
        item.source = entry.source;
        item.target = entry.target;
        item.isFolder = entry.isFolder && !entry.isReparsePoint;
        item.folderMade = entry.folderHandled;
        item.finished = entry.done || finished.count(FoldedPath(entry.source)) != 0;
        item.leftOut = skipped.count(FoldedPath(entry.source)) != 0;
        entries.push_back(std::move(item));
    }
    // Sources planning did not reach go whole, as the request named them.
    for (size_t s = 0; s < request.sources.size(); ++s) {
        // Sources with a plan entry are covered by the loop above, and those left out need
        // nothing. When Plan never ran, topLevel is empty and each source of the request is added.
        if (s < topLevel.size() && topLevel[s] != kSourceNotPlanned) continue;
        HandOverEntry item;
        item.source = request.sources[s];
        item.target = JoinPath(request.dest, LeafOf(request.sources[s]));
        entries.push_back(std::move(item));
    }
    return entries;
}

// Called through the settle callback with the source and target pairs of the hand-over and changes
// both lists in place. They have to be of equal length. If whole is false, both stay untouched.
void OpsManager::TransferRun::SettleHandOver(std::vector<std::wstring>& sources, std::vector<std::wstring>& targets,
                                             bool whole) {
    if (!whole) return;
    if (isMove) {
        // The helper moved what was left of the folders begun here; the emptied folders go too.
        for (size_t back = plan.size(); back > 0; --back) {
            const TransferEntry& entry = plan[back - 1];
            // RemoveDirectoryW fails on a folder that still holds something, so a folder with
            // skipped items stays without a separate test.
            if (entry.folderHandled && RemoveDirectoryW(entry.source.c_str())) {
                manager.removedSources_.push_back(entry.source);
            }
        }
    }
    // A folder made here and finished by the helper is one pair, as when it all ran here; one
    // merged into a folder that was there keeps the pairs of what went into it.
    for (size_t s = 0; s < request.sources.size() && s < topLevel.size(); ++s) {
        if (topLevel[s] < 0) continue;
        const TransferEntry& entry = plan[static_cast<size_t>(topLevel[s])];
        if (!entry.folderHandled || entry.targetExisted) continue;
        // A moved folder whose source still stands was not moved as a whole, so its single pairs
        // are kept.
        if (isMove && PathPresent(entry.source)) continue;
        // Closes up both lists in one pass. With the sources a\1, a\2 and b and the folder a, the
        // first match turns into the pair for a, the second is dropped and b moves up, which
        // leaves a and b. kept does not pass k, so nothing unread is overwritten.
        size_t kept = 0;
        bool placed = false;
        for (size_t k = 0; k < sources.size(); ++k) {
            if (LiesInside(sources[k], entry.source)) {
                if (placed) continue;
                sources[kept] = entry.source;
                targets[kept] = entry.target;
                placed = true;
            } else if (kept != k) {
                sources[kept] = std::move(sources[k]);
                targets[kept] = std::move(targets[k]);
            }
            ++kept;
        }
        if (!placed) continue;
        sources.resize(kept);
        targets.resize(kept);
    }
}

// Closes the run in a fixed order: decide about a hand-over, put backups back or delete them,
// record the finished pairs, then publish the final status. A hand-over leaves early, and the
// final status is then not written here.
void OpsManager::TransferRun::Finish() {
    // What is put back or tidied below may be a held folder itself.
    guard.reset();
    std::wstring restoreText;
    const bool failed = !error.empty() || stop;
    const bool cancelledHere = stop || manager.transferCancel_;
    // A refusal of the user's rights with nobody holding the items hands what is left to the
    // elevated helper; what was done here is neither sent again nor forgotten.
    bool handOver = false;
    // The helper's own engine has no helper to hand to: its refusals are its result.
    if (manager.scope_ == Scope::Program && !cancelledHere && !error.empty() && RefusedForRights()) {
        // MoveSingleByRename may have made the report already. If a program holds the items,
        // nothing is handed over and the holders are shown with the error instead.
        if (!lockReport) lockReport = manager.RecordLockHolders(request, seq, hr, error);
        handOver = lockReport->holders.empty();
    }
    if (failed) {
        // Goes from the newest backup to the oldest, undoing the replacements in reverse order.
        for (auto pair = backups.rbegin(); pair != backups.rend(); ++pair) {
            std::error_code removeError;
            // Removes what this run put in place of the old item. Nothing being there is no error
            // for remove_all, so a run that failed before writing is restored the same way.
            std::filesystem::remove_all(std::filesystem::path(pair->first), removeError);
            DWORD code = static_cast<DWORD>(removeError.value());
            // The old item is moved back only after the place was cleared; if one of the two steps
            // fails, the message names the side path where the original still is.
            if (!removeError && !MoveFileExW(pair->second.c_str(), pair->first.c_str(), MOVEFILE_WRITE_THROUGH)) {
                code = GetLastError();
            }
            if (code != 0) {
                restoreText += ui::PickLocalized(L"；无法还原 ", L"; could not restore ") + pair->first +
                               ui::PickLocalized(L"，原文件保留在 ", L", original kept at ") + pair->second + L" | " +
                               SystemErrorText(static_cast<int32_t>(code));
            }
        }
        // Pairs inside a target that was just taken away again are no longer completed. Going
        // backwards keeps an erase from shifting the indexes still to be visited.
        for (size_t back = completedTargets.size(); back > 0; --back) {
            const std::wstring& target = completedTargets[back - 1];
            const bool underBackup = std::any_of(backups.begin(), backups.end(), [&](const auto& pair) {
                return LiesInside(target, pair.first);
            });
            if (!underBackup) continue;
            auto& removed = manager.removedSources_;
            // Reads completedSources at this index, so it has to come before the two erases below.
            removed.erase(std::remove_if(removed.begin(), removed.end(),
                                         [&](const std::wstring& path) {
                                             return SameTransferPath(path, completedSources[back - 1]);
                                         }),
                          removed.end());
            completedSources.erase(completedSources.begin() + static_cast<ptrdiff_t>(back - 1));
            completedTargets.erase(completedTargets.begin() + static_cast<ptrdiff_t>(back - 1));
        }
        if (handOver) {
            {
                std::lock_guard lock(manager.promptMutex_);
                manager.hasPendingPrompt_ = false;
                manager.pendingPrompt_ = ConflictItemInfo{};
            }
            AuthorizedHandOver handOver;
            // Made after the backups are back and the undone pairs are dropped, so the entries
            // describe what is really finished.
            handOver.pieces = PlanHandOver(HandOverEntries(), NameAllowed());
            size_t remaining = 0;
            for (const HandOverPiece& piece : handOver.pieces) remaining += piece.sources.size();
            diag::RecordEvent("file_transfer_handed_over",
                              {{"task", seq},
                               {"hresult", static_cast<uint32_t>(hr)},
                               {"completed_sources", completedSources.size()},
                               {"remaining_sources", remaining},
                               {"requests", handOver.pieces.size()}},
                              0);
            handOver.doneSources = completedSources;
            handOver.doneTargets = completedTargets;
            // The callback holds a pointer to this run, which lives on RunTransfer's stack, so it
            // can be called only until RunTransfer returns.
            handOver.settle = [this](std::vector<std::wstring>& sources, std::vector<std::wstring>& targets,
                                     bool whole) { SettleHandOver(sources, targets, whole); };
            manager.RunAuthorizedTransfer(request, seq, std::move(handOver));
            return;
        }
        // After a failure or a cancel the pairs that were finished are still recorded, with the
        // request narrowed down to their sources.
        if (!completedTargets.empty()) {
            OpRequest done = request;
            done.sources = completedSources;
            manager.RecordAffectedPaths(done, seq, completedTargets);
        }
    } else {
        // The replaced items are given up only here, once the whole run has succeeded. A failure
        // to delete one is ignored and does not turn the run into a failed one.
        for (const auto& pair : backups) {
            std::error_code removeError;
            std::filesystem::remove_all(std::filesystem::path(pair.second), removeError);
        }
        std::vector<std::wstring> sources;
        std::vector<std::wstring> targets;
        for (size_t s = 0; s < request.sources.size(); ++s) {
            if (topLevel.size() <= s || topLevel[s] < 0) continue;
            const TransferEntry& entry = plan[static_cast<size_t>(topLevel[s])];
            const std::wstring& source = request.sources[s];
            // A target that was there before and kept its name may hold older content too, so only
            // the items that really went into it are recorded. A new target, or one renamed by
            // "keep both", belongs to this run alone and is recorded as one pair.
            if (entry.targetExisted && SameTransferPath(entry.target, JoinPath(request.dest, LeafOf(source)))) {
                for (size_t k = 0; k < completedSources.size(); ++k) {
                    if (LiesInside(completedSources[k], source)) {
                        sources.push_back(completedSources[k]);
                        targets.push_back(completedTargets[k]);
                    }
                }
            } else {
                sources.push_back(source);
                targets.push_back(entry.target);
            }
        }
        if (!sources.empty()) {
            OpRequest done = request;
            done.sources = sources;
            manager.RecordAffectedPaths(done, seq, targets);
        }
    }
    {
        std::lock_guard lock(manager.promptMutex_);
        manager.hasPendingPrompt_ = false;
        manager.pendingPrompt_ = ConflictItemInfo{};
    }
    // Read again, because a cancel can arrive while the backups are being handled.
    const bool cancelled = stop || manager.transferCancel_;
    diag::RecordEvent("file_transfer_result",
                      {{"task", seq},
                       {"hresult", static_cast<uint32_t>(hr)},
                       {"has_error", error.empty() ? 0u : 1u},
                       {"cancelled", cancelled ? 1u : 0u},
                       {"completed_sources", completedSources.size()}},
                      error.empty() || cancelled ? 0 : diag::kSeverityFailure);
    LockReport report;
    // Holders are looked up for errors that are shown as such. After a cancel or a success the
    // report stays empty and clears the holders in the status.
    if (!cancelled && !error.empty()) {
        report = lockReport ? *lockReport : manager.RecordLockHolders(request, seq, hr, error);
    }
    const std::wstring verb = Verb();
    const std::wstring description = DescribeRequest(request);
    const std::wstring message = error;
    manager.Update([&](OpStatus& status) {
        status.active = false;
        ++status.outcomeCounter;
        status.byteRate = 0;
        status.secondsRemaining = 0;
        status.lockHolderText = report.path;
        status.lockHolders = report.holders;
        // Cancel comes before the error text, so a run that was cancelled and also failed shows as
        // canceled. Both outcomes use the failed phase, and both add what could not be restored.
        if (cancelled) {
            status.phase = kPhaseFailed;
            status.message = ui::PickLocalized(L"已取消", L"Canceled") + restoreText;
            status.title = verb + ui::PickLocalized(L"已取消", L" canceled");
        } else if (message.empty()) {
            status.phase = kPhaseFinished;
            status.percent = 100;
            // Sets the counts to their totals, so that a finished run shows as complete even if
            // items were skipped or folders passed without bytes.
            status.bytesDone = status.bytesTotal;
            status.itemsDone = status.itemsTotal;
            status.title = description + ui::PickLocalized(L" 完成", L" completed");
            status.message.clear();
        } else {
            status.phase = kPhaseFailed;
            status.message = message + restoreText;
            status.title = verb + ui::PickLocalized(L"失败", L" failed");
        }
    });
    manager.inProcessTransfer_ = false;
}

// Runs one copy or move from start to end: sets up the flags and the status, then leads a
// TransferRun through its stages. Each way out has to take care of the final status: Finish does
// it on the usual road, while the early returns have done it themselves or passed the request to
// RunAuthorizedTransfer.
void OpsManager::RunTransfer(const OpRequest& request, uint64_t seq) {
    {
        // Both mutexes are held because the block reads the queue entry and resets the prompt
        // state and the flags in one step.
        JointLock lock(statusMutex_, promptMutex_);
        if (hasCurrentEntry_ && currentEntry_.sequence == seq) {
            // Takes over a cancel or pause given to the entry before it started. A cancelled entry
            // is not paused as well, so it does not wait before it ends.
            transferCancel_ = currentEntry_.cancelled;
            transferPause_ = currentEntry_.paused && !currentEntry_.cancelled;
        } else {
            transferCancel_ = false;
            transferPause_ = false;
        }
        hasPendingPrompt_ = false;
        pendingPrompt_ = ConflictItemInfo{};
        answeredPromptId_ = 0;
        inProcessTransfer_ = true;
    }
    const std::wstring preparing = PreparingTitle(request.type);
    Update([&](OpStatus& status) {
        status.active = true;
        status.operationType = request.type;
        status.taskSeq = seq;
        status.phase = kPhasePreparing;
        // No percentage can be given until the plan is made; it is set to 0 below, once the totals
        // are known.
        status.percent = -1;
        status.title = preparing;
        status.message.clear();
        status.currentItem.clear();
        status.bytesTotal = status.bytesDone = status.itemsTotal = status.itemsDone = 0;
        status.byteRate = status.peakByteRate = 0;
        status.secondsRemaining = 0;
        status.lockHolderText.clear();
        status.lockHolders.clear();
        status.progressUnit = kUnitBytes;
    });

    TransferRun run(*this, request, seq);
    // A run cancelled before it began still goes through Validate and Finish, so that its end is
    // reported, but the stages between them do no work.
    run.stop = transferCancel_ || stopRequested_;
    if (!run.Validate()) return;
    if (run.error.empty() && !run.stop && run.isMove && request.sources.size() == 1) {
        if (run.MoveSingleByRename()) return;
    }
    if (run.error.empty()) run.Plan();
    // Planning ends at its first error; the folder pass runs only after a whole execution.
    if (run.error.empty() && !run.stop) {
        // Nothing is left to do when each source was being moved onto itself. That ends as a
        // success with an empty title and without recorded paths, and this branch closes the
        // status because Finish is not called.
        if (run.plan.empty()) {
            Update([](OpStatus& status) {
                status.active = false;
                status.phase = kPhaseFinished;
                status.percent = 100;
                status.title.clear();
                status.message.clear();
                status.currentItem.clear();
                status.bytesTotal = status.bytesDone = status.itemsTotal = status.itemsDone = 0;
                status.byteRate = status.peakByteRate = 0;
                status.secondsRemaining = 0;
                ++status.outcomeCounter;
            });
            inProcessTransfer_ = false;
            return;
        }
        // Summed only now, when planning is complete, so the total includes each file found in the
        // folders.
        for (const TransferEntry& entry : run.plan) run.grandTotal += entry.size;
        const uint64_t total = run.grandTotal;
        const uint64_t items = run.plan.size();
        const std::wstring running = RunningTitle(request.type, items);
        Update([&](OpStatus& status) {
            status.bytesTotal = total;
            status.itemsTotal = items;
            status.phase = kPhaseRunning;
            status.percent = 0;
            status.title = running;
        });
        run.estimator.Reset(GetTickCount64(), 0);
        run.Execute();
        // StopCheck also waits out a pause here, so a pause set during the last file still holds
        // back the removal of the source folders.
        if (run.error.empty() && !run.StopCheck()) run.FolderPass();
    }
    run.Finish();
}

}  // namespace quorl::ops
