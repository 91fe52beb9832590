#pragma once

// Items that a file operation is putting in a pane's folder (a new folder or document, the copies
// of a paste), to be selected and scrolled to once they appear in its listing. The operation runs
// in the background and the listing refreshes after it, so the pane keeps one record per request
// until its items show up. A record is only good for the folder and the view it was made in: any
// use of the list with another folder or another view serial drops it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::app {

// Whether two paths name the same location: equal ignoring case once their long-path prefixes are
// made plain, forward slashes turned into back slashes and trailing separators dropped.
bool SameLocationPath(std::wstring_view a, std::wstring_view b);

struct PendingSelection {
    // Request id of the operation that creates the item; never 0 in a list.
    uint64_t op_id = 0;
    // Folder in which the item is expected, normalised.
    std::wstring folder;
    // The pane's view serial when the record was added.
    uint64_t view_serial = 0;
    // Full path of the created item once known, normalised; empty before. Of a copy or move of
    // several items, the first of them that lies in `folder`: the one to focus.
    std::wstring target;
    // The further items of a copy or move that lie directly in `folder`, normalised, in the order
    // the operation reported them; empty for a created item.
    std::vector<std::wstring> more_targets;
    // The created path is known and lies directly in `folder`.
    bool resolved = false;

    // Whether a listing row (its name, and its full path when it has one) is one of the items.
    bool Matches(std::wstring_view name, std::wstring_view full_path) const;
};

// One listing row offered to Match; the full path may be empty.
struct PendingSelectionRow {
    std::wstring_view name;
    std::wstring_view full_path;
};

// The rows that a resolved record found, by their positions among the offered rows.
struct PendingSelectionMatch {
    uint64_t op_id = 0;
    // The row of the record's first item (in the operation's order) that the rows show: the one to
    // focus and scroll to.
    size_t row = 0;
    // Every offered row that is one of the record's items, ascending; holds `row`.
    std::vector<size_t> rows;
};

struct PendingSelections {
    // In insertion order.
    std::vector<PendingSelection> records;

    // Drops every record made for another view serial or another folder; the rest keep their order.
    void Prune(uint64_t view_serial, std::wstring_view folder);
    // Prunes for the folder and view, then remembers that operation `op_id` creates an item there;
    // an op id of 0 or an empty folder adds nothing.
    void Add(uint64_t op_id, std::wstring_view folder, uint64_t view_serial);
    // Prunes, then tells the first record of the operation the path it created: true when that
    // path lies directly in the record's folder, which makes the record resolved. A path that lies
    // elsewhere removes that record.
    bool Resolve(uint64_t op_id, std::wstring_view pane_folder, uint64_t view_serial, std::wstring_view created_path);
    // Prunes, then gives the first record of the operation the paths that a copy or move put in
    // place: each one that lies directly in the record's folder becomes one of its items, once and
    // in order, the first of them its target. Paths elsewhere (deeper down, another folder) are
    // passed over and never drop the record, since one transfer reports every file it wrote. True
    // when the record holds an item afterwards.
    bool ResolveItems(uint64_t op_id, std::wstring_view pane_folder, uint64_t view_serial,
                      std::span<const std::wstring> created_paths);
    // Whether a pane showing `pane_location` waits for an item that operation `op_id` makes in
    // `folder`: the pane shows that folder and a record of the operation expects its item there.
    bool AwaitsOperation(uint64_t op_id, std::wstring_view pane_location, std::wstring_view folder) const;
    // Removes every record of the operation: its item has been selected.
    void RemoveOperation(uint64_t op_id);
    // Removes the records of a finished operation that never learned a created path.
    void RemoveUnresolved(uint64_t op_id);
    // Prunes, then gives a copy of the first resolved record, if any.
    std::optional<PendingSelection> FindFlagged(std::wstring_view folder, uint64_t view_serial);
    // Prunes, then, when enabled and not suppressed, finds the rows of the first resolved record,
    // in order, that any row shows: every row that is one of its items, and among them the row of
    // its first item as the one to focus.
    std::optional<PendingSelectionMatch> Match(std::wstring_view folder, uint64_t view_serial,
                                               std::span<const PendingSelectionRow> rows, bool enabled, bool suppress);
};

}  // namespace quorl::app
