#pragma once

// The settings page that edits the system context menu.

namespace quorl {

class AppState;

// Cancels a pressed entry of the editor page (releasing the capture and repainting); true when
// there was one.
bool CancelSystemCtxPress(AppState& state);

}  // namespace quorl
