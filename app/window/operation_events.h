#pragma once

// What a main window does when the file-operation engine reports: its status changed, an operation
// finished, or an operation touched paths. The window refreshes the progress display, makes the
// listing cache forget the folders that changed, keeps tags, places, the staging tray, the
// duplicate finder and the starred, recent and Recycle Bin views in step with moved, copied and
// deleted items, and reloads the panes that wait for an operation. The progress display itself
// lives in the window the user works in and moves with activation. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ops {
struct AffectedPathRecord;
struct OperationResult;
}  // namespace quorl::ops

namespace quorl {

class AppState;

// A location of the window that is reloaded when the operation it waits for reports its result.
struct OperationWait {
    uint64_t operation = 0;
    std::wstring location;
};

// The handler of AppMessage::OperationEvents: takes the status, the finished flag and every queued
// record from the manager and applies them to the window; returns 0.
LRESULT HandleOperationEvents(AppState& state);

// Reloads the panes that wait for the items a record's operation created or moved: only for an
// operation of a window (a non-zero id), of type NewFolder or NewTextDocument
// (the folders of its targets), or Move with a target (the folder of the first one).
void RefreshPanesAfterOperation(AppState& state, const ops::AffectedPathRecord& record);

// The result of an operation reaches those who wait for it: the staging tray completes the items
// it took, the window's waiting locations reload (and leave the wait list), and the panes forget
// the selections that never learned what the operation created.
void FinishOperationWaits(AppState& state, const ops::OperationResult& result);

// Creates the window's progress window once; false when it cannot be created.
bool EnsureOperationWindow(AppState& state);
// Shows the operation status in the progress window of the manager's owner window: running
// operations show it, an idle manager hides it. Other windows show nothing.
void ShowOperationResult(AppState& state, bool status_changed);
// Moves the progress display and the manager's owner window from one window to another. Nothing
// when both are the same or `to` has no window; a display that `from` showed is shown by `to` at
// the same place.
void HandOverOperationProgress(AppState& from, AppState& to);

}  // namespace quorl
