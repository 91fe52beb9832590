#pragma once

// Message pumping for tests that wait on what reaches a window of theirs: never a fixed sleep, always
// a condition with a time-out.

#include <windows.h>

#include <algorithm>
#include <functional>

namespace quorl::test {

// Handles every message waiting for this thread; a quit request is not the test's to act on.
inline void PumpWindowMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
}

// Handles messages until `done` holds or `timeout_ms` have passed; whether it holds. The waits are
// short so that a condition that a clock rather than a message makes true is seen in time.
inline bool PumpMessagesUntil(const std::function<bool()>& done, ULONGLONG timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        PumpWindowMessages();
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                  QS_ALLINPUT);
    }
}

}  // namespace quorl::test
