#pragma once

// The recent folder changes view ("quorl:changes:<folder>"): the changes that the program
// recorded below a folder, read from the index host's change feed. UI thread only.

#include <d2d1.h>

#include <string>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

namespace ui {
struct PaneView;
}

// Sets a pane up for the changes below `folder` and starts reading them: the title, the details
// view, the status line, and (unless loading more or refreshing silently) an empty listing from
// the top. With change tracking turned off nothing is read.
void RequestFolderChanges(AppState& state, app::Tab& pane, const std::wstring& folder, bool load_more, bool silent);

// Fills the recent-changes part of a pane's view for a frame: for a pane that shows the changes
// below a folder, its status lines as the notice texts and whether the feed has more to load; other
// panes keep the members at their defaults. `rect` is the pane's place in the window, where the
// rows that would want per-row data lie; the change feed has none to give yet.
void FillChangesView(AppState& state, app::Tab& pane, ui::PaneView& view, const D2D1_RECT_F& rect);

}  // namespace quorl
