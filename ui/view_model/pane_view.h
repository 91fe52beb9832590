#pragma once

// The part of the window view model that belongs to one pane: its header texts, what it lists and
// how, its selection, its marks and the column view; with the slot that places it in the window and
// the split handles between the slots. Large per-row data is shared with the pane, never copied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fs/dir_entry.h"
#include "index/query/query.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/program_location.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/view_mode.h"

namespace quorl::app {
class PlacesCatalog;
struct ShownRowOrder;
}

namespace quorl::index {
class ContentResultStore;
}

namespace quorl::ui {

class Compositor;
struct PaneInfoBar;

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

// One column of a pane's column view as a frame draws it.
struct ColumnView {
    std::wstring path;
    // The title over the column; empty for one titled by its folder's name.
    std::wstring title;
    // The entries the column's rows were built from, and the indices of the entries it shows; both
    // or neither are set.
    app::ListingSnapshot listing;
    std::shared_ptr<const std::vector<int32_t>> rows;
    // Position in `rows`, -1 for none.
    int32_t selected_row = -1;
    // Vertical scroll in DIP; while `follow_selection` is set the selected row is centred instead.
    float scroll = 0.0f;
    bool follow_selection = true;
    // The column's listing has not arrived yet, or it failed and nothing is shown.
    bool loading = false;
    bool failed = false;
    // Indices of listing entries drawn with the generic folder icon and without a chevron.
    std::unordered_set<int32_t> marks;
};

// The columns of a pane's column view.
struct ColumnViewColumns {
    // One per ancestor folder of the shown folder, the root-most first.
    std::vector<ColumnView> columns;
    // The column of the folder selected in the list.
    bool has_preview_column = false;
    ColumnView preview_column;
};

// The values of the recent-changes view's strip.
struct ChangesStrip {
    std::wstring first_text;
    std::wstring second_text;
    float value = 0.0f;
    bool flag = false;
    float second_value = 0.0f;
};

// A folder chip of the recent-changes view: beside the pane title for the folder the view covers,
// and on a row for the folder that holds the change. It shows only with a label, a count of at
// least 1 and a state of 0 or 1.
struct PathChip {
    std::wstring label;
    std::wstring folder;
    int32_t count = 0;
    // Drawn with the folder icon.
    bool icon = false;
    int32_t state = 0;
};

// The slot of `PaneView::folder_size_sets` that holds the names of the folders whose size is
// calculated when their size cell is clicked.
inline constexpr size_t kFolderSizeOfferedSet = 2;
// The slot that holds the names of the folders whose size is being calculated now.
inline constexpr size_t kFolderSizeCalculatingSet = 1;
// The slot that holds the names of the folders known to be empty, which show the empty-folder glyph.
inline constexpr size_t kFolderSizeEmptySet = 3;
// The slot that holds the names of the folders whose size text is only approximate (a lower bound)
// or tells that they are empty; their texts are shown in the secondary colour.
inline constexpr size_t kFolderSizeSecondarySet = 0;

// The details columns as the pane stores them: the relative widths of the folder columns and of
// the search-result columns.
struct ColumnLayout {
    std::array<float, 5> fractions{};
    std::array<float, 4> search_fractions{};
};

// What the frame shows of a search's query, read from the query by the builder: the drawing and
// the hit tests never parse query texts.
struct SearchFacets {
    // The filters that the chips of the search chip bar show: the type, with the extension list of
    // a custom type (items joined with ';'); the date preset (1 today to 5 this year, 6 a custom
    // range) and the size preset (1 empty to 6 over 1 GB, 7 a custom size), 0 for none; and the
    // content words joined by single blanks.
    index::SearchKind kind = index::SearchKind::Any;
    std::wstring extensions;
    int32_t date_preset = 0;
    int32_t size_preset = 0;
    std::wstring content_text;
    // The suggestions offered when the search found nothing, `suggestion_count` of them (0 to 3)
    // in the order they are offered: their kinds (0 the query without its type, date and size
    // filters, 1 its names looked for in file contents, 2 without its folder scope) and the query
    // that each one runs.
    int32_t suggestion_count = 0;
    std::array<uint8_t, 3> suggestion_kinds{};
    std::array<std::wstring, 3> suggestion_queries;
};

// Tag colours (RGBA) by row.
using RowMarks = std::unordered_map<int32_t, std::vector<uint32_t>>;

struct PaneView {
    PaneView() = default;
    PaneView(const PaneView&) = default;
    PaneView(PaneView&&) = default;
    PaneView& operator=(const PaneView&) = default;
    PaneView& operator=(PaneView&&) = default;
    ~PaneView() = default;

    // Where the pane is: a folder in plain form, a "quorl:" location, or empty for This PC. The
    // breadcrumbs split it and the rows' paths are joined to it, so it is never the pane's title,
    // which may be a name ("Starred", a tag's name, "Offline") that no folder carries; `title` holds
    // that.
    std::wstring address;
    std::wstring title;
    // Folder sizes, their status texts and the further bookkeeping of the size service, by row name.
    std::unordered_map<std::wstring, uint64_t> folder_sizes;
    std::unordered_map<std::wstring, std::wstring> folder_size_texts;
    std::array<std::unordered_set<std::wstring>, 6> folder_size_sets;
    ChangesStrip changes_strip;
    bool changes_more = false;
    std::array<std::wstring, 4> changes_texts;
    bool changes_flag = false;
    // The recent-changes view's chip beside the title, and its row chips by listing index (null for
    // none).
    PathChip path_chip;
    std::shared_ptr<const std::unordered_map<int32_t, PathChip>> row_path_chips;
    // While the filter is not empty and `visible_rows` is not computed yet, the pane counts no rows.
    std::wstring filter_text;
    // Eased open amount of the filter bar and focus amount of the pane, 0 to 1.
    float filter_bar_amount = 0.0f;
    float focus_amount = 1.0f;
    // The notice bar over the rows: its title and text, its kind (its tone: 0 neutral to 4) and its
    // values (the codes of its two buttons and whether room is kept for one more control).
    std::wstring notice_title;
    std::wstring notice_text;
    int32_t notice_kind = 0;
    std::array<int32_t, 3> notice_values{};
    // Position to listing index; null when every entry shows in listing order.
    std::shared_ptr<const std::vector<int32_t>> visible_rows;
    // Rows of a generated list that has no directory listing, made as presentations.
    std::vector<::quorl::ui::RowPresentation> item_rows;
    app::ListingSnapshot listing;
    std::shared_ptr<index::ContentResultStore> content_results;
    // Made for `listing`, or for the current view of `content_results`; shared with the pane and
    // made on the first RowPresentation when missing.
    mutable std::shared_ptr<RowPresentationCache> row_texts;
    const app::PlacesCatalog* catalog = nullptr;
    // Full paths, in extended form, of the shown items that were cut to the clipboard: in a folder
    // its own items, in a location of many folders every cut item. Rows are matched by path, so
    // that two rows of one name in different folders are told apart.
    std::unordered_set<std::wstring> cut_paths;
    // Folder compare: one mark per listing entry (0 same, 1 only here, 2 newer, 3 older,
    // 4 different), the counts of only here, newer, older and different, and all compared entries.
    std::shared_ptr<const std::vector<uint8_t>> compare_marks;
    bool compare_active = false;
    bool compare_differences_only = false;
    std::array<int32_t, 4> compare_counts{};
    int32_t compare_total = 0;
    // Tag colours by row, shared with the pane.
    std::shared_ptr<const RowMarks> row_marks;
    // Colour-label bytes by listing index (0 no label, n >= 1 a palette entry); null, or shorter
    // than the listing, for rows without labels.
    std::shared_ptr<const std::vector<uint8_t>> colour_labels;
    // The pane shows `item_rows` instead of a folder listing.
    bool is_item_list = false;
    // The listing is only kept on screen while something else loads: the pane has no rows.
    bool flag_b = false;
    // The listing of the shown location is still being read.
    bool listing_pending = false;
    // A file-system folder in which items can be made, whose empty state offers a new folder.
    bool offers_new_folder = false;
    // The new folder it offers can be made now; otherwise its button is drawn disabled.
    bool new_folder_runs = true;
    bool can_go_back = false;
    bool can_go_forward = false;
    // A "quorl:" location with back history, a folder with a path, or the Recycle Bin.
    bool has_location = false;
    // A reachable folder that has a parent to go up to.
    bool can_go_up = false;
    bool is_real_folder = false;
    bool is_starred_recent_or_changes = false;
    bool is_starred = false;
    bool is_recent = false;
    bool is_recycle_bin = false;
    // Search, saved search, Recycle Bin or changes: rows from many folders.
    bool is_search_like = false;
    bool is_search = false;
    // The query holds content switches ("content:", negated or not): it looks into file contents,
    // and a folder compare inside it keeps no compare bar.
    bool search_has_filters = false;
    // The search has no content switches and its banner offers to add its folder to the network
    // index.
    bool search_flag = false;
    std::wstring search_query;
    SearchFacets search_facets;
    bool search_view = false;
    std::wstring search_scope;
    std::wstring search_title;
    // `address` and `search_scope` read as program locations, in the form the breadcrumbs split
    // them (BreadcrumbPath: without a long-path prefix and trailing backslashes).
    ProgramLocation address_location;
    ProgramLocation scope_location;
    // One detail text per search-result row, and whether any of them is not empty (the rows then
    // take a second line). Set both with SetSecondaryTexts, so that the row height need not look
    // through the texts for every question.
    std::shared_ptr<const std::vector<std::wstring>> aux_snapshot;
    bool has_secondary_texts = false;
    // Kind filter of the recent-items view.
    int32_t aux_value = 0;
    uint64_t recent_count = 0;
    std::wstring date_column_title;
    // Selection; `selected_set` points into the pane (null with select-all) and is not copied.
    int32_t caret = -1;
    int32_t selected_count = 0;
    bool select_all = false;
    const std::unordered_set<int32_t>* selected_set = nullptr;
    int32_t hover_row = -1;
    int32_t drop_row = 0;
    bool drop_row_flag = false;
    int32_t rename_row = -1;
    std::wstring rename_text;
    // The pane has rows, no caret, and nothing was chosen in it since it loaded: its first item
    // shows the cue of where keyboard focus starts.
    bool caret_pending = false;
    // The row that shows the keyboard focus ring, -1 for none.
    int32_t focus_ring_row = -1;
    // Handed to the thumbnail clients with every request of the pane: the generation of the listing
    // it shows, so that the host makes thumbnails afresh once the folder was listed again.
    uint32_t thumbnail_source = 0;
    // Offsets of the item area in pixels. Double, so that rows a million lines down still land on
    // whole pixels: a float has no such precision beyond 2^24.
    double scroll_x = 0.0;
    double scroll_y = 0.0;
    ViewMode view_mode = ViewMode::kDetails;
    int32_t view_size = 1;
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
    ColumnLayout column_layout;
    // Only in the views that show groups (details and content), else 0.
    int32_t group_mode = 0;
    std::shared_ptr<const std::vector<ListGroup>> list_groups;
    bool is_focused_pane = false;
    bool marquee_visible = false;
    D2D1_RECT_F marquee_rect{};
    // The column view: switched on, built for the shown folder, its ancestor columns, the column of
    // the shown folder, the saved widths (DIP by width index; 0 or less the default) and the strip
    // scroll (DIP from the right end).
    bool column_view = false;
    bool column_view_ready = false;
    // The columns; null while the view is not ready. Frames share the Tab's copy for as long as none
    // of its columns changes, so that a frame copies no column.
    std::shared_ptr<const ColumnViewColumns> column_set;
    std::vector<float> column_widths;
    float column_scroll = 0.0f;
    // The column whose divider is dragged, -1 none; the strip's scroll bar is dragged.
    int32_t aux_index = -1;
    bool aux_flag = false;

    // The presentation of the row with this listing index (for content results, this visible
    // row), made from its entry on first need and kept in `row_texts`. Without a listing and
    // content results, the row of `item_rows`. A row that does not exist, and a content row whose
    // page has not loaded yet (which is not kept, so the caller asks again later), give one shared
    // empty presentation. The reference stays valid until the end of the frame in which the cache
    // lets the row go (RowPresentationCache::EndFrame); never keep it beyond the current frame.
    const ::quorl::ui::RowPresentation& RowPresentation(int64_t index) const;

    // The number of ancestor columns, whether the preview column shows, and the column of a column
    // index (kPreviewColumnIndex for the preview column); null for an index that names none.
    size_t ColumnCount() const;
    bool HasPreviewColumn() const;
    const ColumnView* ColumnAt(int32_t index) const;

    // The bands between the pane header and the items, for a pane (or, in column view, a current
    // list) `width` pixels wide; the drawing and the hit tests use the same functions. A null
    // compositor measures every text 0 wide.

    // The info band under the header: the recent-changes note, else the notice or compare bar; 0
    // when there is none.
    float InfoBarHeight(float width, float scale, Compositor* compositor) const;
    // Whether the notice bar takes its two-line form because its texts do not fit beside its
    // buttons.
    bool InfoBarNeedsTwoLines(float width, float scale, Compositor* compositor) const;
    // The recent-changes view's note with its status text, wrapped to the width; 0 without either.
    float ChangesNoteHeight(float width, float scale, Compositor* compositor) const;
    // The info band and the strips of the recent items, search and recent-changes views.
    float BarsHeight(float scale, float width, Compositor* compositor) const;
    // Describes the info bar in `rect` of pane `pane` for the painter: its kind, texts, buttons and
    // close button. The record points into this view and the string table.
    void DescribeInfoBar(const D2D1_RECT_F& rect, int32_t pane, PaneInfoBar& out) const;
};

// One laid-out pane with its rectangle in client pixels.
struct PaneSlot {
    PaneView view;
    D2D1_RECT_F rect{};
    bool is_active = false;
    // The second pane of a two-pane comparison.
    bool is_second = false;
};

// A split handle between panes: the band it is grabbed in, the area of the split it divides,
// whether the panes lie side by side, and the swap button (all zero when none).
struct DividerView {
    D2D1_RECT_F band{};
    D2D1_RECT_F area{};
    bool vertical = false;
    D2D1_RECT_F swap_button{};
};

// Hands the view its rows' detail texts and records whether any of them is not empty.
void SetSecondaryTexts(PaneView& view, std::shared_ptr<const std::vector<std::wstring>> texts);

// The number of positions of the view: content results, else the shown rows, else none while the
// listing is pending, a filter waits for its rows or the listing is only kept on screen, else the
// listing, else the item rows.
uint64_t PaneViewRowCount(const PaneView& view);

// The listing index of a position, -1 outside the view (so every position while a listing without
// shown rows is pending); content results map each position to itself.
int32_t PaneViewSourceIndex(const PaneView& view, int64_t position);

// The position of a listing index in the view, -1 when the view does not show it.
int32_t PaneViewVisibleIndex(const PaneView& view, int32_t row);

// The view's groups when its mode groups rows (details and content) and they cover exactly the
// positions it shows; null otherwise, so that a stale group list is never trusted.
const std::vector<ListGroup>* PaneViewGroupBands(const PaneView& view);

// The order in which the view shows its rows, for a range selection of the pane: its positions, the
// row at each (by PaneViewSourceIndex) and the bands of PaneViewGroupBands.
app::ShownRowOrder PaneViewRowOrder(const PaneView& view);
// Whether the row at this position of a content search's view is at hand: its page has arrived
// from the index host and holds it. False for a view without content results. The frame draws a
// row that is not at hand as loading and answers no hit on it, so the renderer and the hit tests
// ask here rather than reading the store of results themselves.
bool PaneViewContentRowCached(const PaneView& view, uint64_t position);

// Asks the content search for the page of the row at this position, unless that page is loaded
// or asked for already; nothing for a view without content results.
void PaneViewPrefetchContentRow(const PaneView& view, uint64_t position);

}  // namespace quorl::ui
