/*
 * Turns the user of a process's token into SID text by opening the token, reading its user record
 * and converting the SID, with an empty string as the result when a step fails.
 */
#include "fs/process_user_sid.h"

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "common/unique_handle.h"

namespace quorl {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

}  // namespace

std::wstring ProcessUserSidString(HANDLE process) {
    common::UniqueKernelHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.Put())) return {};

    DWORD needed = 0;
    // Expected to fail for lack of a buffer; it is called only to learn the size.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed);
    if (needed == 0) return {};
    // TOKEN_USER holds a pointer into its own buffer, so the buffer must be suitably aligned.
    std::vector<ULONG_PTR> buffer((needed + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR));
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR)),
                             &needed)) {
        return {};
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());

    wchar_t* raw = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &raw) || raw == nullptr) return {};
    // The converted text is allocated with LocalAlloc, so LocalFree must release it after the
    // copy.
    std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
    return std::wstring(text.get());
}

}  // namespace quorl
