#pragma once

// The registration of the global search hot key (id 0x5153). Built unregistered.

#include <windows.h>

namespace quorl {

inline constexpr int kGlobalSearchHotkeyId = 0x5153;

struct GlobalSearchHotkey {
    GlobalSearchHotkey() = default;
    // A registration outliving the process state would keep the key from every other program.
    ~GlobalSearchHotkey() {
        if (registered) UnregisterHotKey(window, kGlobalSearchHotkeyId);
    }
    GlobalSearchHotkey(const GlobalSearchHotkey&) = delete;
    GlobalSearchHotkey& operator=(const GlobalSearchHotkey&) = delete;

    HWND window = nullptr;
    UINT modifiers = 0;
    UINT key = 0;
    bool registered = false;
    DWORD lastError = 0;
};

}  // namespace quorl
