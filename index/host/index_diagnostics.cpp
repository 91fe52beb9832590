/*
 * Caches the switch in a function-local static, which C++ initializes once even when several
 * threads call first.
 */
#include "index/host/index_diagnostics.h"

#include <windows.h>

namespace quorl::index {

bool IndexDiagnosticsEnabled() {
    static const bool enabled = [] {
        wchar_t value[4] = {};
        const DWORD length = GetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", value, 4);
        // For a value too long for the buffer the length is the size needed, so it cannot be 1.
        return length == 1 && value[0] == L'1';
    }();
    return enabled;
}

}  // namespace quorl::index
