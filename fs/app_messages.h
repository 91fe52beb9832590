#pragma once

#include <windows.h>

namespace quorl {

// Window messages that work on other threads posts back to a main window. The numbers are part of
// the program's contract between its threads, so they never change once given out.
struct AppMessage {
    // A listing worker queued results; wParam 0, lParam 0. The handler drains the result queue.
    static constexpr UINT ListingResults = WM_APP + 1;
    // A network path probe reports; wParam 0, lParam a heap quorl::fs::NetworkPathProbeResult that
    // the handler owns and frees (the sender frees it when the post fails).
    static constexpr UINT NetworkPathProbeResult = WM_APP + 41;
};

}  // namespace quorl
