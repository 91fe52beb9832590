#pragma once

// What the quick preview shows: one item of a pane, described by the pane when the preview opens or
// follows the selection.

#include <cstdint>
#include <string>

namespace quorl::ui {

struct QuickPreviewItem {
    // The item's full path, as the pane's row names it.
    std::wstring path;
    std::wstring name;
    // Windows file attributes of the row.
    uint32_t attributes = 0;
    // Last-write time as a FILETIME value.
    uint64_t modified = 0;
    uint64_t size = 0;
    bool starred = false;
    // The row belongs to the Recycle Bin or to an offline folder's last listing: nothing can be
    // opened or changed through it as if it lay at its path.
    bool virtual_view = false;
    bool operator==(const QuickPreviewItem&) const = default;
};

}  // namespace quorl::ui
