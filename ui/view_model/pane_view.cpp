/*
 * Answers which rows a pane shows and translates between a display position and a row of its
 * source. The rows come from the first source that applies: content results, then visible_rows,
 * then the whole listing or item_rows. PaneViewRowCount makes that choice, and the index
 * conversions, the group bands and the row order all rely on its count, so a new source has to be
 * added there first.
 */
#include "ui/view_model/pane_view.h"

#include <algorithm>
#include <utility>

#include "app/index_clients/content_result_store.h"
#include "app/panes/shown_row_order.h"
#include "ui/view_model/column_view_layout.h"

namespace quorl::ui {

void SetSecondaryTexts(PaneView& view, std::shared_ptr<const std::vector<std::wstring>> texts) {
    // The flag has to be worked out before the move below empties `texts`. A null list or one of
    // only empty strings clears it.
    view.has_secondary_texts =
        texts && std::any_of(texts->begin(), texts->end(), [](const std::wstring& text) { return !text.empty(); });
    view.aux_snapshot = std::move(texts);
}

size_t PaneView::ColumnCount() const { return column_set ? column_set->columns.size() : 0; }

bool PaneView::HasPreviewColumn() const { return column_set && column_set->has_preview_column; }

// The pointer leads into column_set, so it must not outlive that set.
const ColumnView* PaneView::ColumnAt(int32_t index) const {
    if (!column_set) return nullptr;
    if (index == kPreviewColumnIndex) return column_set->has_preview_column ? &column_set->preview_column : nullptr;
    if (index < 0 || static_cast<size_t>(index) >= column_set->columns.size()) return nullptr;
    return &column_set->columns[static_cast<size_t>(index)];
}

// Content results and visible_rows count even while a listing is pending. A filter text without
// visible_rows gives 0, so unfiltered rows are not passed off as matches.
uint64_t PaneViewRowCount(const PaneView& view) {
    if (view.content_results) return view.content_results->VisibleCount();
    if (view.visible_rows) return view.visible_rows->size();
    // A pending listing has no rows yet: what the view still holds belongs to the location before.
    if (view.listing_pending || !view.filter_text.empty() || view.flag_b) return 0;
    if (view.listing) return view.listing->size();
    return view.item_rows.size();
}

// With visible_rows {4, 1, 7}, position 2 gives row 7, and PaneViewVisibleIndex turns 7 back into
// 2. A position outside the count gives -1.
int32_t PaneViewSourceIndex(const PaneView& view, int64_t position) {
    if (position < 0 || static_cast<uint64_t>(position) >= PaneViewRowCount(view)) return -1;
    if (!view.content_results && view.visible_rows) return (*view.visible_rows)[static_cast<size_t>(position)];
    return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

// Searches visible_rows from the front, so the cost grows with the row count; a row that is
// filtered out gives -1.
int32_t PaneViewVisibleIndex(const PaneView& view, int32_t row) {
    if (row < 0) return -1;
    if (!view.content_results && view.visible_rows) {
        const std::vector<int32_t>& rows = *view.visible_rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == row) return static_cast<int32_t>(i);
        }
        return -1;
    }
    return static_cast<uint64_t>(row) < PaneViewRowCount(view) ? row : -1;
}

const std::vector<ListGroup>* PaneViewGroupBands(const PaneView& view) {
    if (!view.list_groups || view.list_groups->empty()) return nullptr;
    if (view.view_mode != ViewMode::kDetails && view.view_mode != ViewMode::kContent) return nullptr;
    const ListGroup& last = view.list_groups->back();
    // Bands that do not end exactly at the row count do not fit the rows shown and are dropped: a
    // last band of 12 rows from row 90 needs a count of 102. The sum is made in 64 bits so that it
    // cannot overflow.
    if (static_cast<uint64_t>(int64_t{last.first_row} + last.row_count) != PaneViewRowCount(view)) return nullptr;
    return view.list_groups.get();
}

app::ShownRowOrder PaneViewRowOrder(const PaneView& view) {
    app::ShownRowOrder order;
    order.count = PaneViewRowCount(view);
    // Content results are addressed by position; only a folder's shown rows map positions to rows.
    if (!view.content_results) order.rows = view.visible_rows;
    if (const std::vector<ListGroup>* groups = PaneViewGroupBands(view)) {
        order.bands.reserve(groups->size());
        for (const ListGroup& group : *groups) order.bands.push_back({group.first_row, group.row_count, group.collapsed});
    }
    return order;
}

bool PaneViewContentRowCached(const PaneView& view, uint64_t position) {
    return view.content_results && view.content_results->IsRowCached(position);
}

void PaneViewPrefetchContentRow(const PaneView& view, uint64_t position) {
    if (view.content_results) view.content_results->Prefetch(position);
}

}  // namespace quorl::ui
