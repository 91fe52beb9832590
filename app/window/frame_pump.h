#pragma once

// The frame clock of a main window: a thread that, while the window animates, posts one frame
// tick at a time, paced by the desktop compositor's clock, by DwmFlush, or by plain 60 Hz timing.
// An idle window's pump sleeps on its wake event and costs nothing.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/unique_handle.h"

namespace quorl {

class FramePump {
public:
    // How the thread waits for the display.
    enum Mode : int32_t { kCompositorClock = 0, kDwmFlush = 1, kPlainTiming = 2 };

    FramePump() = default;
    ~FramePump() { Stop(); }
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    // Starts the thread that posts `message` to `window`; true when it runs (also when it already
    // did). Without a waitable timer the pacing falls back to Sleep.
    bool Start(HWND window, UINT message);
    // Asks for ticks; any thread, any number of times. Signals the thread only when it slept. A
    // Wake that meets a Stop on another thread either signals the event before it is closed or
    // finds the pump stopped.
    void Wake();
    // Stops and joins the thread, closes the handles. Never from the pump thread itself.
    void Stop();
    // The thread routine.
    void Run();
    // Whether the pump was started and not stopped since; for the UI thread, which starts and
    // stops it.
    bool Running() const { return started; }

    HWND window = nullptr;
    UINT message = 0;
    std::thread thread;
    common::UniqueKernelHandle wakeEvent;
    // Null when the system offers no waitable timer; the pacing then sleeps.
    common::UniqueKernelHandle timer;
    using CompositorClockWait = DWORD(WINAPI*)(UINT count, const HANDLE* handles, DWORD timeout);
    CompositorClockWait compositorClock = nullptr;
    int32_t mode = kPlainTiming;
    // Guards `started` and the wake event's handle between Wake on any thread and Start and Stop
    // on the UI thread.
    std::mutex lifetime;
    bool started = false;
    int64_t counterFrequency = 1;
    int64_t lastFrameTime = 0;
    std::atomic<bool> stop{false};
    // True while the window wants ticks; the window clears it when nothing moves any more.
    std::atomic<bool> awake{false};
    // True from the post of a tick until the window has taken it, so at most one is queued.
    std::atomic<bool> tickPending{false};
};

}  // namespace quorl
