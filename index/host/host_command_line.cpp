#include "index/host/host_command_line.h"

namespace quorl::index {
namespace {

// A switch and the numbers of arguments (all of them, the program path included) its role takes;
// 0 takes any number.
struct RoleSwitch {
    const wchar_t* text;
    size_t arguments;
};

// The roles of Quorl.Index that this program does not carry: the service and its installation,
// the configuration and diagnostics commands, and the agents. They end the process at once rather
// than start a host that nobody asked for.
constexpr RoleSwitch kRolesNotBuilt[] = {
    {L"--service", 0},
    {L"--install", 0},
    {L"--uninstall", 0},
    {L"--export-diagnostics", 0},
    {L"--configure-volume", 0},
    {L"--set-index-path", 0},
    {L"--configure-exclude", 0},
    {L"--configure-system-exclusion", 0},
    {L"--rebuild-index", 0},
    {L"--network-agent", 0},
    {L"--test-network-agent", 3},
    {L"--content-agent", 3},
    {L"--content-instant-agent", 4},
    {L"--content-index-agent", 4},
    {L"--content-index-observer", 4},
};

bool IsTestIdCharacter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'_';
}

crash::ProcessKind CrashKindOf(std::wstring_view mode) {
    if (mode == L"--service") return crash::ProcessKind::IndexService;
    if (mode == L"--network-agent") return crash::ProcessKind::NetworkAgent;
    if (mode == L"--content-agent") return crash::ProcessKind::ContentAgent;
    return crash::ProcessKind::IndexHelper;
}

}  // namespace

bool IsValidTestId(std::wstring_view id) {
    if (id.empty() || id.size() > kMaxTestIdLength) return false;
    for (const wchar_t c : id) {
        if (!IsTestIdCharacter(c)) return false;
    }
    return true;
}

HostCommand ParseHostCommandLine(const std::vector<std::wstring>& arguments) {
    HostCommand command;
    const size_t count = arguments.size();
    const std::wstring_view mode = count >= 2 ? std::wstring_view(arguments[1]) : std::wstring_view();
    command.crash_kind = CrashKindOf(mode);
    command.machine_wide_crash = mode == L"--service";

    for (const RoleSwitch& role : kRolesNotBuilt) {
        if (mode == role.text && (role.arguments == 0 || role.arguments == count)) {
            command.role = HostRole::RoleNotBuilt;
            return command;
        }
    }
    if (mode == L"--test-host" && count >= 3) {
        if (!IsValidTestId(arguments[2])) {
            command.role = HostRole::BadTestId;
            return command;
        }
        command.role = HostRole::TestHost;
        command.test_id = arguments[2];
        // A scan folder alone would index a tree into the user's own index: both or neither.
        if (count >= 5) {
            command.scan_folder = arguments[3];
            command.index_folder = arguments[4];
        }
        return command;
    }
    command.role = HostRole::UserHost;
    return command;
}

std::wstring TestHostPipeName(std::wstring_view id) { return kTestHostPipePrefix + std::wstring(id); }

std::wstring TestHostMutexName(std::wstring_view id) { return kTestHostMutexPrefix + std::wstring(id); }

std::wstring UserHostPipeName(std::wstring_view user_sid) {
    if (user_sid.empty()) return {};
    return kUserHostPipePrefix + std::wstring(user_sid);
}

}  // namespace quorl::index
