#pragma once

// "New folder with selection" and "Ungroup folder": a folder's contents reshaped in one step that
// one undo reverts. Both are only ordinary file-operation requests that share one group id and one
// group label, queued in order on the operations manager; nothing here moves a file itself. UI
// thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/op_request.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// The names inside the folder, "." and ".." left out, in the order the file system gives them.
// True after a full listing, and with no names when the folder is empty (FindFirstFileExW reports
// ERROR_FILE_NOT_FOUND); false on any other failure. Reads the disk: never on the UI thread for a
// folder on a share or a removable drive.
bool ListChildNames(const std::wstring& folder, std::vector<std::wstring>& names);

// The requests that one grouping command queues, in order.
struct GroupingStep {
    ops::OpRequest request;
    // When this step's operation completes, the panes that show the location list it again.
    bool reload_after = false;
    // The folder of the ungrouping that the step belongs to: when the manager refuses a step, the
    // later steps of the same folder are not queued (a move must not follow a rename that did not
    // happen). New folder with selection has one folder, 0.
    size_t folder = 0;
    // The step whose sequence number ties the pane's pending selection to the new folder.
    bool selects_new_folder = false;
};

struct GroupingPlan {
    std::vector<GroupingStep> steps;
    // Names to select in the location once the moves are listed (ungrouping).
    std::vector<std::wstring> select_names;
    // The folder that New folder with selection makes; empty for an ungrouping.
    std::wstring new_folder;
    uint64_t group_id = 0;
};

// How a plan lists a folder and finds a name not taken in a folder; the commands pass
// ListChildNames and the New menu's unique-name rule, tests pass fixtures.
using ChildNameLister = std::function<bool(const std::wstring& folder, std::vector<std::wstring>& names)>;
using FreeNameFinder = std::function<std::wstring(const std::wstring& folder, const std::wstring& base)>;

// The group label of each command in the user's language.
std::wstring NewFolderWithSelectionLabel();
std::wstring UngroupFolderLabel();

// The current time as a FILETIME value: the group id of one command's requests.
uint64_t NewGroupId();

// New folder with selection in `location`: a NewFolder of the free name that "New folder" gives,
// then one Move of `paths` into it that keeps both items on a clash.
GroupingPlan PlanNewFolderWithSelection(const std::wstring& location, const std::vector<std::wstring>& paths,
                                        const FreeNameFinder& free_name, uint64_t group_id);

// Ungrouping of `folders` (full paths of folders inside `location`), each in turn: an empty folder
// is deleted to the Recycle Bin; a folder holding an item of its own name is first renamed to a free
// name so that the item can arrive; its children move up in listing order keeping both items on a
// clash; the folder is then deleted only if it is empty by then. A folder that cannot be listed is
// skipped.
GroupingPlan PlanUngroupFolders(const std::wstring& location, const std::vector<std::wstring>& folders,
                                const ChildNameLister& list_children, const FreeNameFinder& free_name,
                                uint64_t group_id);

// Makes the plan and queues it (QueueGroupingPlan) for the active pane `pane`. Planning reads the
// location (listings, free names): on a fixed disk it runs at once; on a share or a removable drive
// it runs on the worker pool and its plan comes back as AppMessage::GroupingPlanReady, so that a
// slow server or an empty drive never holds the window. False when nothing will be queued: no
// plan maker, or no window for the plan to come back to.
bool StartGroupingPlan(AppState& state, app::Tab& pane, std::function<GroupingPlan()> make);

// A plan made on the worker pool, with the pane it was made for and the location the pane showed.
struct GroupingPlanAnswer {
    GroupingPlan plan;
    const app::Tab* pane = nullptr;
    std::wstring location;
    uint64_t view_serial = 0;
};

// The handler of AppMessage::GroupingPlanReady: queues the plan when the pane is still the active
// one and still shows the location in the same view; a plan for a pane that moved on is dropped.
void OnGroupingPlanReady(AppState& state, const GroupingPlanAnswer& answer);

// Queues the plan's steps on the window's operations manager in order and records what the window
// does when they complete: the reloads of the pane's location, the new folder (path and group id)
// that a rename which follows joins to the same undo, the selection of the new folder or of the
// moved items. A refused request is told in an error toast. Returns the number of steps queued.
size_t QueueGroupingPlan(AppState& state, app::Tab& pane, const GroupingPlan& plan);

// "New folder with selection" (3910): the active pane's live selected rows into a new folder of the
// free "New folder" name, one group and one undo; nothing unless the selection may be grouped.
void NewFolderWithSelection(AppState& state);
// "Ungroup folder" (3911): each selected folder emptied into its parent and then removed if empty,
// one group and one undo; nothing unless every selected row is a plain folder.
void UngroupSelectedFolders(AppState& state);

}  // namespace quorl
