#pragma once

// The free helpers of the column view's drawing: the path of a column's entry, a column's title,
// and how an entry is shown (its link mark, its icon's opacity and its name's colour).

#include <d2d1.h>

#include <string>

namespace quorl::fs {
struct DirEntry;
}

namespace quorl::ui {

struct ColumnView;
struct Theme;

// The entry's full path: the name alone in a column without a path, the column's path for an
// entry without a name, else the path and the name with one backslash between them.
std::wstring JoinColumnPath(const ColumnView& column, const fs::DirEntry& entry);

// The last part of the column's path without its trailing separators ("C:\" stays whole); the
// whole trimmed path when it has no separator before its end.
std::wstring ColumnTitleFromPath(const ColumnView& column);

// A symbolic link, a junction, or a file (not a folder) named "*.lnk" or "*.url" in any case.
bool ColumnEntryShowsLinkMark(const fs::DirEntry& entry);

// 0.42 for a hidden system entry, 0.5 for a hidden one, else 1.
float ColumnEntryIconOpacity(const fs::DirEntry& entry);

// The text colour in high contrast; otherwise the secondary text colour for hidden entries, at
// 0.78 of its alpha when they are system entries too, and the text colour for the rest.
D2D1_COLOR_F ColumnEntryNameColour(const Theme& theme, const fs::DirEntry& entry, bool highContrast);

}  // namespace quorl::ui
