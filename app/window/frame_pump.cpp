/*
 * Runs a thread that posts a tick message to a window while `awake` is set and blocks on an event
 * otherwise. Start picks the pacing once and launches Run; Wake sets the flag and signals the
 * event; Stop signals, joins and then closes the handles. Each pass of Run waits for the display,
 * rests if the pass was too short, and posts unless the last tick is still pending. The window's
 * side clears `awake` and `tickPending`, so without that second step no further tick comes.
 */
#include "app/window/frame_pump.h"

#include <dwmapi.h>

#include <cmath>

#include "ui/graphics/popup_window.h"

namespace quorl {

namespace {

// Not in every SDK header set; the value is fixed by the system.
constexpr DWORD kHighResolutionTimer = 0x00000002;

constexpr double kComposedIntervalMs = 4.0;
constexpr double kPlainIntervalMs = 16.666666666666668;
// Bounds the wait that the wake event cannot interrupt, and so the time Stop may spend joining
// there.
constexpr DWORD kCompositorClockTimeoutMs = 100;

FramePump::CompositorClockWait LoadCompositorClock() {
    // dcomp.dll is a system library; it is never looked for next to the program.
    HMODULE dcomp = LoadLibraryExW(L"dcomp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dcomp == nullptr) return nullptr;
    // Null when the export is missing, which sends Start to the next mode. The library is not
    // freed, since the pointer leads into it.
    return reinterpret_cast<FramePump::CompositorClockWait>(
        reinterpret_cast<void*>(GetProcAddress(dcomp, "DCompositionWaitForCompositorClock")));
}

void NameThisThread() {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set != nullptr) set(GetCurrentThread(), L"Quorl frame pump");
}

}  // namespace

bool FramePump::Start(HWND target, UINT tick_message) {
    std::lock_guard<std::mutex> lock(lifetime);
    if (started) return true;
    window = target;
    message = tick_message;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    counterFrequency = frequency.QuadPart < 1 ? 1 : frequency.QuadPart;
    // Auto-reset: a signal set between Run's test of `awake` and its wait is kept, so that wait
    // returns at once.
    wakeEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!wakeEvent) return false;
    timer.Reset(CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS));
    if (!timer) timer.Reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
    compositorClock = LoadCompositorClock();
    BOOL composition = FALSE;
    if (compositorClock != nullptr) {
        mode = kCompositorClock;
    } else if (SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition) {
        mode = kDwmFlush;
    } else {
        mode = kPlainTiming;
    }
    stop.store(false);
    try {
        // The thread reads the fields set above without the lock, so they must be complete before
        // it starts.
        thread = std::thread([this] { Run(); });
    } catch (...) {
        wakeEvent.Reset();
        timer.Reset();
        return false;
    }
    started = true;
    return true;
}

void FramePump::Wake() {
    std::lock_guard<std::mutex> lock(lifetime);
    if (!started) return;
    // Only the call that turns the flag on signals; repeated calls while awake cost no system
    // call.
    if (!awake.exchange(true)) SetEvent(wakeEvent.Get());
}

void FramePump::Stop() {
    {
        std::lock_guard<std::mutex> lock(lifetime);
        if (!started) return;
        stop.store(true);
        awake.store(false);
        SetEvent(wakeEvent.Get());
    }
    // Joined outside the lock: a Wake on another thread meanwhile still finds the event open, and
    // its signal is harmless to a thread that is stopping.
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(lifetime);
    // Run waits on both handles, so they may close only after the join.
    wakeEvent.Reset();
    timer.Reset();
    // A Wake between the signal and the join may have raised the flag again; a later Start must
    // begin asleep.
    awake.store(false);
    started = false;
}

void FramePump::Run() {
    NameThisThread();
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    while (!stop.load()) {
        if (!awake.load()) {
            WaitForSingleObject(wakeEvent.Get(), INFINITE);
            // Back to the loop's head, because the signal may have come from Stop.
            continue;
        }
        bool composed = false;
        if (mode == kCompositorClock) {
            composed = compositorClock(0, nullptr, kCompositorClockTimeoutMs) == 0;
        } else if (mode == kDwmFlush) {
            composed = SUCCEEDED(ui::FlushDwmComposition());
        }
        // A composed pass only needs a floor: at 144 Hz about 6.9 ms have passed, over 4, so there
        // is no rest. A failed or timed-out wait is held to 60 Hz instead, which also keeps an
        // instantly failing call from spinning.
        const double target = composed ? kComposedIntervalMs : kPlainIntervalMs;
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        if (lastFrameTime != 0) {
            const double elapsed = static_cast<double>(now.QuadPart - lastFrameTime) * 1000.0 /
                                   static_cast<double>(counterFrequency);
            if (elapsed < target) {
                const double rest = target - elapsed;
                LARGE_INTEGER due{};
                // Negative means relative, in units of 100 ns: a rest of 2.5 ms gives -25000.
                due.QuadPart = -static_cast<LONGLONG>(rest * 10000.0);
                if (timer && SetWaitableTimer(timer.Get(), &due, 0, nullptr, nullptr, FALSE)) {
                    // The event is waited on too, so that Stop can cut the rest short.
                    HANDLE handles[2] = {timer.Get(), wakeEvent.Get()};
                    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
                } else {
                    Sleep(static_cast<DWORD>(std::lround(rest)));
                }
                QueryPerformanceCounter(&now);
            }
        }
        lastFrameTime = now.QuadPart;
        // The exchange must come last: set without a post following, the flag would block every
        // later tick.
        if (!stop.load() && awake.load() && !tickPending.exchange(true)) {
            // No message went out for the window to answer, so the flag is taken back here.
            if (!PostMessageW(window, message, 0, 0)) tickPending.store(false);
        }
    }
}

}  // namespace quorl
