#pragma once

// The part of the window view model that belongs to one pane, as far as code outside the renderer
// reads it: how the pane shows its rows (view mode, list groups) and which rows stand at which
// positions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {

// Item view modes, stored as one byte.
enum class ViewMode : uint8_t {
    kExtraLargeIcons = 0,
    kLargeIcons = 1,
    kMediumIcons = 2,
    kSmallIcons = 3,
    kList = 4,
    kDetails = 5,
    kTiles = 6,
    kContent = 7,
};

// One group of rows under a header; first_row and row_count count positions of the view.
struct ListGroup {
    int32_t first_row = 0;
    int32_t row_count = 0;
    int32_t group_index = 0;
    int32_t source_index = 0;
    uint64_t total_bytes = 0;
    std::wstring key;
    bool collapsed = false;
    std::wstring header_text;
    uint32_t colour = 0;
};

struct PaneView {
    ViewMode view_mode = ViewMode::kDetails;
    // Null or empty: the rows are not grouped.
    std::shared_ptr<const std::vector<ListGroup>> groups;
    // Position to row; null when every row of the listing is shown in row order.
    std::shared_ptr<const std::vector<int32_t>> visible_rows;
    bool shows_content_results = false;
    // The content store's visible count while the view shows content results.
    uint64_t content_row_count = 0;
    // The pane waits for its first listing and shows no rows yet.
    bool waiting_for_listing = false;
    // Entries of the pane's listing.
    uint64_t listing_size = 0;
};

// The number of positions of the view.
inline uint64_t PaneViewRowCount(const PaneView& view) {
    if (view.shows_content_results) return view.content_row_count;
    if (view.visible_rows) return view.visible_rows->size();
    if (view.waiting_for_listing) return 0;
    return view.listing_size;
}

// The position of a row in the view, -1 when the view does not show it.
inline int32_t PaneViewVisibleIndex(const PaneView& view, int32_t row) {
    if (row < 0) return -1;
    if (view.shows_content_results) return row;
    if (!view.visible_rows) return view.waiting_for_listing ? -1 : row;
    const std::vector<int32_t>& rows = *view.visible_rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == row) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace quorl::ui
