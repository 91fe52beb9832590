#pragma once

// The paths behind a pane's rows, and the note of an item the user opened. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/window_tabs.h"

namespace quorl {

class AppState;

// The full path of a row: the entry's own path text when it has one; empty for a placeholder row
// and for a row of a "quorl:" location without one; else the pane's folder, a separator and the
// row's name.
std::wstring TabRowPath(const app::Tab& pane, int32_t row);

// The full paths of the selected rows in ascending row order; rows without a path are left out.
std::vector<std::wstring> SelectedPaths(const app::Tab& pane);

// Whether the pane shows the Recycle Bin ("quorl:recycle").
bool IsRecycleBinTab(const app::Tab* pane);

}  // namespace quorl
