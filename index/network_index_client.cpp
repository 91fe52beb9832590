#include "index/network_index_client.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace quorl {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

std::wstring SidText(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return {};
    wchar_t* raw = nullptr;
    if (!ConvertSidToStringSidW(sid, &raw) || raw == nullptr) return {};
    const std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
    return std::wstring(text.get());
}

// A variable-size token record; the buffer is pointer-aligned because the records hold pointers
// into themselves. Empty when it cannot be read.
std::vector<ULONG_PTR> TokenRecord(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD needed = 0;
    GetTokenInformation(token, kind, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<ULONG_PTR> buffer((needed + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
    if (!GetTokenInformation(token, kind, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR)),
                             &needed)) {
        return {};
    }
    return buffer;
}

}  // namespace

std::wstring UserIdentity::PipeSuffix() const {
    return userSid + L"-" + logonSid + L"-" + std::to_wstring(sessionId) + L"-" + std::to_wstring(authenticationId);
}

UserIdentity ReadUserIdentity(HANDLE process) {
    common::UniqueKernelHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.Put())) return {};
    UserIdentity identity;
    const std::vector<ULONG_PTR> user = TokenRecord(token.Get(), TokenUser);
    if (user.empty()) return {};
    identity.userSid = SidText(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    DWORD session = 0;
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenSessionId, &session, sizeof(session), &size)) return {};
    identity.sessionId = session;
    const std::vector<ULONG_PTR> groups = TokenRecord(token.Get(), TokenGroups);
    if (groups.empty()) return {};
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i) {
        // The logon SID is the group marked SE_GROUP_LOGON_ID (the top two attribute bits).
        if (static_cast<uint32_t>(list->Groups[i].Attributes) > 0xBFFFFFFFu) {
            identity.logonSid = SidText(list->Groups[i].Sid);
            break;
        }
    }
    TOKEN_STATISTICS statistics{};
    if (!GetTokenInformation(token.Get(), TokenStatistics, &statistics, sizeof(statistics), &size)) return {};
    identity.authenticationId = static_cast<uint64_t>(statistics.AuthenticationId.LowPart) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(statistics.AuthenticationId.HighPart)) << 32);
    return identity;
}

std::wstring NetworkIndexPipeName(const UserIdentity& identity) {
    if (!identity.Complete()) return {};
    return L"\\\\.\\pipe\\QuorlNetworkIndex-" + identity.PipeSuffix();
}

}  // namespace quorl

namespace quorl::index {

NetworkIndexClient::~NetworkIndexClient() { Stop(); }

void NetworkIndexClient::Stop() {
    if (pipe) CancelIoEx(pipe.Get(), nullptr);
    if (worker.joinable()) worker.join();
    pipe.Reset();
}

}  // namespace quorl::index
