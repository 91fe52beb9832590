#include "app/pane_edits.h"

#include "app/app_state.h"

namespace quorl {

// Without edit controls there is no typed text to navigate to, rename with or filter by, so
// committing and discarding close the edit alike.

void EndOmnibarEdit(AppState& state, [[maybe_unused]] bool commit) { state.omnibarEditOpen = false; }

void EndRenameEdit(AppState& state, [[maybe_unused]] bool commit) { state.renameEditOpen = false; }

void EndFilterEdit(AppState& state, [[maybe_unused]] bool commit) { state.filterEditOpen = false; }

void BeginOmnibarEdit(AppState&) {}

void BeginFilterEdit(AppState&, bool) {}

void ShowRenameOverlay(AppState&, int32_t) {}

void BeginTagRenameEdit(AppState&, const std::wstring&) {}

void EndTagRenameEdit(AppState&, bool) {}

void PlaceRenameEdit(AppState&) {}

void CancelAddressEditOnPress(AppState&, int, int) {}

}  // namespace quorl
