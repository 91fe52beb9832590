#pragma once

#include <string>

namespace quorl::app {

// The per-user data folder "%LOCALAPPDATA%\Quorl", created when missing, without a trailing
// backslash. Empty when the local application-data folder cannot be determined; callers then
// neither read nor write.
std::wstring GetUserDataDirectory();

// Points GetUserDataDirectory at `folder` for the rest of the process, or back at the user's
// folder when it is empty. Test programs work in a folder of their own with it, so that they
// neither read nor change the user's files and can run side by side.
void SetUserDataDirectoryForTesting(std::wstring folder);


}  // namespace quorl::app
