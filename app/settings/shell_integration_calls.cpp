#include "app/settings/shell_integration_calls.h"

#include <windows.h>

namespace quorl::app {

namespace {

bool IsCommandLineBlank(wchar_t unit) { return unit == L' ' || unit == L'\t'; }

// The table while no engine is handed in, as in a test that loads a record without scripting the
// integration: nothing is integrated and nothing can be applied.
const ShellIntegrationCalls& NoEngineCalls() {
    static const ShellIntegrationCalls calls{
        [] { return false; },
        [] { return false; },
        [](int, const std::wstring&) { return false; },
        [](int, const std::wstring&) { return false; },
        [](int) { return std::wstring(); },
        [](int, const std::wstring&, bool) {
            SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return false;
        },
    };
    return calls;
}

const ShellIntegrationCalls* g_active_calls = nullptr;

}  // namespace

bool CommandNamesProgram(std::wstring_view command, std::wstring_view program) {
    size_t start = 0;
    while (start < command.size() && IsCommandLineBlank(command[start])) ++start;
    std::wstring_view named;
    if (start < command.size() && command[start] == L'"') {
        const size_t close = command.find(L'"', start + 1);
        // A quotation that is never closed names no program.
        if (close == std::wstring_view::npos) return false;
        named = command.substr(start + 1, close - start - 1);
    } else {
        size_t end = start;
        while (end < command.size() && !IsCommandLineBlank(command[end])) ++end;
        named = command.substr(start, end - start);
    }
    if (named.empty() || program.empty()) return false;
    return CompareStringOrdinal(named.data(), static_cast<int>(named.size()), program.data(),
                                static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}

const ShellIntegrationCalls& ActiveShellIntegrationCalls() {
    return g_active_calls ? *g_active_calls : NoEngineCalls();
}

ScopedShellIntegrationCalls::ScopedShellIntegrationCalls(const ShellIntegrationCalls& calls)
    : previous_(g_active_calls) {
    g_active_calls = &calls;
}

ScopedShellIntegrationCalls::~ScopedShellIntegrationCalls() { g_active_calls = previous_; }

}  // namespace quorl::app
