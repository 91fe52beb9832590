#pragma once

// The key the change feed keeps a pipe client's changes under: its user and its logon session, so
// that two sessions of one user record and read apart.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::index {

// The string SID, a hyphen and the session id in decimal.
std::wstring UserKeyOf(std::wstring_view userSid, uint32_t sessionId);

// The key of the client at the other end of `pipe`, read from its token while the thread
// impersonates it; empty when the client cannot be impersonated or its token read.
std::wstring ClientUserKey(HANDLE pipe);

}  // namespace quorl::index
