#pragma once

#include <windows.h>

#include <string>

namespace quorl {

// The string form ("S-1-5-21-...") of the user SID of a process's token. Empty when the token
// cannot be opened, its user cannot be read or the SID cannot be converted.
std::wstring ProcessUserSidString(HANDLE process);

}  // namespace quorl
