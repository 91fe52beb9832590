#include <limits>
#include <new>

#include "index/engine/engine.h"

namespace quorl::index {

namespace {

// Totals that can no longer be kept exact are dropped; the next request builds them anew.
void DropFolderTotals(FolderTotals& totals) noexcept {
    totals.valid = false;
    totals.totals.clear();
}

}  // namespace

void Engine::AdjustFolderTotals(int32_t node, const TotalsNodeInfo& before, const TotalsNodeInfo& after) {
    if (!folder_totals.valid) return;
    auto& totals = folder_totals.totals;
    if (before.live && after.live && before.directory != after.directory) {
        DropFolderTotals(folder_totals);
        return;
    }
    uint64_t old_amount = before.size;
    if (before.directory) {
        const auto found = totals.find(node);
        old_amount = found != totals.end() ? found->second : 0;
    }
    const uint64_t new_amount = after.directory ? (before.live ? old_amount : 0) : after.size;

    if (before.live && !AdjustAncestorTotals(before.parent, old_amount, false)) {
        DropFolderTotals(folder_totals);
        return;
    }
    if (!after.live) {
        totals.erase(node);
        return;
    }
    if (!AdjustAncestorTotals(after.parent, new_amount, true)) {
        DropFolderTotals(folder_totals);
        return;
    }
    if (!after.directory) {
        totals.erase(node);
        return;
    }
    try {
        totals[node] = new_amount;
    } catch (const std::bad_alloc&) {
        // The index change itself is complete; only the totals lose their exactness.
        DropFolderTotals(folder_totals);
    }
}

bool Engine::AdjustAncestorTotals(int32_t folder, uint64_t amount, bool add) {
    auto& totals = folder_totals.totals;
    size_t steps = 0;
    for (int32_t id = folder; id >= 0; ++steps) {
        // Every step lands on a folder with an entry, so a longer walk can only be a cycle.
        if (steps > totals.size()) return false;
        const TotalsNodeInfo info = GetTotalsNodeInfo(id);
        if (!info.live) return true;
        const auto found = totals.find(id);
        if (found == totals.end()) return false;
        if (add) {
            if (found->second > std::numeric_limits<uint64_t>::max() - amount) return false;
            found->second += amount;
        } else {
            if (found->second < amount) return false;
            found->second -= amount;
        }
        id = info.parent;
    }
    return true;
}

}  // namespace quorl::index
