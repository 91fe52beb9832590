#pragma once

// The grouping of every real folder at once: the group panel's "Apply to all folders" link. UI
// thread only.

namespace quorl {

class AppState;

// Groups the active pane by `mode` (1 to 5; any other value means no grouping) and makes that the
// grouping of all folders, forgetting the folders' own choices; with `confirm` only after the user
// accepts a question. False, changing nothing, without an active pane, for content results, an
// empty or "quorl:" location, for mode 6 (location groups, which a folder cannot show) and when
// the question is declined.
bool ApplyGroupingToAllFolders(AppState& state, int mode, bool confirm);

}  // namespace quorl
