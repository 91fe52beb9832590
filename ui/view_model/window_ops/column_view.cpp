/*
 * Keeps the column view of each pane: one column per ancestor folder, outermost first, and a
 * preview column for a single selected folder. RefreshColumnView drives it: it clears the state
 * where the view does not apply, rebuilds the ancestors when the path changes, requests listings
 * and turns them into visible rows. A request is met from the listing cache or by the worker pool,
 * whose results come back through ApplyColumnListingResult. That call only stores the listing and
 * repaints, and the next refresh rebuilds the rows. OpenColumnEntry takes a click on a row back to
 * navigation and selection.
 */
#include "ui/view_model/window_ops/column_view.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/pane_scroll.h"
#include "app/places/places_catalog.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "app/window/window_repaint.h"
#include "common/ordinal_text.h"
#include "fs/path_forms.h"
#include "fs/work_item.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/column_view_layout.h"

namespace quorl {

namespace {

using common::EqualsIgnoringCase;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool HasColumnState(const app::ColumnViewState& columns) {
    return !columns.columns_built_for.empty() || !columns.ancestor_columns.empty() ||
           !columns.preview_column.path.empty();
}

void ClearColumnState(app::ColumnViewState& columns) {
    columns.columns_built_for.clear();
    columns.ancestor_columns.clear();
    columns.preview_column = app::ColumnState{};
    columns.column_scroll = 0.0f;
}

// Visits the panes of every layout tab, not just the current one, so columns in background tabs
// are kept up too. The operation must not add or remove panes or layout tabs, because the loops
// run over the live containers.
template <typename Operation>
void ForEachPane(const AppState& state, Operation&& operation) {
    for (const std::unique_ptr<app::LayoutTab>& layout : state.tabs.tabs) {
        if (!layout) continue;
        for (const std::unique_ptr<app::Pane>& pane : layout->panes) {
            if (pane) operation(*pane);
        }
    }
}

// The parent of `path` in extended form; false when it cannot be computed.
bool TryParent(const std::wstring& path, std::wstring& parent) {
    try {
        parent = fs::ParentDirectory(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A result for a column's folder: a failure is taken only by a column that waits for it (or for an
// older request); a listing by any column that does not wait for a newer one, so that the listing a
// pane asked for refreshes the column too.
bool OfferToColumn(app::ColumnState& column, const app::WorkResult& result) {
    if (column.path.empty() || !EqualsIgnoringCase(column.path, result.path)) return false;
    if (result.failed) {
        // With request 7 pending, a failure of request 5 is ignored because 7 may still succeed,
        // while a failure of 7 ends the wait.
        if (column.pending_generation == 0 || result.generation < column.pending_generation) return false;
        column.pending_generation = 0;
        // The earlier listing is left in place, so a column can be failed and still have rows to
        // show.
        column.failed = true;
        return true;
    }
    if (!result.entries) return false;
    // With request 7 pending, a listing from request 5 is too old, but one from 9 is taken and
    // ends the wait. With nothing pending, any listing is taken.
    if (column.pending_generation != 0 && column.pending_generation > result.generation) return false;
    column.pending_generation = 0;
    column.failed = false;
    column.listing = result.entries;
    return true;
}

// The caret row's entry when it exists, without copying it out of the listing.
const fs::DirEntry* CaretEntry(const app::Tab& tab, fs::DirEntry& scratch) {
    if (tab.caret < 0) return nullptr;
    const uint64_t caret = static_cast<uint64_t>(tab.caret);
    if (tab.content_results) {
        if (caret >= tab.RowCount()) return nullptr;
        // Content results hand out their entry by value, so it is parked in the caller's scratch,
        // and the returned pointer lives only as long as that object.
        scratch = tab.EntryAt(caret);
        return &scratch;
    }
    if (!tab.listing || caret >= tab.listing->size()) return nullptr;
    // This pointer reaches into the tab's listing and must not be used after the listing is
    // replaced.
    return &(*tab.listing)[static_cast<size_t>(caret)];
}

}  // namespace

namespace app {

// The pointer reaches into the tab's own column state, so it must not be kept across
// BuildAncestorColumns, which replaces the ancestor vector, or across a change of preview.
ColumnState* Tab::ColumnAt(int32_t index) {
    if (index == ui::kPreviewColumnIndex) return column_state.preview_column.path.empty() ? nullptr : &column_state.preview_column;
    if (index < 0 || static_cast<size_t>(index) >= column_state.ancestor_columns.size()) return nullptr;
    return &column_state.ancestor_columns[static_cast<size_t>(index)];
}

// Rows are indexes into the listing rather than copies of entries, and they are rebuilt only when
// the listing or one of the two visibility settings has changed. A change of select_name is not
// noticed here, so whoever changes it must also reset rows.
void ColumnState::RefreshRows(const Tab& tab) {
    if (rows && rows_listing == listing && rows_show_hidden == tab.show_hidden &&
        rows_show_protected == tab.show_protected_os_files) {
        return;
    }
    rows_listing = listing;
    rows_show_hidden = tab.show_hidden;
    rows_show_protected = tab.show_protected_os_files;
    selected_row = -1;
    if (!listing) {
        rows.reset();
        return;
    }
    auto built = std::make_shared<std::vector<int32_t>>();
    built->reserve(listing->size());
    // Rows are stored as int32_t, so entries beyond that range are left out.
    const size_t count = std::min<size_t>(listing->size(), INT32_MAX);
    for (size_t i = 0; i < count; ++i) {
        const fs::DirEntry& entry = (*listing)[i];
        // Drive rows are not folder entries.
        if (entry.drive_type != 0 || !tab.IsEntryShown(entry.attributes)) continue;
        // The mark is a position among the shown rows, not in the listing. If entry 1 of three is
        // hidden and entry 2 matches, rows is {0, 2} and selected_row is 1. The first match wins,
        // and a child that is itself hidden leaves the mark at -1.
        if (selected_row < 0 && !select_name.empty() && EqualsIgnoringCase(entry.name, select_name)) {
            selected_row = static_cast<int64_t>(built->size());
        }
        built->push_back(static_cast<int32_t>(i));
    }
    rows = std::move(built);
}

}  // namespace app

bool ColumnViewApplies(const app::Tab& tab) {
    // The columns are made from parent directories, so the tab must show a plain folder: virtual
    // locations, content results and search listings are turned away.
    return tab.column_view_on && !tab.path.empty() && !fs::IsVirtualPath(tab.path) && !tab.content_results &&
           !tab.search_listing;
}

void ToggleColumnView(AppState& state, int32_t pane) {
    app::Tab* tab = PaneTabAt(state, pane);
    if (tab == nullptr) tab = state.activePane;
    if (tab == nullptr) return;
    const bool was_on = tab->column_view_on;
    tab->column_view_on = !was_on;
    if (was_on) ClearColumnState(tab->column_state);
    RefreshAllColumnViews(state);
    Repaint(state);
}

void RefreshAllColumnViews(AppState& state) {
    ForEachPane(state, [&state](app::Tab& tab) { RefreshColumnView(state, tab); });
}

void RefreshColumnView(AppState& state, app::Tab& tab) {
    app::ColumnViewState& columns = tab.column_state;
    if (!ColumnViewApplies(tab)) {
        if (HasColumnState(columns)) ClearColumnState(columns);
        return;
    }
    // This comparison is exact, so a path that differs only in case also rebuilds. That costs
    // little, because the rebuild matches old columns without regard to case and keeps their
    // listings.
    if (columns.columns_built_for != tab.path) BuildAncestorColumns(state, tab);
    for (app::ColumnState& column : columns.ancestor_columns) {
        if (column.path.empty()) continue;
        // The flag stays set after a failure too, so a folder that cannot be read is not asked for
        // again on each refresh. The next rebuild of the ancestors clears it.
        if (!column.requested) RequestColumnListing(state, tab, column);
        column.RefreshRows(tab);
    }
    std::wstring selected = SelectedFolderPath(tab);
    app::ColumnState& preview = columns.preview_column;
    // A different selection replaces the whole state, pending generation included, and a late
    // result for the former folder is then refused by its path. An empty selection clears the
    // preview the same way.
    if (!EqualsIgnoringCase(selected, preview.path)) {
        preview = app::ColumnState{};
        preview.path = std::move(selected);
    }
    if (!preview.path.empty()) {
        if (!preview.requested) RequestColumnListing(state, tab, preview);
        preview.RefreshRows(tab);
    }
}

void BuildAncestorColumns(AppState& state, app::Tab& tab) {
    app::ColumnViewState& columns = tab.column_state;

    // Nearest parent first. A path that cannot be normalised ends the walk where it stands.
    std::vector<std::wstring> parents;
    std::wstring from = fs::ToExtendedPath(tab.path);
    // The walk starts at the nearest parent, so on a deep path the limit drops the outermost
    // folders. It otherwise ends at a root, whose parent comes back empty or equal to itself.
    while (!from.empty() && parents.size() < kMaxAncestorColumns) {
        std::wstring parent;
        if (!TryParent(from, parent) || parent.empty() || EqualsIgnoringCase(parent, from)) break;
        parents.push_back(parent);
        from = std::move(parent);
    }

    std::vector<app::ColumnState>& old = columns.ancestor_columns;
    std::vector<bool> taken(old.size(), false);
    std::vector<app::ColumnState> built;
    built.reserve(parents.size());
    for (size_t k = parents.size(); k-- > 0;) {
        const std::wstring path = fs::ToExtendedPath(parents[k]);
        const std::wstring& child = k == 0 ? tab.path : parents[k - 1];
        const std::wstring name = ColumnLeafName(child);

        app::ColumnState column;
        bool moved = false;
        for (size_t i = 0; i < old.size() && !moved; ++i) {
            if (taken[i] || !EqualsIgnoringCase(old[i].path, path)) continue;
            column = std::move(old[i]);
            taken[i] = true;
            moved = true;
        }
        if (!moved) column.path = path;

        // Only the first column can be a root. When the limit cut the walk short, its parent is a
        // different folder and no root title is looked up.
        if (built.empty()) {
            std::wstring above;
            const bool computed = TryParent(path, above);
            if (computed && (above.empty() || EqualsIgnoringCase(above, path))) column.title = RootColumnTitle(state, path);
        }
        // Resetting the rows makes RefreshRows look for the new name even though the listing is
        // the same. A column whose marked child is unchanged is left as it was.
        if (!EqualsIgnoringCase(name, column.select_name)) {
            column.select_name = name;
            column.rows.reset();
            column.follow_selection = true;
        }
        built.push_back(std::move(column));
    }

    // Reused columns must ask again as well, and the new request replaces any generation they were
    // still waiting for.
    for (app::ColumnState& column : built) column.requested = false;
    columns.ancestor_columns = std::move(built);
    // Without this record every refresh would rebuild the columns and reset the horizontal scroll.
    columns.columns_built_for = tab.path;
    columns.column_scroll = 0.0f;
}

void RequestColumnListing(AppState& state, app::Tab& tab, app::ColumnState& column) {
    column.requested = true;
    column.failed = false;
    uint64_t stamp = 0;
    if (app::ListingSnapshot cached = state.listingCache.Get(column.path, stamp)) {
        column.listing = std::move(cached);
        // Nothing is pending after a cache hit, so a later listing of this folder from any request
        // can still update the column.
        column.pending_generation = 0;
        return;
    }
    // A column without a listing borrows whatever Peek yields to show until the requested one
    // arrives.
    if (!column.listing) column.listing = state.listingCache.Peek(column.path);

    uint64_t shared = 0;
    // If a pane has already requested this folder, the column waits for that generation instead of
    // having the folder read twice. The first such pane found decides.
    ForEachPane(state, [&](const app::Tab& pane) {
        if (shared == 0 && pane.requested_generation != 0 && EqualsIgnoringCase(pane.path, column.path)) {
            shared = pane.requested_generation;
        }
    });
    column.pending_generation =
        shared != 0 ? shared : state.workerPool.Submit(column.path, tab.sort_column, tab.sort_direction, 0);
}

bool ApplyPreviewColumnResult(app::Tab& tab, const app::WorkResult& result) {
    app::ColumnState& preview = tab.column_state.preview_column;
    return !preview.path.empty() && OfferToColumn(preview, result);
}

bool ApplyColumnListingResult(AppState& state, const app::WorkResult& result) {
    if (result.cancelled || fs::IsVirtualPath(result.path)) return false;
    bool took = false;
    ForEachPane(state, [&](app::Tab& tab) {
        if (!HasColumnState(tab.column_state)) return;
        // Each column is offered the result even after one took it, since several panes can show
        // the same folder. A short-circuiting || would leave the others waiting.
        for (app::ColumnState& column : tab.column_state.ancestor_columns) took |= OfferToColumn(column, result);
        took |= ApplyPreviewColumnResult(tab, result);
    });
    if (took) Repaint(state);
    return took;
}

std::wstring SelectedFolderPath(const app::Tab& tab) {
    // With no selection or several rows selected there is no single folder to preview.
    if (tab.SelectedCount() != 1) return {};
    fs::DirEntry scratch;
    const fs::DirEntry* entry = CaretEntry(tab, scratch);
    if (entry == nullptr || entry->drive_type != 0) return {};
    if (entry->is_directory) return fs::ToExtendedPath(JoinChildPath(tab.path, entry->name));
    // A link to a folder previews the target folder, not the link's own path.
    if (entry->link_target_is_directory && !entry->link_target_path.empty()) {
        return fs::ToExtendedPath(entry->link_target_path);
    }
    return {};
}

bool OpenColumnEntry(AppState& state, app::Tab& tab, int32_t column_index, int64_t row) {
    const app::ColumnState* column = tab.ColumnAt(column_index);
    if (column == nullptr || !column->rows || !column->rows_listing) return false;
    if (row < 0 || static_cast<uint64_t>(row) >= column->rows->size()) return false;
    // The clicked row is translated through rows into rows_listing, not listing: a newer listing
    // may have arrived since the rows were built, and the indexes fit only the one they were made
    // from. With rows {0, 2}, row 1 means entry 2.
    const int32_t index = (*column->rows)[static_cast<size_t>(row)];
    if (index < 0 || static_cast<size_t>(index) >= column->rows_listing->size()) return false;
    // Copied out first: the navigation changes the Tab the column belongs to.
    const std::wstring name = (*column->rows_listing)[static_cast<size_t>(index)].name;
    const std::wstring target = column->path;
    if (!EqualsIgnoringCase(target, tab.path)) NavigateTo(state, target);
    // Navigation works on the window, so the name is selected in the pane that is active
    // afterwards, which need not be the tab passed in.
    if (state.activePane != nullptr) SelectColumnEntryInTab(state, *state.activePane, name);
    state.last_column_click_tick = GetTickCount64();
    state.last_column_click_time = static_cast<int32_t>(GetMessageTime());
    return true;
}

void SelectColumnEntryInTab(AppState& state, app::Tab& tab, const std::wstring& name) {
    // The generation tells whether SelectNameInTab changed the selection. If it did not, a running
    // scroll animation is left alone.
    const uint64_t before = tab.selection_generation;
    SelectNameInTab(state, tab, name);
    // The row is shown where it is now, not reached by an animation of the old offset.
    if (tab.selection_generation != before) {
        state.smoothScroll.targetY = tab.scroll_y;
        state.smoothScroll.active = false;
    }
}

bool IsWithinDoubleClickTime(AppState& state) {
    // A tick of 0 means no column entry has been opened yet, so there is no first click to measure
    // from.
    if (state.last_column_click_tick == 0) return false;
    // By message times: a double click whose handling waited behind the navigation of its first
    // click is still that click's double click, not a double click on what the navigation showed.
    return static_cast<uint32_t>(static_cast<int32_t>(GetMessageTime()) - state.last_column_click_time) <=
           GetDoubleClickTime();
}

std::wstring ColumnLeafName(const std::wstring& path) {
    // Trailing separators are dropped first, so "C:\docs\" gives "docs". The length limit leaves a
    // bare "C:\" whole, and its leaf name is then empty.
    std::wstring_view text(path);
    while (text.size() > 3 && IsSeparator(text.back())) text.remove_suffix(1);
    const size_t last = text.find_last_of(L"\\/");
    if (last == std::wstring_view::npos) return std::wstring(text);
    return std::wstring(text.substr(last + 1));
}

std::wstring JoinChildPath(const std::wstring& base, const std::wstring& name) {
    if (base.empty()) return name;
    // A base such as "C:\" already ends in a separator and must not get a second one.
    if (IsSeparator(base.back())) return base + name;
    return base + L'\\' + name;
}

std::wstring RootColumnTitle(AppState& state, const std::wstring& path) {
    for (const app::SidebarRow& drive : state.shared.sidebar.drives) {
        // Both sides are compared in extended form, as the column paths are stored. A root that is
        // not among the sidebar's drives gets an empty title.
        if (EqualsIgnoringCase(fs::ToExtendedPath(drive.location), path)) return drive.title;
    }
    return {};
}

void CollectTabsShowingTag(AppState& state, const std::wstring& tag_id, std::vector<app::Tab*>& out) {
    static constexpr std::wstring_view kTagPrefix = L"quorl:tag:";
    ForEachPane(state, [&](app::Tab& tab) {
        if (!tab.path.starts_with(kTagPrefix)) return;
        // The part after the prefix is resolved to an id before the comparison. Matches are
        // appended to out without clearing it, and the pointers are borrowed from the panes, so
        // they must not outlive them.
        if (state.places.ResolveTagId(tab.path.substr(kTagPrefix.size())) == tag_id) out.push_back(&tab);
    });
}

}  // namespace quorl
