#include "ui/compat_mode.h"

#include <windows.h>

#include <iterator>

namespace quorl::ui {

bool CompatibilityMode81() {
    // A longer value does not fit; the call then answers the size it would need, never 1.
    wchar_t value[4] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_COMPAT_81", value, static_cast<DWORD>(std::size(value)));
    return length == 1 && value[0] == L'1';
}

}  // namespace quorl::ui
