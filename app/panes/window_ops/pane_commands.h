#pragma once

// Window commands of the tab strip, the sidebar and the panes' searches that the keys run.
// UI thread only.

namespace quorl::app {
struct Tab;
}

namespace quorl {

class AppState;

// Collapses the sidebar or brings it back: ends a peek, flips the "sidebar_collapsed" setting, hands
// it to the renderer (animated unless the sidebar was peeking), saves the settings and repaints.
void ToggleSidebarCollapsed(AppState& state);

// Ctrl+Shift+T: reopens whatever closed last, the newest batch of closed tabs or (through
// AppMessage::ReopenClosedWindow) the newest closed window. False when neither is kept.
bool ReopenLastClosed(AppState& state);

// Ends the pane's content search and stops its result rows from growing.
void StopTabContentSearch(AppState& state, app::Tab& pane);

}  // namespace quorl
