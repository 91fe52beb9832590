#pragma once

// One column of a pane's column view as the pane keeps it between frames. The column-view code
// fills it when it builds the columns; the pane only holds the records.

#include <string>

namespace quorl::app {

struct ColumnViewRecord {
    // The folder the column lists; empty for a column that shows nothing.
    std::wstring path;
};

}  // namespace quorl::app
