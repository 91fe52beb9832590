#pragma once

// The part of the window view model that belongs to one pane, as far as code outside the renderer
// reads it: how the pane shows its rows (view mode, list groups) and which rows stand at which
// positions.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::app {
class PlacesCatalog;
}

namespace quorl::index {
class ContentResultStore;
}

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

// How a pane's information banner looks: its tone (0 neutral to 4; the renderer clamps other
// values), the codes of its two buttons (0 none, 1 try again, 2 go up, 3 reconnect, 4 unlock,
// 5 refresh, 6 manage index, 7 add to the network index, 9 settings) and whether room is kept for
// one more control beside them.
struct BannerStyle {
    int32_t tone = 0;
    std::array<int32_t, 2> actions{};
    uint8_t flag = 0;

    bool operator==(const BannerStyle&) const = default;
};

// The texts the renderer makes for the rows of one listing, kept beside the listing so that a
// frame does not make them again. Bound to one listing for its whole life: a new listing gets a
// new cache.
class RowPresentationCache {
public:
    explicit RowPresentationCache(app::ListingSnapshot listing) : listing_(std::move(listing)) {}
    const app::ListingSnapshot& Listing() const { return listing_; }

private:
    app::ListingSnapshot listing_;
};

// One column of a pane's column view as a frame draws it.
struct ColumnViewColumn {
    std::wstring path;
    std::wstring caption;
    // The entries the column's rows were built from, and the indices of the entries it shows; both
    // or neither are set.
    app::ListingSnapshot listing;
    std::shared_ptr<const std::vector<int32_t>> rows;
    // Position in `rows`, -1 for none.
    int32_t selected_index = -1;
    float scroll_offset = 0.0f;
    bool auto_scroll = false;
    // The column's listing has not arrived yet, or it failed and nothing is shown.
    bool loading = false;
    bool failed = false;
};

struct ColumnViewState {
    bool on = false;
    // The columns belong to the pane's current folder; when clear they are not shown.
    bool valid = false;
    std::vector<ColumnViewColumn> columns;
    bool has_current = false;
    ColumnViewColumn current;
    std::vector<float> widths;
    int32_t scroll = 0;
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

    // Header texts: the location as shown, the pane title and the filter.
    std::wstring location_text;
    std::wstring title;
    std::wstring filter_text;
    float anim_value_a = 0.0f;
    float anim_value_b = 0.0f;
    // The information banner over the rows.
    std::wstring banner_title;
    std::wstring banner_text;
    BannerStyle banner_style;
    app::ListingSnapshot listing;
    std::shared_ptr<index::ContentResultStore> content_results;
    // Made for `listing`; the renderer fills both.
    std::shared_ptr<RowPresentationCache> row_presentation;
    std::shared_ptr<std::unordered_map<int32_t, std::vector<uint32_t>>> tag_colours;
    const app::PlacesCatalog* places = nullptr;
    // Folder compare: one status per listing entry, and the counts of same, only here, newer,
    // older and different entries.
    std::shared_ptr<const std::vector<uint8_t>> compare_status;
    bool compare_active = false;
    bool compare_differences_only = false;
    std::array<int32_t, 5> compare_counts{};
    bool loading = false;
    bool placeholder = false;
    bool can_go_back = false;
    bool can_go_forward = false;
    bool can_go_up = false;
    // What kind of location is shown.
    bool is_file_system = false;
    bool is_regular_folder = false;
    bool is_collection = false;
    bool is_starred = false;
    bool is_recent = false;
    bool is_recycle_bin = false;
    bool is_search = false;
    // The rows come from many folders and show their folder.
    bool shows_location_column = false;
    // Search locations only.
    bool search_has_content_terms = false;
    bool offers_network_index = false;
    std::wstring search_query;
    std::wstring search_scope;
    std::wstring search_title;
    bool search_info_shown = false;
    std::shared_ptr<std::vector<std::wstring>> search_row_details;
    // The recent-items view: its kind filter and how many recent items the catalog holds.
    int32_t recent_kind_filter = 0;
    uint64_t recent_count = 0;
    std::wstring date_column_title;
    // Selection; `selected_rows` points into the pane (null with select-all) and is not copied.
    int32_t caret = -1;
    int32_t selected_count = 0;
    bool select_all = false;
    const std::unordered_set<int32_t>* selected_rows = nullptr;
    // The pane was just loaded and nothing has been chosen in it since.
    bool untouched_selection = false;
    float scroll_y = 0.0f;
    float scroll_x = 0.0f;
    uint64_t view_serial = 0;
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
    std::array<float, 5> column_fractions{};
    std::array<float, 4> search_column_fractions{};
    // The pane's group mode in the views that show groups (details and content), else 0.
    int32_t group_mode = 0;
    bool is_active = false;
    ColumnViewState column_view;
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
