#pragma once

// The common discipline of the program's modal popups (the confirm dialog, the toolbar customise
// window and the other custom-drawn dialogs over a main window): the owner is disabled while the
// popup runs its own message loop, keyboard input that still reaches the disabled owner is handed
// to the popup, and the popup is dismissed so that activation returns to the owner without the
// DWM closing animations.
//
// A popup's run function fills its state, registers its class and creates its window (WS_POPUP,
// the owner as owner window); when creation fails it returns its cancel result at once, otherwise
// it calls RunModalPopup and returns its result. The popup's own close path is always: store the
// result, set the done flag, DismissModalPopup, DestroyWindow. Its WM_DESTROY sets the done flag
// too, so that a popup destroyed by anyone ends its loop. UI thread only.

#include <windows.h>

namespace quorl::ui {

// Called just before a modal popup is destroyed: re-enables the owner (and activates and focuses
// it when the popup held the foreground), then hides every window the popup owns, directly or
// through other windows, and the popup itself without transitions. Nothing for a null or destroyed
// popup; the owner steps are skipped for a null or destroyed owner.
void DismissModalPopup(HWND popup, HWND owner);

// Runs a created modal popup to its end: centres it over the owner (over its monitor without one)
// inside the work area, disables the owner, shows the popup in the foreground and dispatches every
// message of the thread, keys redirected to the popup, until `done` is set, the window is gone, or
// WM_QUIT arrives (posted again with its exit code, so that the program's main loop ends too). Then
// a popup still alive is dismissed and destroyed, `popup` is cleared and the owner enabled again.
// While the loop runs it holds a ModalLoopScope over the owner, so requests that would destroy the
// owner wait until it returned.
void RunModalPopup(HWND& popup, HWND owner, const bool& done);

}  // namespace quorl::ui
