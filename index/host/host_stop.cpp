/*
 * Pairs an atomic run flag with an event guarded by a mutex.
 */
#include "index/host/host_stop.h"

namespace quorl::index {

bool HostStop::CreateStopEvent() {
    const std::lock_guard<std::mutex> lock(event_mutex_);
    event_.Reset(CreateEventW(nullptr, TRUE, running_.load() ? FALSE : TRUE, nullptr));
    return static_cast<bool>(event_);
}

void HostStop::RequestStop() noexcept {
    // Cleared before locking: CreateStopEvent either sees the cleared flag and makes the event
    // already set, or has made it by the time the lock is taken here.
    running_.store(false);
    const std::lock_guard<std::mutex> lock(event_mutex_);
    if (event_) SetEvent(event_.Get());
}

HANDLE HostStop::StopEvent() const noexcept {
    const std::lock_guard<std::mutex> lock(event_mutex_);
    return event_.Get();
}

bool HostStop::StopSignalled() const noexcept {
    const std::lock_guard<std::mutex> lock(event_mutex_);
    // A zero timeout only polls, and a manual-reset event stays set afterwards.
    return event_ && WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0;
}

void HostStop::CloseStopEvent() noexcept {
    const std::lock_guard<std::mutex> lock(event_mutex_);
    event_.Reset();
}

}  // namespace quorl::index
