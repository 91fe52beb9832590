#pragma once

// Who may take a slot of the index pipe. A host that runs for one user serves only processes of
// that user: a client whose process belongs to anyone else is closed without a frame. The service
// serves every local user, but no more than kMaxClientsPerUser connections of one user, so that one
// user cannot take all the slots from the others. A client whose process or token cannot be read
// is closed in either scope, since nothing it is shown could then be checked against its user.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quorl::index {

inline constexpr size_t kMaxClientsPerUser = 8;

// The string SID of the user of the process at the client end of `pipe` (its process id from the
// pipe, then its token). Empty when the process id, the process, its token or its user cannot be
// read.
std::wstring PipeClientUserSid(HANDLE pipe);

// Whether a client of `clientUserSid` (empty: unreadable) is served by a host of `hostUserSid`.
bool AdmitsPeer(bool machineScope, std::wstring_view hostUserSid, std::wstring_view clientUserSid);

// Whether a client of `user` still has a slot beside the listed clients (`userOf` gives a listed
// client's user SID). Called under the client list's mutex, so the count and the append are one
// step. Only the service limits slots per user.
template <typename Clients, typename UserOf>
bool HasUserSlot(bool machineScope, const Clients& listed, std::wstring_view user,
                 UserOf&& userOf) {
    if (!machineScope) return true;
    size_t same = 0;
    for (const auto& client : listed) {
        if (userOf(client) == user) ++same;
    }
    return same < kMaxClientsPerUser;
}

}  // namespace quorl::index
