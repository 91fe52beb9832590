#include "app/network_locations.h"

namespace quorl {

// The system network locations are not loaded by this program yet, so no path is one of them and
// every path stays with the panes.
bool OpenSystemNetworkLocation(AppState&, const std::wstring&) { return false; }

}  // namespace quorl
