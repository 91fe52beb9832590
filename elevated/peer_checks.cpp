// The helper's start-up: that the process it was told about is a running quorl.exe beside it, of
// this session, that it serves the pipe, and then the hello frame that tells it all checks passed.
//
// The nonce in the pipe's name proves nothing by itself: any local process can list pipe names.
// What the helper trusts is the pipe's server process, which must be the parent it opened by pid,
// whose program must be the quorl.exe of its own folder. The user is not compared: a helper that
// was elevated with another administrator's account serves its parent too (the pipe admits
// Administrators), only refusing to recycle on that user's behalf (delete_worker.cpp).

#include <windows.h>

#include "common/unique_handle.h"
#include "elevated/helper_state.h"
#include "ops/elevated_client/elevated_pipe.h"

namespace quorl::elevated {

namespace {

bool SamePathText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

bool SameSession(DWORD parent_pid) {
    DWORD parent_session = 0;
    DWORD own_session = 0;
    return ::ProcessIdToSessionId(parent_pid, &parent_session) &&
           ::ProcessIdToSessionId(::GetCurrentProcessId(), &own_session) && parent_session == own_session;
}

}  // namespace

bool SameTokenUser(HANDLE a, HANDLE b) {
    std::vector<uint8_t> first = TokenUserSid(a);
    std::vector<uint8_t> second = TokenUserSid(b);
    if (first.empty() || second.empty()) return false;
    return ::EqualSid(first.data(), second.data()) != FALSE;
}

std::wstring ExpectedParentImage(const std::wstring& own_image) {
    const size_t slash = own_image.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    std::wstring folder = own_image.substr(0, slash);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.empty()) return {};
    // One separator joins the name, which also keeps a drive root a root ("C:" alone is a folder of
    // the drive's own choosing).
    folder.push_back(L'\\');
    return folder + L"quorl.exe";
}

int Run(DWORD parent_pid, const Token& token) {
    const common::UniqueKernelHandle parent(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent_pid));
    if (!parent) return kExitPeer;
    if (TokenUserSid(parent.Get()).empty() || ::WaitForSingleObject(parent.Get(), 0) != WAIT_TIMEOUT) {
        return kExitPeer;
    }
    if (!SameSession(parent_pid)) return kExitPeer;

    const std::wstring own_image = ProcessImagePath(::GetCurrentProcess());
    const std::wstring parent_image = ProcessImagePath(parent.Get());
    if (!IsProcessElevated(::GetCurrentProcess())) return kExitPeer;
    const std::wstring expected = ExpectedParentImage(own_image);
    if (own_image.empty() || parent_image.empty() || expected.empty() || !SamePathText(parent_image, expected)) {
        return kExitPeer;
    }

    const std::wstring name = ops::ElevatedPipeName(parent_pid, token);
    // Identification level: the main program may learn who the helper is, never act as it.
    const common::UniqueFile pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                                nullptr));
    if (!pipe) return kExitPipe;
    ULONG server_pid = 0;
    if (!::GetNamedPipeServerProcessId(pipe.Get(), &server_pid) || server_pid != parent_pid) return kExitPeer;

    if (!WriteFrame(pipe.Get(), parent.Get(), token, kHello, 0, Writer(), kFrameWriteTimeoutMs)) return kExitPipe;

    const bool same_user = SameTokenUser(::GetCurrentProcess(), parent.Get());
    return ServeSession(pipe.Get(), parent.Get(), token, same_user);
}

}  // namespace quorl::elevated
