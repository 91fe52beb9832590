#pragma once

// The start of Quorl.Index: its command line split into arguments, the crash capture its role
// asks for, and the role run with the threads the program carries. Every outcome is the exit code.

#include <string>
#include <vector>

#include "core/crash_capture.h"
#include "index/host/host_command_line.h"
#include "index/host/host_threads.h"

namespace quorl::index {

// The arguments of a command line as CommandLineToArgvW splits it; empty when it cannot.
std::vector<std::wstring> SplitCommandLine(const wchar_t* command_line);

// The crash capture of the role: its process kind, and the program-data folder for the service.
crash::CrashOptions HostCrashOptions(const HostCommand& command);

// Runs the role and returns its exit code: 87 for a test id that cannot name a pipe, 50 for a role
// this program does not carry, else the host's result. The user-mode host serves the pipe named
// after its user; a process whose user cannot be read exits with ERROR_NO_TOKEN.
int RunIndexHostRole(const HostCommand& command, const HostThreads& threads);

// The program's entry: splits GetCommandLineW, starts crash capture before anything else runs,
// then runs the role with the program's own threads.
int IndexHostMain();

}  // namespace quorl::index
