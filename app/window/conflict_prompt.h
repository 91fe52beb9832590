#pragma once

// The main window's side of a file conflict: when the operation manager's worker waits on a
// conflict question (from its own transfer or relayed from the elevated helper), the window that
// shows the operations asks it in the conflict window and hands the answer back to the manager.
// UI thread only.

namespace quorl {

class AppState;

// Asks the manager's pending conflict question over the window and passes the choice and the
// apply-to-all flag to OpsManager::AnswerPrompt; true when it asked. Nothing when no question waits,
// when another window shows the operations, when this question (by its prompt id) was asked already,
// or while a question is being asked: the window's own loop dispatches the operation events that
// arrive meanwhile, and they must not open a second window.
bool AskPendingConflict(AppState& state);

}  // namespace quorl
