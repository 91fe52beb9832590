#pragma once

// The way a settings task that runs on another thread hands its result back to its window.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quorl::app {

// What a settings task reports when it ends.
struct SettingsTaskResult {
    uint32_t code = 0;
    std::wstring text;
    std::wstring detail;
    bool succeeded = false;
    bool restart_needed = false;
    uint64_t value = 0;
    std::wstring extra;
};

}  // namespace quorl::app

namespace quorl {

// A callback for any thread: moves the result to the heap and posts it to `window` with
// AppMessage::SettingsTaskDone (wParam 0); the window's handler owns it from then on. When the post
// fails the result is freed at once.
std::function<void(app::SettingsTaskResult)> SettingsCompletion(HWND window);

}  // namespace quorl
