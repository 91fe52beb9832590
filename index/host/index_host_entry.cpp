/*
 * Turns a parsed command into a running host. The role picks the exit code or the pipe and mutex
 * names handed to RunHost, whose result becomes the exit code.
 */
#include "index/host/index_host_entry.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "common/user_identity.h"
#include "index/engine/index_directory.h"
#include "index/host/run_host.h"

namespace quorl::index {
namespace {

struct FreeArgumentArray {
    void operator()(LPWSTR* array) const noexcept { LocalFree(array); }
};

}  // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* command_line) {
    std::vector<std::wstring> arguments;
    int count = 0;
    // CommandLineToArgvW returns one block holding the array and its strings, so a single
    // LocalFree releases everything, and the strings must be copied out before this goes.
    const std::unique_ptr<LPWSTR, FreeArgumentArray> split(CommandLineToArgvW(command_line, &count));
    if (!split) return arguments;
    for (int i = 0; i < count; ++i) arguments.emplace_back(split.get()[i]);
    return arguments;
}

crash::CrashOptions HostCrashOptions(const HostCommand& command) {
    crash::CrashOptions options;
    options.kind = command.crash_kind;
    options.machine_wide = command.machine_wide_crash;
    return options;
}

int RunIndexHostRole(const HostCommand& command, const HostThreads& threads) {
    switch (command.role) {
        case HostRole::BadTestId:
            return kBadArgumentsExit;
        case HostRole::RoleNotBuilt:
            return kRoleNotBuiltExit;
        case HostRole::TestHost:
            // The override has to be in place before RunHost starts; an empty folder leaves the
            // usual directory.
            if (!command.index_folder.empty()) SetIndexDirectoryOverride(command.index_folder);
            return static_cast<int>(RunHost(false, true, TestHostPipeName(command.test_id),
                                            TestHostMutexName(command.test_id), command.scan_folder, threads));
        case HostRole::UserHost:
            break;
    }
    std::wstring pipe = UserHostPipeName(UserSidString(GetCurrentProcess()));
    // An empty pipe name means the user's SID gave no name, so the host stops here rather than
    // serve a pipe tied to no user.
    if (pipe.empty()) return ERROR_NO_TOKEN;
    return static_cast<int>(RunHost(false, false, std::move(pipe), kUserHostMutexName, std::wstring(), threads));
}

}  // namespace quorl::index
