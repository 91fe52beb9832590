/*
 * Turns a selection into a list of ordinary file-operation requests and hands them to the
 * operations manager in order. The planning functions queue nothing: they read the disk through
 * the two callbacks they are given and return steps. A plan is made at once or on the worker pool,
 * and either way it reaches the queue through QueueGroupingPlan. Step order carries meaning, since
 * later steps name paths that exist only after earlier ones have run. The group id is taken once
 * per command, before planning, and every step carries it.
 */
#include "app/commands/folder_grouping.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "app/commands/file_operation_commands.h"
#include "app/commands/selection_commands.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "app/window/operation_events.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"

namespace quorl {

namespace {

// The text after the last separator, or the whole text.
std::wstring FolderOwnName(const std::wstring& folder) {
    // C:\a\b gives b; a path that ends in a separator gives an empty name.
    const size_t cut = folder.find_last_of(L"\\/");
    return cut == std::wstring::npos ? folder : folder.substr(cut + 1);
}

// Fills what all steps have in common. The destination, clash policy, new name and the flags stay
// at their defaults until the planner sets them on the returned step.
GroupingStep GroupingRequest(uint32_t type, std::vector<std::wstring> sources, uint64_t group_id,
                             const std::wstring& label, size_t folder) {
    GroupingStep step;
    step.request.type = type;
    step.request.sources = std::move(sources);
    step.request.groupId = group_id;
    step.request.groupLabel = label;
    step.folder = folder;
    return step;
}

}  // namespace

bool ListChildNames(const std::wstring& folder, std::vector<std::wstring>& names) {
    names.clear();
    WIN32_FIND_DATAW data{};
    const common::UniqueFind find(FindFirstFileExW(ops::JoinPath(folder, L"*").c_str(), FindExInfoBasic, &data,
                                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    // An ordinary empty folder still yields "." and "..", so it goes through the loop and adds no
    // names. A drive root has neither entry, so when it is empty the search itself fails with this
    // error.
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        names.emplace_back(name);
    } while (FindNextFileW(find.Get(), &data));
    // The loop also stops when reading fails halfway, so only this error code proves the listing
    // complete. On false, names may hold a partial list that must not be used.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

std::wstring NewFolderWithSelectionLabel() { return ui::PickLocalized(L"合并到文件夹", L"new folder with selection"); }

std::wstring UngroupFolderLabel() { return ui::PickLocalized(L"解散文件夹", L"ungroup folder"); }

uint64_t NewGroupId() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. The result counts 100-nanosecond units.
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

GroupingPlan PlanNewFolderWithSelection(const std::wstring& location, const std::vector<std::wstring>& paths,
                                        const FreeNameFinder& free_name, uint64_t group_id) {
    GroupingPlan plan;
    plan.group_id = group_id;
    // A plan without steps is the planners' way of saying that there is nothing to do; queueing it
    // has no effect.
    if (location.empty() || paths.empty()) return plan;
    const std::wstring name = free_name(location, ui::LocalizedString(1099));
    if (name.empty()) return plan;
    plan.new_folder = ops::JoinPath(location, name);
    const std::wstring label = NewFolderWithSelectionLabel();
    // The source of a NewFolder request is the full path of the folder to create. Both steps use
    // folder 0, so if the creation is refused the move is not queued either.
    plan.steps.push_back(GroupingRequest(ops::OpType::NewFolder, {plan.new_folder}, group_id, label, 0));
    GroupingStep move = GroupingRequest(ops::OpType::Move, paths, group_id, label, 0);
    // This folder does not exist yet while planning; it is there only because the step before
    // creates it.
    move.request.dest = plan.new_folder;
    move.request.policy = ops::kPolicyKeepBoth;
    move.selects_new_folder = true;
    plan.steps.push_back(std::move(move));
    return plan;
}

GroupingPlan PlanUngroupFolders(const std::wstring& location, const std::vector<std::wstring>& folders,
                                const ChildNameLister& list_children, const FreeNameFinder& free_name,
                                uint64_t group_id) {
    GroupingPlan plan;
    plan.group_id = group_id;
    const std::wstring label = UngroupFolderLabel();
    // One buffer serves all folders, so a lister must clear it first, as ListChildNames does.
    // Otherwise the children of one folder would be planned again for the next.
    std::vector<std::wstring> children;
    for (size_t index = 0; index < folders.size(); ++index) {
        const std::wstring& folder = folders[index];
        if (!list_children(folder, children)) continue;
        if (children.empty()) {
            GroupingStep remove = GroupingRequest(ops::OpType::Delete, {folder}, group_id, label, index);
            remove.reload_after = true;
            plan.steps.push_back(std::move(remove));
            continue;
        }
        const std::wstring own_name = FolderOwnName(folder);
        std::wstring current = folder;
        // The comparison ignores case, as Windows file names normally do: a child "Photos" clashes
        // with its folder "photos".
        const auto self_named = std::find_if(children.begin(), children.end(), [&](const std::wstring& child) {
            return _wcsicmp(child.c_str(), own_name.c_str()) == 0;
        });
        if (self_named != children.end()) {
            // The child of the folder's own name could not arrive beside the folder: the folder
            // steps aside first.
            const std::wstring aside = free_name(location, own_name);
            // Without a free name the children would clash with the folder itself.
            if (aside.empty()) continue;
            GroupingStep rename = GroupingRequest(ops::OpType::Rename, {folder}, group_id, label, index);
            rename.request.name = aside;
            plan.steps.push_back(std::move(rename));
            // Later steps run after the rename, so they must use the new path. If C:\a\b holds b
            // and the free name is x, the move takes C:\a\x\b to C:\a, and the deletion names
            // C:\a\x.
            current = ops::JoinPath(location, aside);
        }
        std::vector<std::wstring> sources;
        sources.reserve(children.size());
        for (const std::wstring& child : children) sources.push_back(ops::JoinPath(current, child));
        GroupingStep move = GroupingRequest(ops::OpType::Move, std::move(sources), group_id, label, index);
        move.request.dest = location;
        move.request.policy = ops::kPolicyKeepBoth;
        plan.steps.push_back(std::move(move));
        plan.select_names.insert(plan.select_names.end(), children.begin(), children.end());
        // Whatever the move left behind (skipped or failed items) keeps the folder.
        GroupingStep remove = GroupingRequest(ops::OpType::Delete, {current}, group_id, label, index);
        remove.request.only_if_empty = true;
        // Only the last step of each folder asks for a reload, so the panes list the location
        // after the whole sequence rather than after its rename or move.
        remove.reload_after = true;
        plan.steps.push_back(std::move(remove));
    }
    return plan;
}

size_t QueueGroupingPlan(AppState& state, app::Tab& pane, const GroupingPlan& plan) {
    const std::wstring location = pane.path;
    size_t queued = 0;
    bool refused = false;
    size_t refused_folder = 0;
    uint64_t move_sequence = 0;
    for (const GroupingStep& step : plan.steps) {
        // Remembering one refused folder is enough, because the steps of a folder stand next to
        // each other. With folders 0, 0, 0, 1 and the first step refused, the next two are passed
        // over and the step of folder 1 is still tried.
        if (refused && step.folder == refused_folder) continue;
        const uint64_t sequence = state.ops.Enqueue(step.request);
        if (sequence == 0) {
            refused = true;
            refused_folder = step.folder;
            continue;
        }
        ++queued;
        // The location is stored as it was when queueing began, and the sequence number tells
        // which completed operation the reload belongs to.
        if (step.reload_after) state.operationWaits.push_back(OperationWait{sequence, location});
        if (step.selects_new_folder) move_sequence = sequence;
    }
    if (refused) {
        // The manager is closing: what was not queued will not happen, and the user is told so.
        state.toast.ShowError(state.hwnd, ui::PickLocalized(L"无法开始此操作", L"The operation could not be started"),
                              std::wstring());
    }
    // Without a queued move there is no sequence number to tie the selection to, so neither the
    // rename link nor the pending selection is set.
    if (!plan.new_folder.empty() && move_sequence != 0) {
        // A rename of the new folder that follows joins its creation and the move in one undo.
        state.rename.newFolderPath = plan.new_folder;
        state.rename.newFolderOperationId = plan.group_id;
        pane.pending_selections.Add(move_sequence, location, pane.view_serial);
    }
    // A plan that only deletes empty folders has no names and leaves the pane's pending selection
    // as it was.
    if (!plan.select_names.empty() && queued > 0) {
        pane.pending_caret_name = plan.select_names.front();
        pane.pending_select_names = plan.select_names;
        pane.pending_select_generation = static_cast<int64_t>(pane.selection_generation);
        pane.pending_select_active = true;
    }
    return queued;
}

// True means that planning was done or handed over, not that steps were queued: the plan may turn
// out empty or be refused by the manager.
bool StartGroupingPlan(AppState& state, app::Tab& pane, std::function<GroupingPlan()> make) {
    if (!make) return false;
    if (!fs::IsRemoteOrRemovablePath(pane.path)) {
        QueueGroupingPlan(state, pane, make());
        return true;
    }
    if (state.hwnd == nullptr) return false;
    const HWND window = state.hwnd;
    // Shared ownership keeps the answer alive until the task has run, after this function has
    // returned.
    auto answer = std::make_shared<GroupingPlanAnswer>();
    // The pointer serves as an identity. OnGroupingPlanReady compares it with the active pane and
    // never follows it, since the pane may be gone by then.
    answer->pane = &pane;
    answer->location = pane.path;
    answer->view_serial = pane.view_serial;
    // The task captures the window handle and the answer, not the state or the pane, which belong
    // to the UI thread.
    state.workerPool.Post([answer, window, make = std::move(make)] {
        answer->plan = make();
        PostOwnedPayload(window, AppMessage::GroupingPlanReady, std::make_unique<GroupingPlanAnswer>(std::move(*answer)));
    });
    return true;
}

void OnGroupingPlanReady(AppState& state, const GroupingPlanAnswer& answer) {
    app::Tab* pane = state.activePane;
    // The serial catches what the path alone cannot: a pane that left the location and came back
    // shows the same path in another view.
    if (pane == nullptr || pane != answer.pane || pane->path != answer.location || pane->view_serial != answer.view_serial) {
        return;
    }
    QueueGroupingPlan(state, *pane, answer.plan);
}

namespace {

// The free name that "New folder" would give in the folder, also for the folder a grouping renames.
std::wstring FreeNewItemName(const std::wstring& folder, const std::wstring& base) {
    return UniqueNewItemName(folder, base, std::wstring());
}

// Resolves rows to full paths before planning starts, so that a plan made on a worker thread needs
// nothing from the pane.
std::vector<std::wstring> LiveSelectedPaths(const app::Tab& pane) {
    std::vector<std::wstring> paths;
    for (const int32_t row : LiveSelectedRows(pane)) paths.push_back(TabRowPath(pane, row));
    return paths;
}

}  // namespace

void NewFolderWithSelection(AppState& state) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || !CanGroupSelection(pane)) return;
    const std::vector<std::wstring> paths = LiveSelectedPaths(*pane);
    const std::wstring location = pane->path;
    const uint64_t group = NewGroupId();
    // Captured by value, because on a slow drive the plan is made after this function has
    // returned.
    StartGroupingPlan(state, *pane, [location, paths, group] {
        return PlanNewFolderWithSelection(location, paths, FreeNewItemName, group);
    });
}

void UngroupSelectedFolders(AppState& state) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || !CanUngroupSelection(pane)) return;
    const std::vector<std::wstring> folders = LiveSelectedPaths(*pane);
    const std::wstring location = pane->path;
    const uint64_t group = NewGroupId();
    // The real disk readers are passed in here. They run wherever the plan is made, which for a
    // share or removable drive is the worker pool.
    StartGroupingPlan(state, *pane, [location, folders, group] {
        return PlanUngroupFolders(location, folders, ListChildNames, FreeNewItemName, group);
    });
}

}  // namespace quorl
