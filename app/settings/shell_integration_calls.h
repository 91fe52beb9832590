#pragma once

// The shell-integration calls that the settings make (applying a target, checking it, repairing
// values of older versions) as a table that the program hands in, and the rule by which a
// registered command names the program. Targets: 0 folders and drives, 1 Win+E, 2 This PC on the
// desktop, 5 the Recycle Bin on the desktop (kIntegration* in app/settings/app_settings.h).
//
// The operations behind the table belong to the integration engine
// (app/integration/shell_integration_settings.h), which sits above the settings: the program makes
// the engine's table the one in use for its whole run, and the settings' tests a scripted one.

#include <functional>
#include <string>
#include <string_view>

namespace quorl::app {

// True when the program part of the command (the text inside leading double quotes, else the
// first blank-delimited word, after leading white space) equals the path, ordinal and ignoring
// case.
bool CommandNamesProgram(std::wstring_view command, std::wstring_view program);

// The integration operations as the settings call them.
struct ShellIntegrationCalls {
    std::function<bool()> needs_legacy_repair;
    std::function<bool()> repair_legacy;
    std::function<bool(int, const std::wstring&)> is_applied;
    std::function<bool(int, const std::wstring&)> check_upgrade;
    std::function<std::wstring(int)> registered_program;
    std::function<bool(int, const std::wstring&, bool)> set_integration;
};

// The table in use: the one of the innermost live ScopedShellIntegrationCalls. While none is alive
// there is no integration engine to call: nothing is integrated, pending or in need of repair, and
// applying fails with ERROR_CALL_NOT_IMPLEMENTED without touching the registry.
const ShellIntegrationCalls& ActiveShellIntegrationCalls();

// Makes the table the one in use for its lifetime; the table must outlive the scope (UI thread
// only; scopes nest).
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
