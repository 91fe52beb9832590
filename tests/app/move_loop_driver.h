#pragma once

// Driving the system's move loop from a test. The loop runs on the UI thread inside the window
// procedure and takes the input until the button is released, so the pointer is moved by a thread
// of its own (SendInput, tests/support/synthesised_input.h) while the UI thread pumps. Every step
// of the script waits, bounded, for the window to follow. When the UI thread does not come back from the loop after the release, the
// driver breaks the loop with Esc and a release; when even that fails it ends the test program, so
// that a loop that never ends fails on a time-out instead of hanging the run. Beside the driver: a
// window's rectangle, whether (and which window) a thread moves in its loop, and a pointer path
// that the moved window must follow step by step.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/app/shown_window.h"
#include "tests/support/synthesised_input.h"

namespace quorl::test {

// Waiting from the script thread.
namespace move_input {

// Waits until the condition holds, looking every few milliseconds; whether it held in time.
inline bool WaitUntil(const std::function<bool()>& done, ULONGLONG timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    while (!done()) {
        if (GetTickCount64() >= deadline) return false;
        SwitchToThread();
        Sleep(2);
    }
    return true;
}

}  // namespace move_input

inline RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Whether the thread runs a move or size loop, from any thread.
inline bool InMoveLoop(DWORD ui_thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(ui_thread, &info) && (info.flags & GUI_INMOVESIZE) != 0;
}

// The window the thread moves in its move loop, from any thread; null outside a loop.
inline HWND MovingWindow(DWORD ui_thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(ui_thread, &info) || (info.flags & GUI_INMOVESIZE) == 0) return nullptr;
    return info.hwndMoveSize != nullptr ? info.hwndMoveSize : info.hwndCapture;
}

// How long one step may take the window to follow: a loaded machine's move loop can lag seconds behind.
inline constexpr DWORD kFollowStepMs = 10000;

// From the script: moves the pointer from `from` to `to` in `steps` steps; after each the window must
// have moved with it, keeping the place under the pointer it had after its first move. The number of
// steps it followed; each step it did not follow is named in `missed` when one is given.
inline int FollowAlong(HWND window, POINT from, POINT to, int steps, std::string* missed = nullptr) {
    const RECT start = WindowRectOf(window);
    // A move loop that has only just started can miss the pointer's first move (seen on a loaded
    // machine: the window stood still until the next one), and under Wine the loop can start from the
    // pointer's place before the last move sent (the system's read of the display's pointer lags
    // behind the synthesised input), so that the window keeps a pixel more or less to the pointer
    // than the loop was asked for. The pointer goes a pixel further at a time until the window
    // follows; where the window then stands against the pointer is what the steps below keep.
    POINT offset{start.left - from.x, start.top - from.y};
    for (LONG nudge = 1; nudge <= 3; ++nudge) {
        const POINT at{from.x + nudge, from.y};
        MovePointerTo(at);
        RECT now{};
        const bool tracking = move_input::WaitUntil(
            [&] {
                now = WindowRectOf(window);
                return now.left != start.left || now.top != start.top;
            },
            1000);
        // The window followed when it stands within the pixel of that lag of where it should.
        const POINT seen{now.left - at.x, now.top - at.y};
        if (tracking && std::abs(seen.x - offset.x) <= 1 && std::abs(seen.y - offset.y) <= 1) {
            offset = seen;
            break;
        }
    }
    int followed = 0;
    for (int i = 1; i <= steps; ++i) {
        const POINT at{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        MovePointerTo(at);
        const LONG left = at.x + offset.x;
        const LONG top = at.y + offset.y;
        const bool moved = move_input::WaitUntil(
            [&] {
                const RECT now = WindowRectOf(window);
                return now.left == left && now.top == top;
            },
            kFollowStepMs);
        followed += moved;
        if (!moved && missed != nullptr) {
            const RECT now = WindowRectOf(window);
            *missed += " step " + std::to_string(i) + " wanted (" + std::to_string(left) + "," + std::to_string(top) +
                       ") got (" + std::to_string(now.left) + "," + std::to_string(now.top) + ")";
        }
    }
    return followed;
}

class MoveLoopDriver {
public:
    // Runs `script` on a thread of its own; meanwhile this (UI) thread runs `ui` (which may enter the
    // loop itself) and then pumps its messages until the script has ended, the UI thread is back
    // from any loop it entered, and `settled` holds (or `timeout_ms` have passed). The script must
    // end with the button released. True when everything finished in time.
    bool Run(const std::function<void()>& script, const std::function<bool()>& settled, ULONGLONG timeout_ms,
             const std::function<void()>& ui = {}) {
        released_ = false;
        back_ = false;
        ui_thread_ = GetCurrentThreadId();
        std::thread thread([&] {
            script();
            released_ = true;
            if (move_input::WaitUntil([&] { return back_.load(); }, kBackMs)) return;
            // The loop did not end at the release: Esc and another release end it.
            broken_ = true;
            PressKey(VK_ESCAPE);
            LeftButton(false);
            if (move_input::WaitUntil([&] { return back_.load(); }, kBackMs)) return;
            std::fprintf(stderr, "[quorl] the system move loop never ended; the test program stops\n");
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        });
        if (ui) ui();
        const bool done = PumpMessagesUntil(
            [&] {
                if (released_) back_ = true;
                return back_ && settled();
            },
            timeout_ms);
        back_ = true;
        thread.join();
        return done && !broken_;
    }

    // Whether the loop had to be broken after the release.
    bool Broken() const { return broken_; }

    // How long the script waits for the loop to start. A torn-off or moved window is made, drawn and
    // handed to the system's move loop first, which takes seconds on a machine that runs several
    // window programs at once; the wait ends as soon as the loop runs.
    static constexpr ULONGLONG kLoopStartMs = 30000;

    // A bound for a whole scripted move, within which the loop's start and each step keep their own.
    static constexpr ULONGLONG kScriptMs = 60000;

    // From the script: waits until the UI thread runs a move or size loop; whether it does.
    bool WaitForLoop(ULONGLONG timeout_ms = kLoopStartMs) const {
        return move_input::WaitUntil([&] { return InMoveLoop(ui_thread_); }, timeout_ms);
    }

private:
    static constexpr ULONGLONG kBackMs = 8000;
    std::atomic<bool> released_{false};
    std::atomic<bool> back_{false};
    std::atomic<bool> broken_{false};
    DWORD ui_thread_ = 0;
};

}  // namespace quorl::test
