/*
 * Resets the state of the row and tag renames when they end, and passes the messages of their
 * edits on to the default subclass handling.
 */
#include "app/rename_edit.h"

#include <commctrl.h>

#include "app/app_state.h"

namespace quorl {

void ShowRenameOverlay(AppState&) {}

void EndRenameEdit(AppState& state, bool) {
    // The row becomes -1 rather than 0, which would name the first row.
    state.rename.row = -1;
    state.rename.path.clear();
}

void PlaceRenameEdit(AppState&) {}

LRESULT CALLBACK RenameEditTraceProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data) {
    return RenameEditProc(edit, message, wParam, lParam, id, data);
}

LRESULT CALLBACK RenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // DefSubclassProc hands the message to the next procedure of the subclass chain, so the EDIT
    // keeps its own typing and painting.
    return DefSubclassProc(edit, message, wParam, lParam);
}

void BeginTagRenameEdit(AppState&, const std::wstring&) {}

void EndTagRenameEdit(AppState& state, bool) { state.tagRename.tagId.clear(); }

void PlaceTagRenameEdit(AppState&) {}

bool TagRenameEditRect(AppState&, const std::wstring&, D2D1_RECT_F&) { return false; }

LRESULT CALLBACK TagRenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace quorl
