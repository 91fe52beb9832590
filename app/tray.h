#pragma once

// The staging tray: groups of items collected from any window of the process.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorl::app {

struct TrayGroup {
    uint64_t id = 0;
    std::vector<std::wstring> items;
};

class Tray {
public:
    std::vector<std::unique_ptr<TrayGroup>> groups;
    // The id the next group takes; ids start at 1.
    uint64_t groupCounter = 1;
    // Item path to the id of the group that holds it, kept ordered by path.
    std::map<std::wstring, uint64_t> itemGroups;
};

}  // namespace quorl::app
