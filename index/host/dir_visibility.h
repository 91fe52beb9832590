#pragma once

// Which folders one client of the index host may see, as a query asks while it runs. The host
// decides a folder with the client's token between two runs of a query and records the answer; the
// query only reads the answers, so asking never blocks and never calls the system.

#include <cstdint>

namespace quorl::index {

class DirVisibility {
public:
    virtual ~DirVisibility() = default;

    // 1 when the client may see the folder node, 0 when it may not, -1 while it is undecided.
    virtual int IsVisible(int32_t folder) const noexcept = 0;

protected:
    DirVisibility() = default;
    DirVisibility(const DirVisibility&) = default;
    DirVisibility& operator=(const DirVisibility&) = default;
};

}  // namespace quorl::index
