#include "app/integration/shell_integration_settings.h"

#include <windows.h>

namespace quorl::app {

namespace {

bool IsBlank(wchar_t unit) { return unit == L' ' || unit == L'\t'; }

const ShellIntegrationCalls& DefaultCalls() {
    static const ShellIntegrationCalls calls{
        NeedsLegacyShellIntegrationRepair, RepairLegacyShellIntegration, IsShellIntegrationApplied,
        CheckShellIntegrationUpgrade,      RegisteredIntegrationProgram, SetShellIntegration,
    };
    return calls;
}

const ShellIntegrationCalls* g_active_calls = nullptr;

}  // namespace

bool CheckShellIntegrationUpgrade(int /*target*/, const std::wstring& /*program*/) { return false; }

bool CommandNamesProgram(std::wstring_view command, std::wstring_view program) {
    size_t start = 0;
    while (start < command.size() && IsBlank(command[start])) ++start;
    std::wstring_view named;
    if (start < command.size() && command[start] == L'"') {
        const size_t close = command.find(L'"', start + 1);
        // A quotation that is never closed names no program.
        if (close == std::wstring_view::npos) return false;
        named = command.substr(start + 1, close - start - 1);
    } else {
        size_t end = start;
        while (end < command.size() && !IsBlank(command[end])) ++end;
        named = command.substr(start, end - start);
    }
    if (named.empty() || program.empty()) return false;
    return CompareStringOrdinal(named.data(), static_cast<int>(named.size()), program.data(),
                                static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}

bool IsShellIntegrationApplied(int /*target*/, const std::wstring& /*program*/) { return false; }

bool NeedsLegacyShellIntegrationRepair() { return false; }

std::wstring RegisteredIntegrationProgram(int /*target*/) { return {}; }

bool RepairLegacyShellIntegration() { return false; }

bool SetShellIntegration(int /*target*/, const std::wstring& /*program*/, bool /*enable*/) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

const ShellIntegrationCalls& ActiveShellIntegrationCalls() {
    return g_active_calls ? *g_active_calls : DefaultCalls();
}

ScopedShellIntegrationCalls::ScopedShellIntegrationCalls(const ShellIntegrationCalls& calls)
    : previous_(g_active_calls) {
    g_active_calls = &calls;
}

ScopedShellIntegrationCalls::~ScopedShellIntegrationCalls() { g_active_calls = previous_; }

}  // namespace quorl::app
