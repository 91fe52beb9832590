#pragma once

// DPI queries, the compatibility switch that keeps the program off the newer DPI interfaces and the
// performance-counter millisecond clock. The renderer, the popups and the window all measure with
// them, so they sit in the rendering foundation; the main timer's cadence is the window's own
// (app/window/main_timer.h).

#include <windows.h>

#include <cstdint>

namespace quorl {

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

}  // namespace quorl
