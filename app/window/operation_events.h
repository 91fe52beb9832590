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

// Tells the panes waiting for the items of a record where they are, so that the pane selects them
// once its listing shows them: the item a NewFolder or NewTextDocument record created, and every
// target of a Copy or Move record that lies directly in the pane's folder.
void ResolveCreatedItems(AppState& state, const ops::AffectedPathRecord& record);

// Reloads the panes that wait for the items a record's operation created, copied or moved: only for
// an operation of a window (a non-zero id), of type NewFolder or NewTextDocument, Copy or Move (the
// folders of its targets).
void RefreshPanesAfterOperation(AppState& state, const ops::AffectedPathRecord& record);

// The result of an operation reaches those who wait for it: the staging tray completes the items
// it took, the window's waiting locations reload (and leave the wait list), and the panes forget
// the selections that never learned what the operation created. An operation that did not finish
// (cancelled or failed) selects nothing of what it managed before it stopped.
void FinishOperationWaits(AppState& state, const ops::OperationResult& result);


}  // namespace quorl
