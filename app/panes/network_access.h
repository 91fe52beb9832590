#pragma once

// Every file-system access that the program starts on a network path for a pane or a tray item
// (a listing, a reachability probe, an attribute query) is announced here first, on the thread
// that starts it. Nobody listens in the program itself; a test installs an observer to see which
// network paths would be reached and when, without a server that has to answer or stay silent.

#include <cstdint>
#include <string>

namespace quorl {

enum class NetworkAccess : uint8_t {
    Listing = 1,
    Probe = 2,
    Attributes = 3,
};

using NetworkAccessObserver = void (*)(NetworkAccess access, const std::wstring& path);

// Installs `observer` for the whole process (null removes it) and returns the one it replaced.
NetworkAccessObserver ReplaceNetworkAccessObserver(NetworkAccessObserver observer);

// Tells the observer, when one is installed, of an access to `path` when that path lies on the
// network (a share in either form, or a mapped network drive). Without an observer nothing is
// asked, so the program pays nothing for the announcement.
void AnnounceNetworkAccess(NetworkAccess access, const std::wstring& path);

}  // namespace quorl
