#include "app/panes/pending_listing.h"

namespace quorl {

void ReleaseListingRequest::operator()(app::PendingListingRequest* request) const noexcept {
    if (!request) return;
    if (request->job) {
        // The worker may finish at this very moment: only a job still queued or running becomes
        // cancelled, so that a finished (or already cancelled) job keeps its own state.
        uint32_t state = request->job->load(std::memory_order_acquire);
        while (state < app::kJobCancelled &&
               !request->job->compare_exchange_weak(state, app::kJobCancelled, std::memory_order_acq_rel,
                                                    std::memory_order_acquire)) {
        }
    }
    delete request;
}

}  // namespace quorl
