#pragma once

// The questions of the file operations that the window asks in the program's confirm window: the
// "File in use" question after an operation failed on files other programs hold open, and, at
// start-up, whether the operations the previous run left unfinished are retried. UI thread only.

#include <windows.h>

#include <cstdint>

#include "ui/popups/confirm_dialog.h"

namespace quorl::ops {
struct OpStatus;
}  // namespace quorl::ops

namespace quorl {

class AppState;

// The "File in use" question for a failed status: the held item's name, one detail line per
// holder, and "End process and retry" when every holder may be ended (`canEnd`), else "Try again".
ui::ConfirmDialogSpec BuildFileInUseSpec(const ops::OpStatus& status, bool canEnd);

// Asks the "File in use" question over the window; the primary answer queues the failed request
// again (ending the holders first when all of them may be ended). Declining leaves it failed.
void ShowFileInUsePrompt(AppState& state, const ops::OpStatus& status);

// The question about `count` unfinished operations: the note on permanent deletions when one of
// uncertain status is among them, and the note that a duplicate cleanup is not resumed.
ui::ConfirmDialogSpec BuildUnfinishedOperationsSpec(uint64_t count, bool activePermanentDelete,
                                                    bool duplicateCleanup);

// Asks that question over the owner window; true only for Retry. Discard, Esc and closing the
// window all answer false.
bool PromptUnfinishedOperations(HWND owner, uint64_t count, bool activePermanentDelete, bool duplicateCleanup);

}  // namespace quorl
