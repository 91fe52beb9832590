#include "index/host/caller_token.h"

namespace quorl::index {

bool CaptureCallerToken(HANDLE pipe, bool filtering, common::UniqueKernelHandle& token) {
    if (!filtering) return false;
    if (token) return true;
    if (!ImpersonateNamedPipeClient(pipe)) return false;
    HANDLE opened = nullptr;
    const BOOL ok = OpenThreadToken(GetCurrentThread(), kCallerTokenRights, TRUE, &opened);
    // Nothing else runs on this thread under the client's identity.
    RevertToSelf();
    if (!ok) return false;
    token.Reset(opened);
    return true;
}

}  // namespace quorl::index
