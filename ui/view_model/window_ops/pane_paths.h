#pragma once

// The paths behind a pane's rows, and the note of an item the user opened. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// The full paths of the selected rows in ascending row order; rows without a path are left out.
std::vector<std::wstring> SelectedPaths(const app::Tab& pane);

// Whether the pane shows the Recycle Bin ("quorl:recycle").
bool IsRecycleBinTab(const app::Tab* pane);

}  // namespace quorl
