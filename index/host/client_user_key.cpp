#include "index/host/client_user_key.h"

#include "common/unique_handle.h"
#include "common/user_identity.h"

namespace quorl::index {

std::wstring UserKeyOf(std::wstring_view userSid, uint32_t sessionId) {
    std::wstring key(userSid);
    key += L'-';
    key += std::to_wstring(sessionId);
    return key;
}

std::wstring ClientUserKey(HANDLE pipe) {
    if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE) return {};
    if (!ImpersonateNamedPipeClient(pipe)) return {};
    HANDLE opened = nullptr;
    // Opened as the host itself, so the client's rights do not decide whether its token is read.
    const BOOL ok = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &opened);
    RevertToSelf();
    if (!ok) return {};
    const common::UniqueKernelHandle token(opened);
    const UserIdentity identity = ReadTokenIdentity(token.Get());
    if (identity.userSid.empty()) return {};
    return UserKeyOf(identity.userSid, identity.sessionId);
}

}  // namespace quorl::index
