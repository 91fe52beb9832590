// The entry of Quorl.Index. The program has no console and no visible window: its only outcome is
// the exit code.

#include <windows.h>

#include "index/host/index_host_entry.h"

namespace quorl::index {

int IndexHostMain() {
    const std::vector<std::wstring> arguments = SplitCommandLine(GetCommandLineW());
    const HostCommand command = ParseHostCommandLine(arguments);
    // Before anything else runs, so that a fault anywhere in the role is captured.
    crash::Initialize(HostCrashOptions(command));
    return RunIndexHostRole(command, RealHostThreads());
}

}  // namespace quorl::index

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return quorl::index::IndexHostMain(); }
