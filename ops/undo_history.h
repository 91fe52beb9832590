#pragma once

// The undo history of an operations manager: what a completed operation leaves in it, the requests
// that undo an entry, the texts of the Undo entry, and the stored form kept in the session file
// ("[", one line per entry, "]").

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/op_request.h"
#include "ops/undo_entry.h"

namespace quorl::ops {

class OpsManager;

// The newest entries kept; older ones fall off as new ones come.
inline constexpr size_t kUndoHistoryLimit = 100;

// The entry a completed request leaves, or none for requests that are undos themselves and for
// permanent deletes, restores and emptying the Recycle Bin. A copy is recorded as not undoable
// when its copies are not known (its undo would recycle whatever bears their names) or when it
// replaced items (its undo could not bring them back).
std::optional<UndoEntry> MakeUndoEntry(const OpRequest& request, const std::optional<std::vector<std::wstring>>& results,
                                       bool replacedItems);

// Appends the entry and drops the oldest beyond kUndoHistoryLimit.
void AppendUndoEntry(std::deque<UndoEntry>& history, UndoEntry entry);

// The requests that undo the entry, in the order they are to be queued; each has its undo flag set.
std::vector<OpRequest> UndoInverseRequests(const UndoEntry& entry);

// The text of the Undo menu entry for the newest entry ("Undo rename a.txt → b.txt").
std::wstring UndoEntryLabel(const UndoEntry& entry);
// What the status says when the newest entry cannot be undone.
std::wstring UndoNotSupportedText(const UndoEntry& entry);

// The stored form of a history, oldest first.
std::wstring FormatUndoHistory(const std::deque<UndoEntry>& history);
// Reads the stored form strictly; false on any deviation, with `history` left as it was.
bool ParseUndoHistory(std::wstring_view text, std::deque<UndoEntry>& history);

// The manager's history in its stored form, and the manager's history replaced by a stored one
// (false, and nothing replaced, when the text is not a stored history).
std::wstring SaveUndoHistory(OpsManager& manager);
bool LoadUndoHistory(OpsManager& manager, const std::wstring& text);

}  // namespace quorl::ops
