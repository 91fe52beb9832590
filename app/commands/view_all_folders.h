#pragma once

// The view and sort order of every real folder at once: "Apply view and sort to all folders…" of
// the view menus. UI thread only.

namespace quorl {

class AppState;

// Makes the active pane's view, sort column and direction those of all folders, forgetting every
// folder's own view and sort choice, and saves the settings; with `confirm` only after the user
// accepts the question. The grouping is left alone. False, changing nothing, without an active
// pane, for an empty or "quorl:" location and when the question is declined.
bool ApplyViewToAllFolders(AppState& state, bool confirm);

}  // namespace quorl
