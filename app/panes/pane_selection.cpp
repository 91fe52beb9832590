// Selection in a pane: caret, anchor and either an explicit set of rows or a select-all flag.

#include <algorithm>
#include <unordered_set>

#include "app/panes/shown_row_order.h"
#include "app/panes/window_tabs.h"

namespace quorl::app {

namespace {

// The selected content paths are gathered only for selections this small: beyond them a command
// resolves its paths from the store itself.
constexpr uint64_t kMaxSyncedContentPaths = 2048;

// These match the Windows file attribute bits FILE_ATTRIBUTE_HIDDEN and FILE_ATTRIBUTE_SYSTEM, so
// an entry with both carries 0x6.
constexpr uint32_t kAttributeHidden = 0x2;
constexpr uint32_t kAttributeSystem = 0x4;

// The set is unordered, so this is an arbitrary member and not the lowest row; -1 for an empty set
// matches the "no caret" value.
int32_t FirstOf(const std::unordered_set<int32_t>& rows) { return rows.empty() ? -1 : *rows.begin(); }

// Folds "no order" and "an order without bands" into null, so that InCollapsedGroup needs a single
// test for an ungrouped view.
const std::vector<ShownRowBand>* UsableGroups(const ShownRowOrder* order) {
    return order && !order->bands.empty() ? &order->bands : nullptr;
}

// Finds the first band that starts after the position; the one before it is the only band that can
// hold it. With bands at 0 (3 rows) and 3 (5 rows), position 4 lands in the second, since 4 < 3 +
// 5. The sum is taken in 64 bits so that it cannot overflow.
bool InCollapsedGroup(const std::vector<ShownRowBand>* groups, int64_t position) {
    if (!groups) return false;
    // Groups follow one another in position order.
    auto after = std::upper_bound(groups->begin(), groups->end(), position,
                                  [](int64_t p, const ShownRowBand& group) { return p < group.first; });
    // The position lies before the first band, so there is no predecessor to look at.
    if (after == groups->begin()) return false;
    const ShownRowBand& group = *(after - 1);
    return group.collapsed && position < int64_t{group.first} + group.count;
}

// The position at which the order shows a row, -1 when it does not show it.
int64_t PositionOfRow(const ShownRowOrder& order, int32_t row) {
    if (row < 0) return -1;
    // An explicit row list has to be searched from the front, so the cost grows with the position;
    // SelectRange does this once for each end of the range.
    if (order.rows) {
        const std::vector<int32_t>& rows = *order.rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == row) return static_cast<int64_t>(i);
        }
        return -1;
    }
    // Without a row list the order is the identity over its first `count` rows, so row and
    // position are the same number.
    return static_cast<uint64_t>(row) < order.count ? row : -1;
}

// The row shown at a position of the order, -1 when none.
int32_t RowAtPosition(const ShownRowOrder* order, int64_t position) {
    // Without an order, positions are row numbers already; SelectRange has clamped them to the row
    // count before they get here.
    if (!order) return static_cast<int32_t>(position);
    if (position < 0 || static_cast<uint64_t>(position) >= order->count) return -1;
    if (order->rows) return (*order->rows)[static_cast<size_t>(position)];
    return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

// A row that a select-all covers. Read from the listing in place: a select-all of a large folder
// must not copy every entry.
bool ShownUnderSelectAll(const Tab& pane, int32_t row) {
    // Content results have no hidden or protected rows to leave out.
    if (pane.content_results) return true;
    if (!pane.listing || static_cast<uint64_t>(row) >= pane.listing->size()) return false;
    return pane.IsEntryShown((*pane.listing)[row].attributes);
}

}  // namespace

// The system bit matters only together with the hidden bit: 0x4 alone is always shown, 0x2 needs
// show_hidden, and 0x6 needs both show_hidden and show_protected_os_files. Locations under the
// recycle prefix skip the filter entirely.
bool Tab::IsEntryShown(uint32_t attributes) const {
    if (path.starts_with(L"quorl:recycle")) return true;
    if ((attributes & kAttributeHidden) == 0) return true;
    if (!show_hidden) return false;
    if ((attributes & kAttributeSystem) != 0) return show_protected_os_files;
    return true;
}

bool Tab::IsRowVisible(int32_t row) const {
    if (row < 0 || static_cast<uint64_t>(row) >= RowCount()) return false;
    if (content_results) return true;
    // The row is checked against the listing itself as well as RowCount(), because the next line
    // indexes the listing without a check of its own.
    if (!listing || static_cast<uint64_t>(row) >= listing->size()) return false;
    return IsEntryShown((*listing)[row].attributes);
}

// Advancing the generation is what makes SelectionStats recompute; every method that changes the
// selection for a user action does the same.
void Tab::ClearSelection() {
    ++selection_generation;
    caret = -1;
    anchor = -1;
    select_all = false;
    selected_rows.clear();
    SyncContentSelection();
}

// Records the generation that the clearing produced, so the two counters stay equal until the next
// selection change advances one of them.
void Tab::ResetSelection() {
    ClearSelection();
    selection_reset_generation = selection_generation;
}

// A row that is out of range or not shown leaves nothing selected, with caret and anchor at -1,
// instead of keeping the previous selection.
void Tab::SelectOnly(int32_t row) {
    ++selection_generation;
    selected_rows.clear();
    select_all = false;
    uint64_t limit = 0;
    if (!placeholder) {
        limit = content_results ? content_results->VisibleCount() : (listing ? listing->size() : 0);
        // Rows are int32_t, so anything past INT32_MAX could not be addressed.
        limit = std::min<uint64_t>(limit, INT32_MAX);
    }
    if (row >= 0 && static_cast<uint64_t>(row) < limit && IsRowVisible(row)) {
        selected_rows.insert(row);
        caret = anchor = row;
    } else {
        caret = anchor = -1;
    }
    SyncContentSelection();
}

void Tab::ToggleSelected(int32_t row) {
    ++selection_generation;
    if (row >= 0 && row < RowCountClamped() && IsRowVisible(row)) {
        // A select-all keeps no explicit rows, so it has to be written out before a single row can
        // be taken away from it.
        ExpandSelectAll();
        if (selected_rows.erase(row) != 0) {
            // Taking away the caret's row moves the caret to some remaining row, or to -1 when
            // none is left. With rows 3 and 7 selected and the caret on 7, toggling 7 puts the
            // caret on 3.
            if (caret == row) caret = FirstOf(selected_rows);
        } else {
            selected_rows.insert(row);
            caret = row;
            if (anchor == -1) anchor = row;
        }
    }
    SyncContentSelection();
}

// Replaces the selection by the rows between two ends. With an order the range runs over shown
// positions, not row numbers: for rows shown as 5, 2, 9, 0, a range from row 2 to row 0 covers
// positions 1 to 3 and selects 2, 9 and 0.
void Tab::SelectRange(int32_t anchor_row, int32_t row, const ShownRowOrder* order) {
    ++selection_generation;
    // Read before select_all goes off: a resolved select-all of content results has its own count.
    const int32_t count = RowCountClamped();
    select_all = false;
    if (count == 0 || placeholder) {
        ClearSelection();
        return;
    }
    // Ends outside the list are pulled to its edge: with 10 rows, row 14 becomes row 9. The empty
    // list has returned above, so the upper bound is never negative.
    anchor_row = std::clamp(anchor_row, 0, count - 1);
    row = std::clamp(row, 0, count - 1);
    selected_rows.clear();

    int64_t anchor_position = anchor_row;
    int64_t target_position = row;
    if (order) {
        anchor_position = PositionOfRow(*order, anchor_row);
        target_position = PositionOfRow(*order, row);
        if (target_position < 0 || static_cast<uint64_t>(target_position) >= order->count) {
            ClearSelection();
            return;
        }
    }
    const std::vector<ShownRowBand>* groups = UsableGroups(order);
    // A target inside a collapsed group is not on screen, so it is treated like a row that the
    // order does not show.
    if (InCollapsedGroup(groups, target_position)) {
        ClearSelection();
        return;
    }
    // An anchor that is no longer shown cannot start a range; the target becomes the new anchor
    // and the range shrinks to that one row.
    if (anchor_position < 0 || InCollapsedGroup(groups, anchor_position)) {
        anchor = row;
        anchor_position = target_position;
    }
    const int64_t first = std::min(anchor_position, target_position);
    const int64_t last = std::max(anchor_position, target_position);
    for (int64_t position = first; position <= last; ++position) {
        // Collapsed groups between the two ends are passed over, so rows that the user cannot see
        // do not join the selection.
        if (InCollapsedGroup(groups, position)) continue;
        const int32_t shown = RowAtPosition(order, position);
        // RowAtPosition may return -1, which IsRowVisible rejects.
        if (IsRowVisible(shown)) selected_rows.insert(shown);
    }
    caret = selected_rows.contains(row) ? row : -1;
    // An anchor that is already set stays, so that further extensions turn around the same row.
    if (anchor == -1) anchor = anchor_row;
    SyncContentSelection();
}

// Moves to a row clamped into the list. With `extend` the anchor stays fixed: from anchor 4,
// extending to 7 selects 4 to 7, and extending next to 2 selects 2 to 4.
void Tab::MoveCaret(int32_t row, bool extend, const ShownRowOrder* order) {
    const int32_t count = RowCountClamped();
    if (count == 0) {
        ClearSelection();
        return;
    }
    row = std::clamp(row, 0, count - 1);
    if (!extend) {
        SelectOnly(row);
        return;
    }
    // The first extension starts at the caret, or at the target row itself when there is no caret.
    if (anchor == -1) anchor = caret != -1 ? caret : row;
    SelectRange(anchor, row, order);
}

void Tab::SetSelectedRows(const std::vector<int32_t>& rows) {
    ++selection_generation;
    const int32_t count = RowCountClamped();
    if (count == 0 || rows.empty()) {
        ClearSelection();
        return;
    }
    selected_rows.clear();
    select_all = false;
    int32_t candidate = -1;
    for (const int32_t row : rows) {
        if (row < 0 || row >= count || !IsRowVisible(row)) continue;
        // Duplicates insert only once, and the first accepted row in the caller's order becomes
        // caret and anchor: {7, 3, 7} gives 7.
        if (selected_rows.insert(row).second && candidate == -1) candidate = row;
    }
    if (!selected_rows.empty()) {
        // A complete set is stored as the flag instead. `count` includes rows that are not shown,
        // so a listing with hidden entries filtered out keeps its explicit set.
        if (selected_rows.size() == static_cast<size_t>(count)) {
            selected_rows.clear();
            select_all = true;
        }
        caret = anchor = candidate;
    } else {
        caret = anchor = -1;
    }
    SyncContentSelection();
}

void Tab::ToggleRows(const std::vector<int32_t>& rows) {
    ++selection_generation;
    const int32_t count = RowCountClamped();
    if (count == 0) {
        ClearSelection();
        return;
    }
    if (rows.empty()) return;
    ExpandSelectAll();
    // Gathering into a set first makes a row that is listed twice flip once instead of flipping
    // back.
    std::unordered_set<int32_t> toggled;
    for (const int32_t row : rows) {
        if (row >= 0 && row < count && IsRowVisible(row)) toggled.insert(row);
    }
    if (toggled.empty()) return;
    for (const int32_t row : toggled) {
        if (selected_rows.erase(row) == 0) selected_rows.insert(row);
    }
    select_all = selected_rows.size() == static_cast<size_t>(count);
    if (select_all) {
        selected_rows.clear();
        if (caret < 0 || caret >= count) caret = 0;
        if (anchor == -1) anchor = caret;
    } else if (!selected_rows.empty()) {
        // The caret survives only while its row is still selected; otherwise caret and anchor move
        // together to a remaining row.
        if (caret < 0 || caret >= count || !IsRowVisible(caret) || !selected_rows.contains(caret)) {
            caret = anchor = FirstOf(selected_rows);
        }
    } else {
        caret = anchor = -1;
    }
    SyncContentSelection();
}

// Turns names back into rows in one pass over the list, with exact, case-sensitive matches; names
// that are not found are ignored. `select_first` is the fallback when nothing matches or no names
// are given.
void Tab::SelectNames(const std::vector<std::wstring>& names, const std::wstring& caret_name, bool select_first) {
    ClearSelection();
    const int32_t count = RowCountClamped();
    if (count == 0) return;
    if (names.empty()) {
        if (select_first) SelectOnly(0);
        return;
    }
    const std::unordered_set<std::wstring> wanted(names.begin(), names.end());
    for (int32_t row = 0; row < count; ++row) {
        if (!IsRowVisible(row)) continue;
        // Listing rows are read in place: copying every entry of a large folder to look at its
        // name would cost more than the rest of the selection.
        const bool listed = !content_results && listing && static_cast<size_t>(row) < listing->size();
        // `name` only keeps a fetched entry's name alive for the reference below; for listed rows
        // it stays empty and unused.
        const std::wstring name = listed ? std::wstring() : EntryAt(static_cast<uint64_t>(row)).name;
        const std::wstring& row_name = listed ? (*listing)[static_cast<size_t>(row)].name : name;
        if (!wanted.contains(row_name)) continue;
        selected_rows.insert(row);
        if (row_name == caret_name) caret = row;
    }
    if (!selected_rows.empty()) {
        if (caret == -1) caret = FirstOf(selected_rows);
        anchor = caret;
        if (selected_rows.size() == static_cast<size_t>(count)) {
            selected_rows.clear();
            select_all = true;
        }
    } else if (select_first) {
        SelectOnly(0);
    }
}

// Keeps names rather than row numbers, because a reload may put the same entries on other rows.
// The old pending state is cleared first, so an empty selection leaves no names behind.
void Tab::RememberSelectionForReload() {
    pending_select_generation = static_cast<int64_t>(selection_generation);
    pending_select_names.clear();
    pending_caret_name.clear();
    pending_select_active = false;
    if (!listing || SelectedCount() == 0) return;
    const uint64_t count = RowCount();
    for (const int32_t row : SelectedRows()) {
        if (static_cast<uint64_t>(row) < count) pending_select_names.push_back(EntryAt(static_cast<uint64_t>(row)).name);
    }
    if (caret >= 0 && static_cast<uint64_t>(caret) < count) pending_caret_name = EntryAt(static_cast<uint64_t>(caret)).name;
}

// Turns the select-all flag into the explicit set of shown rows and does nothing when the flag is
// off. It leaves the generation alone; ToggleSelected and ToggleRows advance it before they call
// this.
void Tab::ExpandSelectAll() {
    if (!select_all) return;
    select_all = false;
    selected_rows.clear();
    if (placeholder) return;
    const int32_t count = RowCountClamped();
    for (int32_t row = 0; row < count; ++row) {
        if (ShownUnderSelectAll(*this, row)) selected_rows.insert(row);
    }
}

bool Tab::IsSelected(int32_t row) const {
    if (row < 0 || row >= RowCountClamped() || !IsRowVisible(row)) return false;
    return select_all || selected_rows.contains(row);
}

int32_t Tab::SelectedCount() const {
    if (select_all) return RowCountClamped();
    return static_cast<int32_t>(selected_rows.size());
}

// Rows come back in ascending order in both cases: the select-all walk produces them so, and the
// unordered set is sorted.
std::vector<int32_t> Tab::SelectedRows() const {
    std::vector<int32_t> rows;
    if (select_all) {
        const int32_t count = RowCountClamped();
        for (int32_t row = 0; row < count; ++row) {
            if (ShownUnderSelectAll(*this, row)) rows.push_back(row);
        }
        return rows;
    }
    rows.assign(selected_rows.begin(), selected_rows.end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Tab::SelectionStats(uint64_t* bytes, int32_t* files, int32_t* folders) const {
    const uint64_t row_count = RowCount();
    const int32_t selected_count = SelectedCount();
    // The totals are reused while generation, listing address, row count and selected count all
    // match, so repeated calls do not walk the selection again.
    if (stats_generation != selection_generation || stats_listing != listing.get() || stats_row_count != row_count ||
        stats_selected_count != selected_count) {
        stats_generation = selection_generation;
        stats_listing = listing.get();
        stats_row_count = row_count;
        stats_selected_count = selected_count;
        stats_bytes = 0;
        stats_files = 0;
        stats_folders = 0;
        // Content results are sized by their store; only a folder listing is counted here.
        if (listing && !content_results) {
            const auto count_entry = [this](const fs::DirEntry& entry) {
                // Placeholder entries count neither as files nor as folders.
                if (entry.placeholder) return;
                if (entry.is_directory) {
                    ++stats_folders;
                } else {
                    ++stats_files;
                    stats_bytes += entry.size;
                }
            };
            if (select_all) {
                const int32_t count = RowCountClamped();
                for (int32_t row = 0; row < count; ++row) {
                    if (IsRowVisible(row)) count_entry((*listing)[row]);
                }
            } else {
                for (const int32_t row : selected_rows) {
                    if (row >= 0 && static_cast<uint64_t>(row) < listing->size()) count_entry((*listing)[row]);
                }
            }
        }
    }
    // Each output is optional; a null pointer skips it.
    if (bytes) *bytes = stats_bytes;
    if (files) *files = stats_files;
    if (folders) *folders = stats_folders;
}

void Tab::SyncContentSelection() {
    if (!content_results) return;
    selected_content_paths.clear();
    const uint64_t selected = select_all ? RowCount() : selected_rows.size();
    const uint64_t generation = content_results->ViewGeneration();
    // The paths have just been cleared, so a selection that is too large, or a view that has
    // changed since the selection was made, leaves the list empty rather than partial or wrong.
    if (selected > kMaxSyncedContentPaths || generation != selected_paths_generation) return;
    for (const int32_t row : SelectedRows()) {
        index::ContentResultStore::Row cached;
        if (!content_results->CachedRow(static_cast<uint64_t>(row), &cached)) {
            // Rebuilt by the next selection change once the store has loaded the page.
            selected_content_paths.clear();
            return;
        }
        // The caret's path must be copied before the next line moves the string out of the row.
        if (row == caret) caret_content_path = cached.entry.path;
        selected_content_paths.push_back(std::move(cached.entry.path));
    }
    // A sort or filter that landed during the walk moved the rows under it.
    if (content_results->ViewGeneration() != generation) selected_content_paths.clear();
}

}  // namespace quorl::app
