#include "ui/graphics/compat_mode.h"

#include <windows.h>

#include <iterator>

namespace quorl::ui {

bool CompatibilityMode81() {
    // A longer value does not fit; the call then answers the size it would need, never 1.
    wchar_t value[4] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_COMPAT_81", value, static_cast<DWORD>(std::size(value)));
    return length == 1 && value[0] == L'1';
}

bool UseModernGraphics() {
    if (CompatibilityMode81()) return false;
    // The program imports user32.dll, so the module is always loaded and only looked up here.
    static const bool hasDpiForWindow = [] {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 != nullptr && GetProcAddress(user32, "GetDpiForWindow") != nullptr;
    }();
    return hasDpiForWindow;
}

}  // namespace quorl::ui
