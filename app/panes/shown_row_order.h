#pragma once

// The order in which a pane's view shows its rows, as the values a range selection follows: the row
// at each position and the bands of positions that the list groups gather. The view model makes it
// of what a frame shows (ui::PaneViewRowOrder), so that the pane record selects in displayed order
// without reading the frame record.

#include <cstdint>
#include <memory>
#include <vector>

namespace quorl::app {

// The positions of one list group: `count` positions from `first`; a collapsed group shows none of
// its rows.
struct ShownRowBand {
    int32_t first = 0;
    int32_t count = 0;
    bool collapsed = false;
};

struct ShownRowOrder {
    // The number of positions the view shows.
    uint64_t count = 0;
    // The row at each position; null when every position shows the row of its own number.
    std::shared_ptr<const std::vector<int32_t>> rows;
    // The groups in position order, one after the other; empty when the view shows no groups.
    std::vector<ShownRowBand> bands;
};

}  // namespace quorl::app
