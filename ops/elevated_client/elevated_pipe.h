#pragma once

// The server end of the authorized pipe: its name and its security. Only SYSTEM, the
// Administrators group and the user who runs this program may open it.

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "ops/elevated_client/elevated_frame.h"

namespace quorl::ops {

// "\\.\pipe\Quorl.Elevated.<pid in decimal>.<token as 32 lower-case hex digits>".
std::wstring ElevatedPipeName(DWORD pid, const elevated::Token& token);

// The descriptor text the pipe is made with, for the user with this string SID.
std::wstring ElevatedPipeSddl(const std::wstring& user_sid);

// Creates the one instance of the pipe: duplex, overlapped, byte mode, remote clients refused,
// 64 KiB buffers, a non-inheritable descriptor of ElevatedPipeSddl for this process's user.
// Invalid, with the reason as the last error, when the user's SID cannot be read, the descriptor
// cannot be built or the name exists already.
common::UniqueFile CreateElevatedPipe(const std::wstring& name);

}  // namespace quorl::ops
