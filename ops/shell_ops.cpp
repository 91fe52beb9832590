// The runner of every request that is not a copy or a move: deletes, renames (of items and of
// drives), batch renames, new items, restores and emptying the Recycle Bin. It runs on the worker
// and ends each request with one final status.

#include <windows.h>

#include <cwctype>
#include <utility>

#include "common/path_text.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "fs/leaf_name.h"
#include "ops/drive_label.h"
#include "ops/new_items.h"
#include "ops/ops_manager.h"
#include "ops/platform/recycle_restore.h"
#include "ops/rename_item.h"
#include "ops/shell_op_texts.h"
#include "ops/shell_ops_duplicates.h"

namespace quorl::ops {

namespace {

// A Rename of a drive root ("C:", "C:\" or "C:/") renames the volume.
bool IsDriveRootText(const std::wstring& path) {
    // The prefix comes off first so that the length counts only the drive text: "C:" has 2
    // characters and "C:\" has 3, while "C:\a" has 4 and is refused.
    const std::wstring shown = StripLongPathPrefix(path);
    if (shown.size() != 2 && shown.size() != 3) return false;
    // The length test above guarantees that both indexes exist, so an empty path never gets this
    // far. The third character below is read only when the length is 3.
    if (shown[1] != L':' || !std::iswalpha(shown[0])) return false;
    return shown.size() == 2 || shown[2] == L'\\' || shown[2] == L'/';
}

// What every final status sets besides its own fields.
void EndStatus(OpStatus& status) {
    // Runs inside the lambda given to Update, so these fields change in the same call as the
    // phase, which each caller must set itself.
    status.active = false;
    status.percent = -1.0f;
    // Two requests that end with the same phase and text still differ in this number, so a path
    // that ends a request goes through here exactly once.
    ++status.outcomeCounter;
}

}  // namespace

// Resets the shared status, checks a duplicate cleanup, and hands the request to one runner.
// Nothing follows the switch, so whichever branch is taken has to write the final status itself; a
// new request type needs the same.
void OpsManager::RunShellOp(const OpRequest& request, uint64_t seq) {
    {
        // The flag is worked out afresh for each request. A cancel made while this entry was
        // current is carried over, the sequence comparison keeps out one meant for another entry,
        // and a value left by the previous request is overwritten.
        std::lock_guard lock(statusMutex_);
        requestCancel_ = hasCurrentEntry_ && currentEntry_.sequence == seq && currentEntry_.cancelRequested;
    }
    lastShellActivity_ = GetTickCount64();

    const bool emptyBin = request.type == OpType::EmptyRecycleBin;
    // Calling front() on an empty vector is undefined, so a request without sources gets an empty
    // text.
    const std::wstring sourceText = request.sources.empty() ? std::wstring() : PathLeafName(request.sources.front());
    const std::wstring title = DescribeRequest(request);
    // The status object outlives a request. The message, rates, peaks and lock holders of the
    // previous one are cleared here, or they would show up under the new title.
    Update([&](OpStatus& status) {
        status.active = true;
        status.cancellable = true;
        status.authorizationState = 0;
        status.permissionPromptShown = false;
        status.operationType = request.type;
        status.phase = kPhaseRunning;
        status.taskSeq = seq;
        // Emptying the bin starts without a known share, written as -1; the other requests start
        // at 0.
        status.percent = emptyBin ? -1.0f : 0.0f;
        status.title = title;
        status.message.clear();
        status.sourceText = sourceText;
        status.destinationText.clear();
        status.currentItem = emptyBin ? ui::PickLocalized(L"清空回收站", L"Empty Recycle Bin") : sourceText;
        status.bytesTotal = 0;
        status.bytesDone = 0;
        // A request without sources counts as one item, so a runner that ends with itemsDone =
        // itemsTotal reports 1 of 1. Three sources give 3, and emptying the bin starts with 0.
        status.itemsTotal = emptyBin ? 0 : request.sources.empty() ? 1 : request.sources.size();
        status.itemsDone = 0;
        status.byteRate = 0;
        status.peakByteRate = 0;
        status.itemRate = 0;
        status.peakItemRate = 0;
        status.secondsRemaining = 0;
        status.progressUnit = emptyBin ? kUnitBytes
                              : (request.type == OpType::Delete || request.type == OpType::PermanentDelete ||
                                 request.type == OpType::Restore)
                                  ? kUnitItems
                                  : kUnitNone;
        status.lockHolderText.clear();
        status.lockHolders.clear();
    });

    // Held until the delete has ended, so that the checked files cannot change before it.
    HeldFiles held;
    // The check must pass before any runner is called. Its phase and the -1 percent show work of
    // unknown length, and both are put back before the delete starts.
    if (request.duplicate_cleanup) {
        Update([](OpStatus& status) {
            status.phase = kPhaseFinishing;
            status.percent = -1.0f;
        });
        auto stopped = [this] { return stopRequested_.load() || requestCancel_.load(); };
        // The type is tested first, so a cleanup request of another type, PermanentDelete
        // included, fails here without VerifyDuplicateGroups being called.
        const bool verified = request.type == OpType::Delete &&
                              VerifyDuplicateGroups(held, request.duplicateGroups, request.sources, stopped);
        if (!verified) {
            // The stop flags are read again because a false result has two causes: a stop during
            // the check, or files that no longer match. The user is told to scan again only in the
            // second case.
            const std::wstring message =
                stopped() ? CanceledText()
                          : ui::PickLocalized(L"重复文件已变化或无法验证。请重新扫描后再清理。",
                                              L"Duplicate files changed or could not be verified. Scan again before "
                                              L"cleaning up.");
            Update([&](OpStatus& status) {
                EndStatus(status);
                status.phase = kPhaseFailed;
                status.message = message;
            });
            return;
        }
        Update([](OpStatus& status) {
            status.phase = kPhaseRunning;
            status.percent = 0.0f;
        });
    }

    switch (request.type) {
        case OpType::Delete:
        case OpType::PermanentDelete:
            RunAuthorizedDelete(request, seq);
            return;
        case OpType::EmptyRecycleBin:
            RunEmptyRecycleBin(request);
            return;
        case OpType::Rename:
            // Only a Rename with exactly one source is tested for a drive root. The sources of a
            // BatchRename go to RunRenames as ordinary items.
            if (request.sources.size() == 1 && IsDriveRootText(request.sources.front())) {
                RunDriveLabel(request);
                return;
            }
            RunRenames(request, seq);
            return;
        case OpType::BatchRename:
            RunRenames(request, seq);
            return;
        case OpType::NewFolder:
        case OpType::NewTextDocument:
            RunNewItem(request, seq);
            return;
        case OpType::Restore:
            RunRestore(request, seq);
            return;
        // A type without a runner still gets a final status; otherwise it would stay active with
        // its running phase.
        default:
            Update([](OpStatus& status) {
                EndStatus(status);
                status.phase = kPhaseFailed;
                status.message = ui::PickLocalized(L"操作层未启动", L"The file operation service is not running");
            });
            return;
    }
}

void OpsManager::RunDriveLabel(const OpRequest& request) {
    // Relies on the caller's IsDriveRootText test: there is one source and its first character is
    // a drive letter. For "c:/" the letter becomes "C" and the root "C:\", whichever slash was
    // given.
    const std::wstring shown = StripLongPathPrefix(request.sources.front());
    const wchar_t letter = static_cast<wchar_t>(std::towupper(shown[0]));
    const std::wstring root = std::wstring(1, letter) + L":\\";
    std::wstring message;
    bool ok = false;
    // After a cancel the label is not touched; ok stays false and message stays empty, which the
    // final status below turns into the cancel text.
    if (!requestCancel_ && !stopRequested_) ok = SetDriveLabel(root, request.name, ownerWindow.load(), &message);
    OpRequest described = request;
    // The title names the cleaned label instead of the typed text. A copy is changed because the
    // request itself is const.
    described.name = CleanDriveLabel(request.name, letter);
    const std::wstring title = DescribeRequest(described) + CompletedSuffix();
    // A drive label records no affected paths and so leaves nothing to undo.
    Update([&](OpStatus& status) {
        EndStatus(status);
        if (ok) {
            status.phase = kPhaseFinished;
            status.itemsDone = status.itemsTotal;
            status.title = title;
        } else {
            status.phase = kPhaseFailed;
            status.message = message.empty() ? CanceledText() : message;
        }
    });
}

// Checks all sources and names before the first rename, so one bad name in a batch leaves every
// item as it was. A single rename and a batch then take separate paths with their own final
// statuses.
void OpsManager::RunRenames(const OpRequest& request, uint64_t seq) {
    const bool batch = request.type == OpType::BatchRename;
    // A batch with fewer names than sources falls back to request.name: with 2 names and 3
    // sources, index 2 uses it. The explicit return type keeps this a reference instead of a copy.
    auto nameOf = [&](size_t i) -> const std::wstring& {
        return batch && i < request.names.size() ? request.names[i] : request.name;
    };
    bool valid = !request.sources.empty() && (batch || request.sources.size() == 1);
    std::wstring problem;
    // The loop ends at the first fault, since valid is part of its condition. An empty source path
    // leaves problem empty, and the general invalid-name text is then used.
    for (size_t i = 0; valid && i < request.sources.size(); ++i) {
        const bool nameOk = fs::ValidateLeafName(nameOf(i)) == fs::kLeafNameValid;
        if (!request.sources[i].empty() && !nameOk) problem = NameProblemText(nameOf(i));
        valid = !request.sources[i].empty() && nameOk;
    }
    // The count is set again here because the progress callback of a batch writes the index of the
    // current item into itemsDone.
    auto fail = [&](std::wstring message, uint64_t renamed) {
        Update([&](OpStatus& status) {
            EndStatus(status);
            status.phase = kPhaseFailed;
            status.message = std::move(message);
            status.itemsDone = renamed;
        });
    };
    if (!valid || requestCancel_ || stopRequested_) {
        // When the input is valid, only a cancel or a stop can have led here, so the choice of
        // text starts with that test.
        fail(valid ? CanceledText() : problem.empty() ? InvalidNameText() : problem, 0);
        return;
    }
    const std::wstring completedTitle = DescribeRequest(request) + CompletedSuffix();

    if (!batch) {
        std::wstring message;
        DWORD error = 0;
        if (RenameItem(request.sources.front(), request.name, &message, &error) != 0) {
            // A rename refused because the item is in use names the processes that hold it, and
            // keeps the request for a retry.
            LockReport report;
            // Holders are looked up only when the rename gave a system error. A sharing violation,
            // 32, is passed on as the HRESULT 0x80070020; with 0 the report stays empty.
            if (error != 0) report = RecordLockHolders(request, seq, HRESULT_FROM_WIN32(error), message);
            Update([&](OpStatus& status) {
                EndStatus(status);
                status.phase = kPhaseFailed;
                status.message = message;
                status.itemsDone = 0;
                status.lockHolderText = report.path;
                status.lockHolders = report.holders;
            });
            return;
        }
        RecordAffectedPaths(request, seq);
        Update([&](OpStatus& status) {
            EndStatus(status);
            status.phase = kPhaseFinished;
            status.itemsDone = status.itemsTotal;
            status.title = completedTitle;
        });
        return;
    }

    std::vector<BatchRenameItem> items;
    items.reserve(request.sources.size());
    for (size_t i = 0; i < request.sources.size(); ++i) items.push_back({request.sources[i], nameOf(i)});
    const size_t count = items.size();
    // The first callback lets the batch see a cancel or a stop while it runs. The second is given
    // an index into items, which is in the same order as request.sources.
    const BatchRenameOutcome outcome = RenameBatch(
        items, seq, [this] { return requestCancel_.load() || stopRequested_.load(); },
        [&](size_t index) {
            const std::wstring leaf = PathLeafName(items[index].source);
            Update([&](OpStatus& status) {
                status.currentItem = leaf;
                status.itemsDone = index;
                // Whole-number division of the items before this one: index 2 of 8 gives 200 / 8 =
                // 25. The count cannot be 0, because an empty source list was refused above.
                status.percent = static_cast<float>(index * 100 / count);
            });
        });
    currentShellRequest_ = 0;
    // From here on a cancel is read from outcome.cancelled, so clearing the flag does not lose it.
    requestCancel_ = false;
    // Done before the outcome is judged, so items renamed ahead of a cancel or an error are
    // recorded too. Sources and names are replaced together because they belong to each other by
    // index.
    if (!outcome.renamedSources.empty()) {
        OpRequest renamed = request;
        renamed.sources = outcome.renamedSources;
        renamed.names = outcome.newNames;
        RecordAffectedPaths(renamed, seq, outcome.newPaths);
    }
    const uint64_t renamedCount = outcome.renamedSources.size();
    // Stranded paths are added to this text, so a stranded item makes it non-empty even when the
    // batch gave no error of its own, and the request cannot end as finished.
    std::wstring error = outcome.error;
    for (const std::wstring& side : outcome.stranded) {
        // An item whose old name was taken by another of the batch stays under its side name;
        // the user must hear where it is.
        error += (error.empty() ? L"" : L"; ") + DisplayPath(side);
    }
    // A cancelled batch ends as failed but keeps its count: a cancel after 3 of 10 renames reports
    // 3 items done.
    if (outcome.cancelled) {
        fail(CanceledText(), renamedCount);
    } else if (!error.empty()) {
        // Part of the batch keeps its old names: that is a failure, with what was renamed counted.
        fail(error, renamedCount);
    } else if (renamedCount == 0) {
        // Nothing renamed and no error given would otherwise be shown as a completed rename.
        fail(OperationFailedText(), 0);
    } else {
        Update([&](OpStatus& status) {
            EndStatus(status);
            status.phase = kPhaseFinished;
            status.itemsDone = renamedCount;
            status.title = completedTitle;
        });
    }
}

void OpsManager::RunNewItem(const OpRequest& request, uint64_t seq) {
    std::wstring message;
    // Recording waits until the creation has succeeded, so a failed request leaves no affected
    // paths behind.
    if (!CreateNewItemInFolder(request, &message)) {
        Update([&](OpStatus& status) {
            EndStatus(status);
            status.phase = kPhaseFailed;
            status.message = message;
        });
        return;
    }
    RecordAffectedPaths(request, seq);
    const std::wstring title = DescribeRequest(request) + CompletedSuffix();
    Update([&](OpStatus& status) {
        EndStatus(status);
        status.phase = kPhaseFinished;
        status.itemsDone = status.itemsTotal;
        status.title = title;
    });
}

void OpsManager::RunRestore(const OpRequest& request, uint64_t seq) {
    // No shell host runs restores yet, so they run here, item by item through the bin's own menu.
    const ShellTransferResult result =
        requestCancel_ ? ShellTransferResult{S_OK, std::wstring(), true, false, false, {}, {}}
                       : RestoreFromRecycleBin(request.sources, ownerWindow.load(), &requestCancel_);
    // A restore cancelled before it began carries S_OK and the cancelled mark, so it is logged
    // with severity 1 and not as a failure.
    diag::RecordEvent("file_operation_shell_result",
                      {{"task", seq},
                       {"request", 0},
                       {"hresult", static_cast<uint32_t>(result.hr)},
                       {"cancelled", result.cancelled ? 1u : 0u}},
                      SUCCEEDED(result.hr) ? 1 : diag::kSeverityFailure);
    // Paths are recorded only for a restore that ran to its end; a cancelled or failed one records
    // none, even when some items came back.
    if (SUCCEEDED(result.hr) && !result.cancelled) RecordAffectedPaths(request, seq);
    const std::wstring title = DescribeRequest(request) + CompletedSuffix();
    const std::wstring message = result.message.empty() ? OperationFailedText() : result.message;
    const uint64_t restored = result.completed.size();
    Update([&](OpStatus& status) {
        EndStatus(status);
        // The cancel is tested before the result code, because a restore that was never started
        // has S_OK and would otherwise end as finished.
        if (result.cancelled) {
            status.phase = kPhaseFailed;
            status.message = CanceledText();
        } else if (FAILED(result.hr)) {
            status.phase = kPhaseFailed;
            status.message = message;
            status.itemsDone = restored;
        } else {
            status.phase = kPhaseFinished;
            status.itemsDone = status.itemsTotal;
            status.title = title;
        }
    });
}

}  // namespace quorl::ops
