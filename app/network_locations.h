#pragma once

// The system's network locations (the shortcuts of the network shortcuts folder), some of which
// only Windows can open. UI thread only.

#include <string>

namespace quorl {

class AppState;

// When the path is one of the loaded system network locations that open in Windows, hands it to
// the shell-open queue and returns true; false for every other path.
bool OpenSystemNetworkLocation(AppState& state, const std::wstring& path);

}  // namespace quorl
