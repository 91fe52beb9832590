#pragma once

// One configured root of the network folder index, as its agent last reported it. The index client
// keeps the list; the settings page shows it and the folder search reads which folders it covers.

#include <cstdint>
#include <string>

namespace quorl::index {

struct NetworkIndexRoot {
    // A UNC folder, such as "\\server\share\folder".
    std::wstring path;
    // The agent's state flags of the root (bits 0, 1 and 2 of its status word); the settings page
    // shows bits 0 and 1.
    uint32_t stateFlags = 0;
    // The folder search counts a root as usable only with bit 0 set, bit 1 clear and this value
    // not 0.
    uint64_t value64 = 0;
    uint32_t value32 = 0;
    // The state and the root's name, both in Simplified Chinese; shown translated.
    std::wstring stateText;
    std::wstring name;
};

}  // namespace quorl::index
