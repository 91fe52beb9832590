#pragma once

// How every thread of the index host learns that the host is stopping: the run flag, which the
// worker loops read, and the stop event, which ends the message loop and every wait of the pipe
// threads. A stop is always requested by clearing the flag and setting the event, so a thread sees
// it whichever of the two it looks at.

#include <windows.h>

#include <atomic>
#include <mutex>

#include "common/unique_handle.h"

namespace quorl::index {

class HostStop {
public:
    HostStop() = default;
    HostStop(const HostStop&) = delete;
    HostStop& operator=(const HostStop&) = delete;

    // Sets the run flag at start-up.
    void Start() noexcept { running_.store(true); }
    bool IsRunning() const noexcept { return running_.load(); }

    // Makes the stop event: manual reset and clear, or already set when a stop was requested since
    // Start, so that a stop which came before the event existed still ends the waits on it. False,
    // with the last error, when no event could be made.
    bool CreateStopEvent();

    // Clears the run flag and sets the stop event when it exists. Any thread may call it at any
    // time, also while the event is being closed: the event is set only under the mutex that guards
    // its lifetime, so a closed handle (whose value the system may already have given to another
    // object) is never set.
    void RequestStop() noexcept;

    // The quit message of the host window clears the run flag alone: the message loop that received
    // it is already leaving.
    void ClearRunFlag() noexcept { running_.store(false); }

    // The event for a thread's waits, or null before CreateStopEvent and after CloseStopEvent. The
    // host closes it only after every thread that waits on it has been joined.
    HANDLE StopEvent() const noexcept;

    // True when the event exists and is set.
    bool StopSignalled() const noexcept;

    // Closes the event and clears its handle at shutdown.
    void CloseStopEvent() noexcept;

private:
    std::atomic<bool> running_{false};
    mutable std::mutex event_mutex_;
    common::UniqueKernelHandle event_;
};

}  // namespace quorl::index
