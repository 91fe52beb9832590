#pragma once

// Listing results from the worker pool, installed in the panes that asked for them.

#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"
#include "fs/work_item.h"

namespace quorl {

class AppState;

// What a pane selected before its listing is replaced, so that the same items (or their nearest
// surviving neighbour) can be selected in the new one.
struct SelectionMemo {
    std::vector<std::wstring> names;
    std::wstring caret_name;
    // The names were set by a navigation that wants its row shown once the listing arrives.
    bool select_after_load = false;
    // The user changed the selection while the listing was outstanding: that selection wins.
    bool selection_changed_while_loading = false;
    // The listing that was shown and the caret row in it, kept only when the caret row carries the
    // caret name; null and -1 otherwise.
    app::ListingSnapshot old_listing;
    int32_t old_caret = -1;
};

// What one drain of the listing results did, as the window's runtime log tells it.
struct ListingDrain {
    // A pane took a result.
    bool changed = false;
    // Rows selected because they are the items of a file operation that the pane waited for (a
    // new folder, the copies of a paste).
    uint64_t operation_rows_selected = 0;
};

// Takes every queued listing result and installs each in the panes of the process's windows that
// wait for its generation; `now` is the tick count the results arrive at.
ListingDrain DrainListingResults(AppState& state, uint64_t now);
// The same; true when any pane changed.
bool ApplyListingResults(AppState& state, uint64_t now);
bool ApplyListingResults(AppState& state);

// Applies one result to every registered window (or only this one when it is not registered):
// keeps it in the listing cache and the repository-root map, installs it in the panes that wait
// for it or marks them failed. True when any pane took it. The rows that operations' items got
// selected in are added to `operation_rows_selected` when it is given.
bool ApplyListingResult(AppState& state, const app::WorkResult& result, uint64_t now,
                        uint64_t* operation_rows_selected = nullptr);

// Installs a successful result in one pane when the pane waits for exactly this path and
// generation and holds no newer listing. True when the pane took it. The rows that operations'
// items got selected in are added to `operation_rows_selected` when it is given.
bool ApplyListingToPane(AppState& window, app::Pane& pane, const app::WorkResult& result,
                        uint64_t* operation_rows_selected = nullptr);
// Ends the loading of a pane that waited for a failed result and words its banner: "Offline" for a
// network folder, else "Could not open", over the cached listing when one is shown. True when the
// pane took it.
bool ApplyListingFailure(AppState& window, app::Pane& pane, const app::WorkResult& result);

// Builds the memo of a pane whose listing is about to be replaced by the result, moving the
// pending names out of the pane.
SelectionMemo TakeSelectionMemo(app::Pane& pane, const app::WorkResult& result);
// Selects in the pane's new listing what the memo remembered: the same names; when none of them
// survived, the next surviving item after the old caret, else the previous one, else the first
// row. A selection the user made while the listing loaded wins over the remembered one.
void RestoreSelectionAfterReload(app::Pane& pane, const SelectionMemo& memo, const app::PlacesCatalog* catalog);

namespace app {

// Follows the pane's own inline renames in the memo: a remembered name that the new listing lacks
// becomes the new name of the newest rename from it, spelt as the new listing spells it, when the
// new listing has that name (names compared ignoring case).
void FollowLocalRenames(SelectionMemo& memo, const std::vector<LocalRename>& local_changes,
                        const std::vector<fs::DirEntry>& entries);

}  // namespace app

}  // namespace quorl
