#pragma once

// The command line of Quorl.Index: which role the process runs, chosen by its first argument, and
// what that role is given. Switches are compared whole and case-sensitively; a switch given with
// another number of arguments than its role takes runs the user-mode host, as does any text that
// is no switch at all.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/crash_capture.h"

namespace quorl::index {

inline constexpr wchar_t kTestHostPipePrefix[] = L"\\\\.\\pipe\\QuorlIndex.Test.";
inline constexpr wchar_t kTestHostMutexPrefix[] = L"Local\\Quorl.Index.Test.";
// A host that runs for one user serves a pipe named after that user, so that it never shares a
// name with the service (or with another user's host) and a client can tell whose host it reached.
inline constexpr wchar_t kUserHostPipePrefix[] = L"\\\\.\\pipe\\QuorlIndex.User.";
inline constexpr wchar_t kUserHostMutexName[] = L"Local\\Quorl.Index.Singleton";
inline constexpr size_t kMaxTestIdLength = 64;

// Exit codes decided by the command line itself.
inline constexpr int kBadArgumentsExit = 87;     // ERROR_INVALID_PARAMETER
inline constexpr int kRoleNotBuiltExit = 50;     // ERROR_NOT_SUPPORTED

enum class HostRole {
    UserHost,      // a host for the user of this session
    TestHost,      // a host of its own for one test, under the test's id
    BadTestId,     // --test-host with an id that cannot name a pipe: exits at once
    RoleNotBuilt,  // the service, its installation, the commands and the agents: not in this program
};

struct HostCommand {
    HostRole role = HostRole::UserHost;
    std::wstring test_id;
    std::wstring scan_folder;   // test host with a tree of its own: what it indexes
    std::wstring index_folder;  // and where it keeps its index; empty: the user's data folder
    crash::ProcessKind crash_kind = crash::ProcessKind::IndexHelper;
    bool machine_wide_crash = false;  // the service's captures go to the program-data folder
};

// 1 to 64 characters, each an ASCII letter, a digit, '-' or '_'.
bool IsValidTestId(std::wstring_view id);

// The role of the process for its arguments, argument 0 being the program path.
HostCommand ParseHostCommandLine(const std::vector<std::wstring>& arguments);

std::wstring TestHostPipeName(std::wstring_view id);
std::wstring TestHostMutexName(std::wstring_view id);
// Empty for an empty SID: a host that does not know its user has no pipe to serve.
std::wstring UserHostPipeName(std::wstring_view user_sid);

}  // namespace quorl::index
