#pragma once

// The column view's state of one pane: a column per ancestor folder of the shown folder, left of
// the list, and a preview column right of it that lists the folder selected in the list. The
// column-view code (ui/view_model/window_ops/column_view.h) builds and refreshes it; the pane-view filler copies it for
// drawing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::ui {
struct ColumnViewColumns;
}

namespace quorl::app {

struct Tab;

// One column.
struct ColumnState {
    // The column's folder in extended-length form.
    std::wstring path;
    // For a root column the display name of its drive in the sidebar, else empty.
    std::wstring title;
    // The newest listing of the folder; null before one arrived.
    ListingSnapshot listing;
    // The positions in `rows_listing` of the entries shown, in listing order, and the listing and
    // the Tab's hidden-entry switches they were built for.
    std::shared_ptr<const std::vector<int32_t>> rows;
    ListingSnapshot rows_listing;
    bool rows_show_hidden = false;
    bool rows_show_protected = false;
    // The entry to highlight (for an ancestor column the next folder on the path) and its position
    // in `rows`, -1 when none.
    std::wstring select_name;
    int64_t selected_row = -1;
    // Generation of the listing request the column waits for; 0 when it waits for none.
    uint64_t pending_generation = 0;
    // A listing was asked for since the column was (re)built.
    bool requested = false;
    // The last request the column waited for failed.
    bool failed = false;
    // Vertical scroll in DIP, used once the first wheel turn cleared `follow_selection`; until then
    // the selected row is kept centred.
    float scroll = 0.0f;
    bool follow_selection = true;

    // Builds `rows` again when the listing or the Tab's hidden-entry switches changed since it was
    // built; leaves it as it is otherwise.
    void RefreshRows(const Tab& tab);
};

// The column-view block of a Tab.
struct ColumnViewState {
    // The Tab path the ancestor columns were built for; empty when there are none.
    std::wstring columns_built_for;
    // Index 0 is the root-most ancestor shown, the last one the parent.
    std::vector<ColumnState> ancestor_columns;
    // The folder selected in the list; the column exists only while its path is not empty.
    ColumnState preview_column;
    // Horizontal scroll of the ancestor strip in DIP from its right end: 0 shows the columns next
    // to the list, larger values columns nearer the root.
    float column_scroll = 0.0f;
    // The columns as the pane views last showed them. The pane-view filler hands this one record to
    // every frame while it still matches the columns above and makes a new one when it does not, so
    // nothing has to remember to drop it when a column changes.
    mutable std::shared_ptr<const ui::ColumnViewColumns> shown;
};

}  // namespace quorl::app
