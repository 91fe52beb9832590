/*
 * Answers each shell-integration question with false or an empty path, and bundles the six
 * functions into one table that callers reach the operations through.
 */
#include "app/integration/shell_integration_settings.h"

#include <windows.h>

namespace quorl::app {

bool CheckShellIntegrationUpgrade(int /*target*/, const std::wstring& /*program*/) { return false; }

bool IsShellIntegrationApplied(int /*target*/, const std::wstring& /*program*/) { return false; }

bool NeedsLegacyShellIntegrationRepair() { return false; }

std::wstring RegisteredIntegrationProgram(int /*target*/) { return {}; }

bool RepairLegacyShellIntegration() { return false; }

// Sets the last error directly before returning, so a caller that reads GetLastError sees this
// code and not an older one.
bool SetShellIntegration(int /*target*/, const std::wstring& /*program*/, bool /*enable*/) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

const ShellIntegrationCalls& ShellIntegrationEngineCalls() {
    // The entries are matched by position, and some neighbours share a signature, so swapping two
    // of them would still compile.
    static const ShellIntegrationCalls calls{
        NeedsLegacyShellIntegrationRepair, RepairLegacyShellIntegration, IsShellIntegrationApplied,
        CheckShellIntegrationUpgrade,      RegisteredIntegrationProgram, SetShellIntegration,
    };
    return calls;
}

}  // namespace quorl::app
