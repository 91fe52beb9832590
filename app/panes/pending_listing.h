#pragma once

// A pane's outstanding listing request. The request shares a small job state with the worker that
// serves it; when the pane lets go of the request before that worker is done (it navigates again,
// is reset or is destroyed), the release marks the job cancelled, so that the worker can drop the
// work and nobody waits for its answer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace quorl::app {

// Where a shared job stands. The waiting side moves it only to kJobCancelled, and only out of
// kJobQueued or kJobRunning: from kJobCancelled on, a value is the job's last word and is kept.
inline constexpr uint32_t kJobQueued = 0;
inline constexpr uint32_t kJobRunning = 1;
inline constexpr uint32_t kJobCancelled = 2;
inline constexpr uint32_t kJobFinished = 3;

// Shared between the UI thread and one worker; read and written only atomically.
using JobState = std::atomic<uint32_t>;

struct PendingListingRequest {
    // May be null for a request that no worker has taken on yet.
    std::shared_ptr<JobState> job;
};

}  // namespace quorl::app

namespace quorl {

// The deleter of a pane's pending listing request: cancels the job unless it already ended, then
// frees the request.
struct ReleaseListingRequest {
    void operator()(app::PendingListingRequest* request) const noexcept;
};

}  // namespace quorl

namespace quorl::app {

// Owns a pending listing request; replacing or dropping it releases the old one.
using PendingListing = std::unique_ptr<PendingListingRequest, ReleaseListingRequest>;

// A request that shares `job` with the worker that serves it. The one place that allocates a
// request, so that every request is owned, and released, from the moment it exists.
inline PendingListing MakePendingListing(std::shared_ptr<JobState> job) {
    return PendingListing(new PendingListingRequest{std::move(job)});
}

}  // namespace quorl::app
