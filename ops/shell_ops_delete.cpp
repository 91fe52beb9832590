// Deletes to the Recycle Bin and for good, run in this process one item at a time. Items that need
// administrator rights are not handed to the elevated helper yet: they fail with the system's
// answer like any other item.

#include <windows.h>

#include <utility>

#include "core/runtime_log.h"
#include "ops/in_process_delete.h"
#include "ops/ops_manager.h"
#include "ops/shell_op_texts.h"

namespace quorl::ops {

void OpsManager::RunAuthorizedDelete(const OpRequest& request, uint64_t seq) {
    const bool permanent = request.type == OpType::PermanentDelete;
    const uint64_t started = GetTickCount64();
    const size_t total = request.sources.size();
    std::vector<std::wstring> deleted;
    HRESULT hr = S_OK;
    std::wstring message;
    bool cancelled = false;
    for (size_t i = 0; i < total; ++i) {
        if (requestCancel_ || stopRequested_) {
            cancelled = true;
            break;
        }
        const std::wstring& path = request.sources[i];
        const std::wstring leaf = PathLeafName(path);
        Update([&](OpStatus& status) {
            status.currentItem = leaf;
            status.itemsDone = i;
            status.percent = static_cast<float>(i * 100 / total);
        });
        auto progress = [this, i, total](const std::wstring& item, float percent) {
            Update([&](OpStatus& status) {
                if (!item.empty()) status.currentItem = PathLeafName(item);
                if (percent >= 0) status.percent = (static_cast<float>(i) + percent / 100.0f) * 100.0f / total;
            });
        };
        const ShellTransferResult result =
            DeleteWithFileOperation({path}, permanent, ownerWindow.load(), &requestCancel_, progress);
        deleted.insert(deleted.end(), result.completed.begin(), result.completed.end());
        if (result.cancelled) {
            cancelled = true;
            break;
        }
        if (FAILED(result.hr)) {
            hr = result.hr;
            message = result.message;
            break;
        }
    }
    diag::RecordEvent("file_delete_result",
                      {{"task", seq},
                       {"permanent", permanent ? 1u : 0u},
                       {"hresult", static_cast<uint32_t>(hr)},
                       {"cancelled", cancelled ? 1u : 0u},
                       {"completed", deleted.size()},
                       {"skipped", 0},
                       {"elapsed_ms", GetTickCount64() - started}},
                      FAILED(hr) ? diag::kSeverityFailure : 1);
    if (!deleted.empty()) {
        // What is really gone is what an undo brings back.
        OpRequest done = request;
        done.sources = deleted;
        RecordAffectedPaths(done, seq);
    }
    const std::wstring title = DescribeRequest(request) + CompletedSuffix();
    if (message.empty()) message = OperationFailedText();
    const uint64_t count = deleted.size();
    Update([&](OpStatus& status) {
        status.active = false;
        status.percent = -1.0f;
        ++status.outcomeCounter;
        status.itemsDone = count;
        if (cancelled) {
            status.phase = kPhaseFailed;
            status.message = CanceledText();
        } else if (FAILED(hr)) {
            status.phase = kPhaseFailed;
            status.message = message;
        } else {
            status.phase = kPhaseFinished;
            status.title = title;
        }
    });
}

}  // namespace quorl::ops
