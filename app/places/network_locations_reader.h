#pragma once

// The network locations that Windows keeps for the user: the entries of the network shortcuts
// folder (FOLDERID_NetHood), read into a flat sorted list, each either a share the program browses
// itself or an item that only the shell can open, and whether the Windows Firewall blocks network
// discovery. Runs on a worker thread, stops between entries when asked, and shows nothing.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/panes/network_path_key.h"

namespace quorl {

// One row of the network locations view.
struct NetworkLocationEntry {
    std::wstring name;
    // A share path (\\server\share or a folder below it) or the path of a shortcut file.
    std::wstring path;
    // The row is handed to the shell instead of being browsed like a folder.
    bool opens_in_windows = false;
};

// Whether the Network Discovery rules of the firewall are on. Unknown covers no active profile, a
// failed query, a profile with the firewall off and mixed answers.
enum DiscoveryRuleState : int32_t {
    kDiscoveryUnknown = 0,
    kDiscoveryEnabled = 1,
    kDiscoveryDisabled = 2,
};

// The result of one read. With an error (a Win32 code or a failed HRESULT) or when cancelled, the
// entries are empty.
struct NetworkLocationList {
    std::vector<NetworkLocationEntry> entries;
    int32_t discovery_state = kDiscoveryUnknown;
    int32_t error = 0;
    bool cancelled = false;
};

// The most directory entries, "." and ".." included, that a read looks at before it gives up with
// ERROR_BUFFER_OVERFLOW.
inline constexpr size_t kMaxNetworkShortcutEntries = 4096;

// Reads `folder_override`, or the user's network shortcuts folder when it is empty (then also
// asking the firewall). `cancel` may be empty; when set it is asked before the work and before every
// directory entry, and a true answer ends the read as cancelled.
NetworkLocationList ReadSystemNetworkLocations(const std::wstring& folder_override,
                                               const std::function<bool()>& cancel);

// Reads one shell link into `entry`: a link without arguments to a share or a folder on a share is
// browsed; any other link opens in Windows under its own path. False when the link cannot be loaded.
// The calling thread must have entered COM.
bool ReadNetworkShortcut(const std::wstring& link_path, const std::wstring& name, NetworkLocationEntry& entry);

// True for \\server\share, and for a path below a share when `attributes` say it is a directory.
bool IsBrowsableShareTarget(const std::wstring& target, uint32_t attributes);

// The state of the Network Discovery rule group on the active firewall profiles. The calling thread
// must have entered COM.
DiscoveryRuleState CheckNetworkDiscoveryFirewall();

// `first`, then `second`, without entries that have no path or whose normalised path (ignoring
// case) an earlier entry already has: the first occurrence of a location wins.
std::vector<NetworkLocationEntry> MergeNetworkLocations(const std::vector<NetworkLocationEntry>& first,
                                                        const std::vector<NetworkLocationEntry>& second);

}  // namespace quorl
