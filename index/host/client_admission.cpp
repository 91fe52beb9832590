/*
 * Finds which user runs the process at the pipe's far end and decides whether this host serves
 * that user.
 */
#include "index/host/client_admission.h"

#include "common/unique_handle.h"
#include "common/user_identity.h"

namespace quorl::index {

std::wstring PipeClientUserSid(HANDLE pipe) {
    ULONG pid = 0;
    if (!::GetNamedPipeClientProcessId(pipe, &pid) || pid == 0) return {};
    common::UniqueKernelHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    return UserSidString(process.Get());
}

bool AdmitsPeer(bool machineScope, std::wstring_view hostUserSid, std::wstring_view clientUserSid) {
    // Tested before the scope, so the service refuses an unreadable user too and two empty SIDs
    // never count as equal.
    if (clientUserSid.empty()) return false;
    return machineScope || clientUserSid == hostUserSid;
}

}  // namespace quorl::index
