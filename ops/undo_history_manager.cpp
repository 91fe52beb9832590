// The manager's side of the undo history: recording, undoing the newest step, the Undo entry's
// text, and the history's way into and out of the session file. Everything here reads and writes
// the history under the status mutex.

#include <algorithm>
#include <utility>

#include "core/ui_language.h"
#include "ops/ops_manager.h"
#include "ops/undo_history.h"

namespace quorl::ops {

void OpsManager::RecordUndoEntry(const OpRequest& request, const std::optional<std::vector<std::wstring>>& results,
                                 bool replacedItems) {
    std::optional<UndoEntry> entry = MakeUndoEntry(request, results, replacedItems);
    if (!entry) return;
    std::lock_guard lock(statusMutex_);
    AppendUndoEntry(undoHistory_, std::move(*entry));
}

void OpsManager::UndoLast() {
    std::vector<UndoEntry> taken;
    {
        std::unique_lock lock(statusMutex_);
        if (closed_ || undoHistory_.empty()) return;
        const UndoEntry& newest = undoHistory_.back();
        if (newest.groupId != 0) {
            const uint64_t group = newest.groupId;
            const bool groupBusy =
                (hasCurrentEntry_ && currentEntry_.request.groupId == group) ||
                std::any_of(requestQueue_.begin(), requestQueue_.end(),
                            [group](const QueueEntry& entry) { return entry.request.groupId == group; });
            if (groupBusy) {
                // Half of a user action is never undone: the worker comes back once the group ran.
                deferredUndoGroup_ = group;
                return;
            }
        }
        if (!newest.undoable) {
            // It stays, so that nothing older is undone past it.
            status_.message = UndoNotSupportedText(newest);
            lock.unlock();
            Notify();
            return;
        }
        taken.push_back(std::move(undoHistory_.back()));
        undoHistory_.pop_back();
        const uint64_t group = taken.front().groupId;
        while (group != 0 && !undoHistory_.empty() && undoHistory_.back().groupId == group &&
               undoHistory_.back().undoable) {
            taken.push_back(std::move(undoHistory_.back()));
            undoHistory_.pop_back();
        }
    }
    // A refused request must be heard: the user is told, and an entry none of whose requests was
    // queued goes back, so that it can be undone later.
    std::vector<UndoEntry> untouched;
    bool refused = false;
    for (UndoEntry& entry : taken) {
        bool queuedAny = false;
        bool refusedAny = false;
        for (OpRequest& inverse : UndoInverseRequests(entry)) {
            if (Enqueue(std::move(inverse)) != 0) {
                queuedAny = true;
            } else {
                refusedAny = true;
            }
        }
        refused = refused || refusedAny;
        if (refusedAny && !queuedAny) untouched.push_back(std::move(entry));
    }
    if (!refused) return;
    {
        std::lock_guard lock(statusMutex_);
        // Oldest first, back on the newest end where they came from.
        for (auto it = untouched.rbegin(); it != untouched.rend(); ++it) undoHistory_.push_back(std::move(*it));
        status_.message = ui::PickLocalized(L"无法开始撤销", L"The undo could not be started");
    }
    Notify();
}

std::wstring OpsManager::UndoLabel() const {
    std::lock_guard lock(statusMutex_);
    if (undoHistory_.empty()) return {};
    return UndoEntryLabel(undoHistory_.back());
}

std::wstring SaveUndoHistory(OpsManager& manager) {
    std::lock_guard lock(manager.statusMutex_);
    return FormatUndoHistory(manager.undoHistory_);
}

bool LoadUndoHistory(OpsManager& manager, const std::wstring& text) {
    std::deque<UndoEntry> loaded;
    if (!ParseUndoHistory(text, loaded)) return false;
    for (UndoEntry& entry : loaded) {
        // A copy whose copies are not known cannot be undone safely, whatever the file says.
        if (entry.type == OpType::Copy && entry.results.empty()) entry.undoable = false;
    }
    while (loaded.size() > kUndoHistoryLimit) loaded.pop_front();
    std::lock_guard lock(manager.statusMutex_);
    manager.undoHistory_ = std::move(loaded);
    return true;
}

}  // namespace quorl::ops
