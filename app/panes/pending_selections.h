#pragma once

// Items that a file operation is creating in a pane, to be selected, scrolled to and renamed once
// they appear in its listing. The operation runs in the background and the listing refreshes
// after it, so the pane keeps one record per request until the created item shows up. A record is
// only good for the folder and the view it was made in: any use of the list with another folder or
// another view serial drops it.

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
    // Full path of the created item once known, normalised; empty before.
    std::wstring target;
    // The created path is known and lies directly in `folder`.
    bool resolved = false;

    // Whether a listing row (its name, and its full path when it has one) is the created item.
    bool Matches(std::wstring_view name, std::wstring_view full_path) const;
};

// One listing row offered to Match; the full path may be empty.
struct PendingSelectionRow {
    std::wstring_view name;
    std::wstring_view full_path;
};

// The row that a resolved record found, by its position among the offered rows.
struct PendingSelectionMatch {
    uint64_t op_id = 0;
    size_t row = 0;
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
    // Whether a pane showing `pane_location` waits for an item that operation `op_id` makes in
    // `folder`: the pane shows that folder and a record of the operation expects its item there.
    bool AwaitsOperation(uint64_t op_id, std::wstring_view pane_location, std::wstring_view folder) const;
    // Removes every record of the operation: its item has been selected.
    void RemoveOperation(uint64_t op_id);
    // Removes the records of a finished operation that never learned a created path.
    void RemoveUnresolved(uint64_t op_id);
    // Prunes, then gives a copy of the first resolved record, if any.
    std::optional<PendingSelection> FindFlagged(std::wstring_view folder, uint64_t view_serial);
    // Prunes, then, when enabled and not suppressed, finds the first row that a resolved record
    // matches: records in order, and for each of them the rows in order.
    std::optional<PendingSelectionMatch> Match(std::wstring_view folder, uint64_t view_serial,
                                               std::span<const PendingSelectionRow> rows, bool enabled, bool suppress);
};

}  // namespace quorl::app
