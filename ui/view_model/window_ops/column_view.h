#pragma once

// The column view of a pane: while it is on, one column per ancestor folder of the shown folder
// (the root-most on the left, the parent next to the list), each listing its folder with the next
// folder on the path highlighted, and a preview column right of the list that lists the folder
// selected in the list. These functions keep that state in each Tab (app/panes/column_view_state.h), get
// the columns their listings and act on the columns; the input over them is in
// ui/view_model/window_ops/column_view_input.h. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::app {
struct ColumnState;
struct Tab;
struct WorkResult;
}  // namespace quorl::app

namespace quorl {

class AppState;

// The most ancestor columns a pane shows; nearer folders win.
inline constexpr size_t kMaxAncestorColumns = 12;

// Column view applies to the Tab: it is switched on, the path is a folder (not empty, not a
// "quorl:" location) and the Tab shows neither name-search nor content-search results.
bool ColumnViewApplies(const app::Tab& tab);

// Switches column view of the pane (PaneTabAt; the active Tab for -1) on or off; switching off
// drops the columns. Then every pane is refreshed and the window repainted. Nothing without a Tab.
void ToggleColumnView(AppState& state, int32_t pane);

// RefreshColumnView for every pane of every layout tab of the window. The view-model build calls it
// at every build, so each step returns early when nothing changed.
void RefreshAllColumnViews(AppState& state);

// Brings one Tab's column state up to date: clears it when column view does not apply; rebuilds the
// ancestors when the Tab path changed; asks once per rebuild for each column's listing; rebuilds
// rows whose listing or hidden-entry switches changed; replaces the preview column when the
// selected folder changed.
void RefreshColumnView(AppState& state, app::Tab& tab);

// Rebuilds the ancestor columns for the Tab path: at most 12 parents, nearest kept; columns whose
// folder stays are moved over whole; the root-most column takes its drive's sidebar name when it is
// a root. Every ancestor asks again for its listing and the strip scrolls back to its right end.
void BuildAncestorColumns(AppState& state, app::Tab& tab);

// Gets a column its listing: from the listing cache when it holds a current one; else it shows
// what the cache has meanwhile and waits for the request of a pane of the window that loads the
// same folder, or for a request of its own to the worker pool.
void RequestColumnListing(AppState& state, app::Tab& tab, app::ColumnState& column);

// Offers a finished listing to every column of every pane of this window whose folder it is (same
// length, ignoring case); the listing-result path calls it for every window. A cancelled result and
// one for a "quorl:" location are ignored. Repaints and returns true when a column took it.
bool ApplyColumnListingResult(AppState& state, const app::WorkResult& result);
// The same for the Tab's preview column alone; true when it took the result.
bool ApplyPreviewColumnResult(app::Tab& tab, const app::WorkResult& result);

// The folder the Tab's selection names, in extended-length form: with exactly one row selected, the
// caret row's folder, or the target of a link to a folder; empty for anything else.
std::wstring SelectedFolderPath(const app::Tab& tab);

// A click on row `row` of column `column_index` of the Tab: the active pane goes to the column's
// folder (when it is not there) and selects the entry. False, doing nothing, when the column or row
// does not exist.
bool OpenColumnEntry(AppState& state, app::Tab& tab, int32_t column_index, int64_t row);

// Makes `name` the Tab's pending selection and, when its listing already shows an entry of that
// name (ignoring case), selects exactly that row and brings it into view without a scroll animation.
void SelectColumnEntryInTab(AppState& state, app::Tab& tab, const std::wstring& name);

// A click on a column entry happened at most the system's double-click time ago.
bool IsWithinDoubleClickTime(AppState& state);

// The last part of a path, ignoring trailing separators while the text is longer than 3 ("C:\"
// stays whole).
std::wstring ColumnLeafName(const std::wstring& path);
// `name` under `base`, with one separator between them.
std::wstring JoinChildPath(const std::wstring& base, const std::wstring& name);
// The sidebar's display name of the drive whose root, in extended-length form, is `path` (ignoring
// case); empty when the sidebar lists no such drive.
std::wstring RootColumnTitle(AppState& state, const std::wstring& path);

// Appends every pane of every layout tab that shows the tag `tag_id` ("quorl:tag:" with an argument
// that resolves to that id), so that the panes can be reloaded once the tag changed.
void CollectTabsShowingTag(AppState& state, const std::wstring& tag_id, std::vector<app::Tab*>& out);

}  // namespace quorl
