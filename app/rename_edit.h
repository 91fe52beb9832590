#pragma once

// Renaming in place: an EDIT over the name of the active pane's caret row whose committed text is
// queued as a rename operation, and the same kind of edit over a tag's row in the sidebar. In the
// icon views whose labels wrap the row's EDIT takes the label's size. UI thread only.

#include <windows.h>
#include <d2d1.h>

#include <string>

namespace quorl {

class AppState;

// Starts renaming the active tab's caret row, or opens the batch rename window for a selection of
// several rows.
void ShowRenameOverlay(AppState& state);
// Closes the row rename; with `commit` the typed name is queued as a rename of the row's item.
void EndRenameEdit(AppState& state, bool commit);
// Puts the row rename's EDIT over the row's name again (layout or listing changed).
void PlaceRenameEdit(AppState& state);
// The row rename's EDIT procedure with its optional trace (QUORL_EDIT_TRACE), and the procedure
// itself.
LRESULT CALLBACK RenameEditTraceProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
LRESULT CALLBACK RenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

// The rename of the sidebar tag `tagId`, its end and its placement.
void BeginTagRenameEdit(AppState& state, const std::wstring& tagId);
void EndTagRenameEdit(AppState& state, bool commit);
void PlaceTagRenameEdit(AppState& state);
// The rectangle of the tag's sidebar row for its EDIT; false when the row is not laid out.
bool TagRenameEditRect(AppState& state, const std::wstring& tagId, D2D1_RECT_F& out);
LRESULT CALLBACK TagRenameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data);

}  // namespace quorl
