#pragma once

// Starting shell verbs, programs and the command lines of menu commands. The shell-open thread calls
// these; the two system calls they make come in a ProcessLaunchApi, so that tests see what the
// system would be handed and start nothing.
//
// When Windows answers a start with ERROR_ELEVATION_REQUIRED, the program and command-line launches
// ask again with the verb "runas", and Windows' own prompt asks the user. That second start is made
// only for one program file named by its full path, so that the prompt names what will run.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

namespace quorl::ops {

// ERROR_ELEVATION_REQUIRED, which the headers of this tool chain do not name.
inline constexpr uint32_t kErrorElevationRequired = 740;

// The system calls the launches make, replaced by tests.
struct ProcessLaunchApi {
    decltype(&CreateProcessW) createProcess = nullptr;
    decltype(&ShellExecuteExW) shellExecute = nullptr;
};

// CreateProcessW and ShellExecuteExW.
ProcessLaunchApi SystemProcessLaunchApi();

// The result of a program or command-line launch.
struct LaunchResult {
    // The final Win32 error, 0 on success.
    uint32_t error = 0;
    // The error of the first attempt: 740 when the start was repeated as administrator.
    uint32_t firstError = 0;
    // Whether the start was repeated with "runas".
    bool elevationRequested = false;
};

// The result of a shell verb.
struct ShellExecuteResult {
    uint32_t error = 0;
    // The started process, 0 when the shell returned none.
    uint32_t processId = 0;
    // The SEE_MASK_ flags the call was made with.
    uint32_t mask = 0;
};

// Runs the verb (empty: the item's default verb, through its ID list) on the path in the working
// folder, both in their display form. 87 for an empty path; the system's error, or 31 when it gives
// none, for a failed call.
ShellExecuteResult ShellExecuteVerb(const std::wstring& path, const std::wstring& verb, const std::wstring& parameters,
                                    const std::wstring& folder, HWND owner, const ProcessLaunchApi& api);

// Runs the command line with process creation in the working folder (its display form). When that
// needs administrator rights, the line is split into its program and argument text
// (SplitCommandLine) and the program is started with "runas"; a line that does not split gives
// {161, 740, false}. 87 for an empty line.
LaunchResult LaunchCommandLine(const std::wstring& commandLine, const std::wstring& folder, HWND owner,
                               const ProcessLaunchApi& api);

// Starts the program with the verb "open", and again with "runas" when that needs administrator
// rights. Only a program given by its full path is started (161 for any other name, since the shell
// would look for it in the working folder first); 87 for an empty program.
LaunchResult LaunchProgram(const std::wstring& program, const std::wstring& parameters, const std::wstring& folder,
                           HWND owner, const ProcessLaunchApi& api);

}  // namespace quorl::ops
