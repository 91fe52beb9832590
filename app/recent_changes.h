#pragma once

// The recent folder changes view ("quorl:changes:<folder>"): the changes that the program
// recorded below a folder, read from the index host's change feed. UI thread only.

#include <string>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// Sets a pane up for the changes below `folder` and starts reading them: the title, the details
// view, the status line, and (unless loading more or refreshing silently) an empty listing from
// the top. With change tracking turned off nothing is read.
void RequestFolderChanges(AppState& state, app::Tab& pane, const std::wstring& folder, bool load_more, bool silent);

}  // namespace quorl
