// Naming and creating the server end of the authorized pipe.

#include "ops/elevated_client/elevated_pipe.h"

#include <sddl.h>

#include "common/user_identity.h"

namespace quorl::ops {
namespace {

// Names the authorized pipe and creates its server end. CreateElevatedPipe turns the SDDL text for
// the current user into a security descriptor and hands it to CreateNamedPipeW; the caller
// supplies the name, normally built by ElevatedPipeName.
constexpr DWORD kElevatedPipeBufferBytes = 65536;

// The SDDL conversion allocates its descriptor on the local heap, so it has to be released with
// LocalFree.
struct LocalMemoryTraits {
    using Type = PSECURITY_DESCRIPTOR;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static void Close(Type p) noexcept { ::LocalFree(p); }
};

}  // namespace

std::wstring ElevatedPipeName(DWORD pid, const elevated::Token& token) {
    return L"\\\\.\\pipe\\Quorl.Elevated." + std::to_wstring(pid) + L"." +
           elevated::ToHex(token.data(), token.size());
}

std::wstring ElevatedPipeSddl(const std::wstring& user_sid) {
    // D:P makes the list protected, so no inherited entry can widen it beyond these three grants.
    return L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + user_sid + L")";
}

common::UniqueFile CreateElevatedPipe(const std::wstring& name) {
    const std::wstring user_sid = UserSidString(::GetCurrentProcess());
    if (user_sid.empty()) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(ElevatedPipeSddl(user_sid).c_str(), SDDL_REVISION_1,
                                                                &raw, nullptr)) {
        return {};
    }
    common::UniqueHandle<LocalMemoryTraits> descriptor(raw);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.Get(), FALSE};
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes the call fail when the name is taken, rather than adding
    // an instance to another process's pipe.
    HANDLE pipe = ::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kElevatedPipeBufferBytes,
        kElevatedPipeBufferBytes, 0, &attributes);
    return common::UniqueFile(pipe);
}

}  // namespace quorl::ops
