#pragma once

// Starting shell verbs, terminals and registry command lines. The shell-open thread calls these; the
// two system calls they make come in as functions, so that tests see what the system would be handed
// and start nothing.
//
// None of them repeats a refused start with the "runas" verb on its own: a program that needs
// administrator rights comes back with ERROR_ELEVATION_REQUIRED, and only the caller, after the
// user said yes, asks again with `asAdministrator` set.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quorl::ops {

// ERROR_ELEVATION_REQUIRED, which the headers of this tool chain do not name.
inline constexpr uint32_t kErrorElevationRequired = 740;

struct LaunchFunctions {
    // ShellExecuteExW.
    std::function<BOOL(SHELLEXECUTEINFOW* info)> shellExecute;
    // CreateProcessW with no application name, the writable command line, no handle inheritance, no
    // creation flags and the caller's environment; `folder` is null for the caller's own.
    std::function<BOOL(wchar_t* commandLine, const wchar_t* folder, STARTUPINFOW* startup,
                       PROCESS_INFORMATION* process)>
        createProcess;
};

// The running system's calls.
LaunchFunctions SystemLaunchFunctions();

struct ShellVerbLaunch {
    uint32_t error = 0;
    uint32_t processId = 0;
    // The SEE_MASK_ flags the call was made with.
    uint32_t mask = 0;
};

struct TerminalLaunch {
    uint32_t error = 0;
    // The error of the first attempt; the same as `error` unless the start was repeated.
    uint32_t firstError = 0;
    bool elevationRequested = false;
};

struct CommandLineLaunch {
    uint32_t error = 0;
    // What CreateProcess answered; 0 when the line went to the shell as administrator.
    uint32_t createError = 0;
    bool elevationRequested = false;
};

// Runs the verb (empty: the item's default verb, through its ID list) on the target in the folder,
// both in their display form. 87 for an empty target; the system's error, or 31 when it gives
// none, for a failed call.
ShellVerbLaunch LaunchShellVerb(const std::wstring& target, const std::wstring& verb, const std::wstring& parameters,
                                const std::wstring& folder, HWND owner, const LaunchFunctions& functions);

// Starts the terminal program with the verb "open", or "runas" when `asAdministrator` is set (then
// elevationRequested is true). 87 for an empty program.
TerminalLaunch LaunchTerminal(const std::wstring& program, const std::wstring& parameters, const std::wstring& folder,
                              HWND owner, const LaunchFunctions& functions, bool asAdministrator = false);

// Runs the command line with CreateProcess in the folder (its display form). With `asAdministrator`
// the line is split into program and parameters and handed to the shell with "runas" instead
// (createError 0, elevationRequested true; ERROR_BAD_PATHNAME when it does not split). 87 for an
// empty line.
CommandLineLaunch RunCommandLine(const std::wstring& commandLine, const std::wstring& folder, HWND owner,
                                 const LaunchFunctions& functions, bool asAdministrator = false);

}  // namespace quorl::ops
