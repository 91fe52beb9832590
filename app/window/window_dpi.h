#pragma once

// DPI queries, the compatibility switch that keeps the program off the newer DPI interfaces, the
// performance-counter millisecond clock and the cadence of a main window's housekeeping timer.

#include <windows.h>

#include <cstdint>

namespace quorl {

class AppState;

// The window's DPI, never 0.
unsigned GetWindowDpi(HWND window);
// A system metric for a DPI.
int ScaledSystemMetric(int index, unsigned dpi);
// An export of shcore.dll (loaded once from the system folder, never freed), or null.
FARPROC ShcoreProc(const char* name);
// True when QUORL_COMPAT_81 is exactly "1" (ui::CompatibilityMode81); read on every call.
bool CompatibilityModeRequested();
// Milliseconds of the performance counter.
int64_t QpcMilliseconds();

// Whether the window is shown and not minimized: the state in which it ticks fast and draws.
inline bool IsVisibleAndNotMinimized(HWND window) {
    return window != nullptr && IsWindowVisible(window) && !IsIconic(window);
}

// Main timer (id 1): 200 ms when the window is hidden or minimized, 16 ms while the activity
// deadline has not passed, else 100 ms. SetTimer is called only when the period changes.
void ScheduleTickTimer(AppState& state, HWND window, bool visible);
// Moves the activity deadline to one second from now and reschedules.
void BoostTickTimer(AppState& state, HWND window, bool visible);
// The period ScheduleTickTimer chooses.
uint32_t TickTimerPeriodFor(bool visible, uint64_t now, uint64_t boost_until);

inline constexpr UINT_PTR kMainTimerId = 1;

}  // namespace quorl
