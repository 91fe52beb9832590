#pragma once

// The token of the client at the other end of the index pipe, which decides what it may see.

#include <windows.h>

#include "common/unique_handle.h"

namespace quorl::index {

inline constexpr DWORD kCallerTokenRights = TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE;

// Called on the client's reader thread after each complete frame. When filtering is on and no
// token is held yet, impersonates the pipe client, opens the thread's token as the host itself and
// reverts. A failure leaves the token empty, to be tried again with the next frame. True when a
// token is held afterwards.
bool CaptureCallerToken(HANDLE pipe, bool filtering, common::UniqueKernelHandle& token);

}  // namespace quorl::index
