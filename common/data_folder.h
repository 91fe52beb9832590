#pragma once

#include <string>

namespace quorl::app {

// The per-user data folder "%LOCALAPPDATA%\Quorl", created when missing, without a trailing
// backslash. Empty when the local application-data folder cannot be determined; callers then
// neither read nor write.
std::wstring GetUserDataDirectory();

}  // namespace quorl::app
