#pragma once

// Texts of the panes' own records that the tab strip, the sidebar, the titles and the status line
// share: the name of a location and the summary of a pane's selection, and the folder that going
// up returns to. They know the program's own locations and the pane record, which is why they stay
// with the panes while the plain size, date and path texts live in common/. None keeps state.

#include <string>

// The table formatter, which these texts and their callers fill the tables' formats with.
#include "common/fill_text.h"

namespace quorl::app {
struct Tab;
}

namespace quorl {

// The name of a location as a title shows it: "This PC" for the empty path, the name of a program
// location, else the last component (a drive root gives "C:", a share gives its name).
std::wstring LocationDisplayName(const std::wstring& path);

// The selection part of a pane's status line.
std::wstring SelectionSummaryText(const app::Tab& pane);

}  // namespace quorl

namespace quorl::app {

// The name of the child folder of new_path on the way down to old_path ("b" for "C:\a\b\c" below
// "C:\a"); empty when old_path does not lie below new_path or either is a program location. Going
// up puts the caret on the folder the user came from.
std::wstring ChildNameOnPath(const std::wstring& old_path, const std::wstring& new_path);

}  // namespace quorl::app
