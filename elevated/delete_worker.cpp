// The delete worker: one delete request, in a COM apartment of its own, through the in-process
// delete layer of the engine. The helper never hands deletes to a shell host.

#include <windows.h>

#include <utility>

#include "elevated/helper_state.h"
#include "ops/com_apartment.h"
#include "ops/in_process_delete.h"

namespace quorl::elevated {

void RunDeleteRequest(DeleteJob job, HelperState& state) {
    ops::ShellTransferResult result;
    {
        const ops::ComApartment apartment;
        if (!job.permanent && !state.same_user) {
            // The bin belongs to whoever runs the helper: the user's items would land in the other
            // administrator's bin, out of the user's reach.
            result.hr = E_ACCESSDENIED;
            result.message = kRecycleOtherAccountText;
        } else if (FAILED(apartment.Result())) {
            result.hr = apartment.Result();
        } else {
            const ops::DeleteProgress progress = [&state](const std::wstring& item, float percent) {
                {
                    std::lock_guard lock(state.delete_mutex);
                    state.delete_status.currentItem = item;
                    state.delete_status.percent = percent;
                }
                ::SetEvent(state.wake_event);
            };
            result = ops::DeleteWithFileOperation(job.paths, job.permanent, nullptr, &state.cancel, progress);
        }
    }
    {
        std::lock_guard lock(state.delete_mutex);
        state.delete_status.active = false;
        state.delete_status.phase = FAILED(result.hr) || result.cancelled ? ops::kPhaseFailed : ops::kPhaseFinished;
        state.delete_status.itemsDone = result.completed.size();
        state.delete_status.message = result.message;
        state.delete_result = std::move(result);
    }
    state.delete_result_ready.exchange(true);
    ::SetEvent(state.wake_event);
}

}  // namespace quorl::elevated
