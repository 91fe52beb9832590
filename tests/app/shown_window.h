#pragma once

// What the tests of a main window shown in the test process share: handling its messages, waiting
// for a condition while they are handled, and reading back the frame it draws next.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

// The state of a main window made by a test: a test instance, which neither registers nor publishes
// itself as the program's instance.
inline std::unique_ptr<AppState> MakeTestWindowState() {
    auto state = std::make_unique<AppState>();
    state->testInstance = true;
    state->launch.testInstance = true;
    return state;
}

// Registers the main window class and creates (not shows) a main window of that outer rectangle bound to
// the state; null when it cannot be made.
inline HWND CreateTestMainWindow(AppState& state, int x, int y, int width, int height) {
    RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
    return CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, x, y, width,
                           height, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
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
