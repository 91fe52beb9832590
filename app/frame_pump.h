#pragma once

// The frame clock of a main window: a thread that posts AppMessage::FrameTick while the window
// animates. Built idle in plain-timing mode; window creation starts it.

#include <atomic>
#include <thread>

namespace quorl {

class FramePump {
public:
    FramePump() = default;
    ~FramePump() { Stop(); }
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    // Raises the stop flag and joins the thread. Safe when idle.
    void Stop() {
        stop.store(true);
        if (thread.joinable()) thread.join();
        stop.store(false);
    }

    // Plain timing waits on a timer; the other mode waits on the compositor clock.
    bool plainTiming = true;
    std::atomic<bool> stop{false};
    std::thread thread;
};

}  // namespace quorl
