#pragma once

// The omnibar EDIT: the one native edit control of the toolbar, placed over the address box for
// typing a location (path mode) or over the text box of the search box (search mode). Its opening
// in path mode, its placement in both modes, its subclass procedure with every key, and its end:
// committing a typed location (navigation, terminal start) or cancelling. The search behaviour of
// search mode is in app/input/omnibar_search.h. UI thread only.

#include <windows.h>

#include "app/panes/typed_location.h"

namespace quorl {

class AppState;

// Opens the EDIT in path mode with the active tab's location, all of it selected. Ends an open
// rename (cancelled), tag rename and filter edit (committed) first. Nothing without an active tab;
// the omnibar stays closed when the EDIT cannot be made.
void BeginAddressEdit(AppState& state);

// Closes the edit (running what its search has due first); with `commit`, acts on the whole typed
// text: a terminal name starts that terminal, any other text is navigated to. Hides the EDIT and
// gives the focus back to the main window. Nothing without an EDIT.
void EndOmnibarEdit(AppState& state, bool commit);

// Puts the EDIT over the address box (path mode) or the search box's text box (search mode) for
// the window's current size.
void PlaceOmnibarEdit(AppState& state);

// A press at client point (x, y) outside the address box cancels an open address edit (path mode
// only).
void CancelAddressEditOnPress(AppState& state, int x, int y);

// Raises the window that holds the EDIT and gives the EDIT the keyboard focus; nothing without an
// EDIT.
void FocusOmnibarEdit(AppState& state);

// The EDIT's subclass procedure.
LRESULT CALLBACK OmnibarEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

// Starts the terminal typed into the address edit in the active tab's folder (the user profile
// folder for a "quorl:" location), with the typed arguments.
void OpenTerminalFromOmnibar(AppState& state, const TerminalCommand& command);

}  // namespace quorl
