#pragma once

// What a main window does when the file-operation engine reports: its status changed, an operation
// finished, or an operation touched paths. The window refreshes the progress display, makes the
// listing cache forget the folders that changed, keeps tags, places, the staging tray, the
// duplicate finder and the starred, recent and Recycle Bin views in step with moved, copied and
// deleted items, and reloads the panes that wait for an operation. The progress window and the
// questions of the operations are presented by app/commands/operation_results.h. UI thread only.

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

// Tells the panes waiting for the item a NewFolder or NewTextDocument record created where it is,
// so that the pane selects it once its listing shows it.
void ResolveCreatedItems(AppState& state, const ops::AffectedPathRecord& record);

// Reloads the panes that wait for the items a record's operation created or moved: only for an
// operation of a window (a non-zero id), of type NewFolder or NewTextDocument
// (the folders of its targets), or Move with a target (the folder of the first one).
void RefreshPanesAfterOperation(AppState& state, const ops::AffectedPathRecord& record);

// The result of an operation reaches those who wait for it: the staging tray completes the items
// it took, the window's waiting locations reload (and leave the wait list), and the panes forget
// the selections that never learned what the operation created.
void FinishOperationWaits(AppState& state, const ops::OperationResult& result);


}  // namespace quorl
