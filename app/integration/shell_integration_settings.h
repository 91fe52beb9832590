#pragma once

// The shell-integration operations that the settings call: applying a target, checking it, and
// repairing values of older versions. Targets: 0 folders and drives, 1 Win+E, 2 This PC on the
// desktop, 5 the Recycle Bin on the desktop (kIntegration* in app/settings/app_settings.h).
//
// The registry work behind these belongs to the integration engine. Until it is built into this
// file, the operations that would read or write integration values report that nothing is
// integrated, nothing is pending and nothing needs repair, and applying fails with
// ERROR_CALL_NOT_IMPLEMENTED without touching the registry.

#include <functional>
#include <string>
#include <string_view>

namespace quorl::app {

// True when an upgrade of the target from another install path is pending; reads only.
bool CheckShellIntegrationUpgrade(int target, const std::wstring& program);

// True when the program part of the command (the text inside leading double quotes, else the
// first blank-delimited word, after leading white space) equals the path, ordinal and ignoring
// case.
bool CommandNamesProgram(std::wstring_view command, std::wstring_view program);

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

// The calls above as the settings make them. The settings logic goes through this table so that
// its tests can run it against a scripted registry; the program itself never replaces it.
struct ShellIntegrationCalls {
    std::function<bool()> needs_legacy_repair;
    std::function<bool()> repair_legacy;
    std::function<bool(int, const std::wstring&)> is_applied;
    std::function<bool(int, const std::wstring&)> check_upgrade;
    std::function<std::wstring(int)> registered_program;
    std::function<bool(int, const std::wstring&, bool)> set_integration;
};

// The table in use: the functions above unless a ScopedShellIntegrationCalls is alive.
const ShellIntegrationCalls& ActiveShellIntegrationCalls();

// Replaces the table for its lifetime; the table must outlive the scope (UI thread only; scopes
// nest).
class ScopedShellIntegrationCalls {
public:
    explicit ScopedShellIntegrationCalls(const ShellIntegrationCalls& calls);
    ~ScopedShellIntegrationCalls();
    ScopedShellIntegrationCalls(const ScopedShellIntegrationCalls&) = delete;
    ScopedShellIntegrationCalls& operator=(const ScopedShellIntegrationCalls&) = delete;

private:
    const ShellIntegrationCalls* previous_;
};

}  // namespace quorl::app
