#pragma once

// The shell-integration operations that the settings call: applying a target, checking it, and
// repairing values of older versions. Targets: 0 folders and drives, 1 Win+E, 2 This PC on the
// desktop, 5 the Recycle Bin on the desktop (kIntegration* in app/settings/app_settings.h).
//
// The registry work behind these belongs to the integration engine. Until it is built into this
// file, the operations that would read or write integration values report that nothing is
// integrated, nothing is pending and nothing needs repair, and applying fails with
// ERROR_CALL_NOT_IMPLEMENTED without touching the registry.

#include <string>

#include "app/settings/shell_integration_calls.h"

namespace quorl::app {

// True when an upgrade of the target from another install path is pending; reads only.
bool CheckShellIntegrationUpgrade(int target, const std::wstring& program);

// True when the registry holds, for the target, the values that the program writes for that path.
bool IsShellIntegrationApplied(int target, const std::wstring& program);

// True when values left by an older version must be repaired; reads only.
bool NeedsLegacyShellIntegrationRepair();

// The program path that the command registered for the target names, or empty when none is.
std::wstring RegisteredIntegrationProgram(int target);

// Performs the one-time repair of values left by older versions; true on success.
bool RepairLegacyShellIntegration();

// Applies (enable) or takes back the target for the program; true on success.
bool SetShellIntegration(int target, const std::wstring& program, bool enable);

// The calls above as the table that the settings call through
// (app/settings/shell_integration_calls.h); the program makes it the table in use for its run.
const ShellIntegrationCalls& ShellIntegrationEngineCalls();

}  // namespace quorl::app
