#pragma once

// What the tests of a main window shown in the test process share: handling its messages, waiting
// for a condition while they are handled, and reading back the frame it draws next.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"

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

// The window's next frame, drawn now and read back before it is presented, through `file`.
inline Pixels DrawnFrame(AppState& state, const std::wstring& file) {
    state.shotCapture.requested = true;
    RenderWindowFrame(state);
    if (state.shotCapture.png.empty()) return {};
    const std::string bytes(state.shotCapture.png.begin(), state.shotCapture.png.end());
    if (!WriteBytes(file, bytes)) return {};
    return DecodePng(file);
}

}  // namespace quorl::test
