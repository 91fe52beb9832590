#pragma once

// Requests to rebuild the sidebar model. The model is built by the sidebar, which is not part of
// the program yet: a request marks the model stale, and the sidebar reloads it when it takes the
// mark.

namespace quorl {

class AppState;

// Marks the sidebar model of the process stale, so that the drive list is read again.
void RequestSidebarRefresh(AppState& state);

}  // namespace quorl
