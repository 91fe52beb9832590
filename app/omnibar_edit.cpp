/*
 * Ends an omnibar edit by clearing its shown and searching flags, whatever the bool says. The
 * subclass procedure passes every message on unchanged, and the other functions do nothing.
 */
#include "app/omnibar_edit.h"

#include <commctrl.h>

#include "app/app_state.h"

namespace quorl {

void BeginAddressEdit(AppState&) {}

void EndOmnibarEdit(AppState& state, bool) {
    state.omnibar.shown = false;
    state.omnibar.searching = false;
}

void PlaceOmnibarEdit(AppState&) {}

void CancelAddressEditOnPress(AppState&, int, int) {}

LRESULT CALLBACK OmnibarEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    return DefSubclassProc(edit, message, wParam, lParam);
}

void OpenTerminalFromOmnibar(AppState&, const TerminalCommand&) {}

}  // namespace quorl
