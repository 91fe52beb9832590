#pragma once

// One column of a pane's column view as the pane keeps it between frames. The column-view code
// fills it when it builds the columns and when a column's listing arrives; the pane only holds the
// records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::app {

struct ColumnViewRecord {
    // The folder the column lists; empty for a column that shows nothing.
    std::wstring path;
    // The name shown over the column.
    std::wstring caption;
    // The entries of the column's listing once it arrived; null before.
    ListingSnapshot result;
    // The listing of the column failed.
    bool failed = false;
    // The generation of the listing request the column waits for; 0 when it waits for none.
    uint64_t requested_generation = 0;
    // The indices of the entries the column shows, and the entries they index; both or neither.
    std::shared_ptr<const std::vector<int32_t>> rows;
    ListingSnapshot rows_entries;
    // Position of the selected entry in `rows`, -1 for none.
    int32_t selected_index = -1;
    float scroll_offset = 0.0f;
    // Set for a new column; cleared once the user scrolls the column with the wheel.
    bool auto_scroll = true;
};

}  // namespace quorl::app
