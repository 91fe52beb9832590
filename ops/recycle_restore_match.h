#pragma once

// Which item of the Recycle Bin a restore request names. A request names an item either by the
// path it has inside the bin (its "$R" file or folder) or by the place it was deleted from; a
// deleted-from place that two items share (the same file deleted twice) names neither, since
// restoring the wrong version would be worse than asking the user to pick one in the bin.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorl::ops {

struct RecycleBinEntry {
    std::wstring stored_path;  // the item inside the Recycle Bin
    std::wstring former_path;  // where it was deleted from
};

// The form in which restore paths are compared: the display form, '/' made '\', upper case,
// trailing '\' removed while longer than three characters.
std::wstring RestoreComparisonForm(const std::wstring& path);

// The index of the one entry the path names, or nothing when no entry or more than one does.
std::optional<size_t> FindRestoreEntry(const std::vector<RecycleBinEntry>& entries, const std::wstring& path);

}  // namespace quorl::ops
