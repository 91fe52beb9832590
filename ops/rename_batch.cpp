#include <utility>

#include "ops/op_request.h"
#include "ops/rename_item.h"
#include "ops/shell_op_texts.h"

namespace quorl::ops {

namespace {

struct SideNamed {
    size_t index = 0;
    std::wstring sidePath;
};

std::wstring SideLeafName(const std::wstring& source, uint64_t tag, size_t index) {
    return PathLeafName(source) + L".quorl-rename-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(tag) + L"-" + std::to_wstring(index);
}

}  // namespace

BatchRenameOutcome RenameBatch(const std::vector<BatchRenameItem>& items, uint64_t tag,
                               const std::function<bool()>& cancelled,
                               const std::function<void(size_t index)>& progress) {
    BatchRenameOutcome outcome;
    auto putBack = [&](const SideNamed& side) {
        // The old name is free unless another item of the batch took it meanwhile; then the item
        // keeps its side name and the outcome says so.
        if (RenameItem(side.sidePath, PathLeafName(items[side.index].source), nullptr, nullptr) != 0) {
            outcome.stranded.push_back(side.sidePath);
        }
    };

    // First pass: every item leaves its old name, so that the new names of the batch are free of it.
    std::vector<SideNamed> aside;
    for (size_t i = 0; i < items.size(); ++i) {
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            break;
        }
        std::wstring message;
        const std::wstring sideName = SideLeafName(items[i].source, tag, i);
        if (RenameItem(items[i].source, sideName, &message, nullptr) != 0) {
            outcome.error = message;
            continue;
        }
        aside.push_back({i, JoinPath(ParentFolderPath(items[i].source), sideName)});
    }
    if (outcome.cancelled) {
        for (const SideNamed& side : aside) putBack(side);
        return outcome;
    }

    // Second pass: every item set aside takes its new name, or goes back to its old one.
    for (size_t k = 0; k < aside.size(); ++k) {
        const SideNamed& side = aside[k];
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            for (size_t rest = k; rest < aside.size(); ++rest) putBack(aside[rest]);
            break;
        }
        if (progress) progress(side.index);
        const BatchRenameItem& item = items[side.index];
        std::wstring message;
        if (RenameItem(side.sidePath, item.newName, &message, nullptr) != 0) {
            outcome.error = message;
            putBack(side);
            continue;
        }
        outcome.renamedSources.push_back(item.source);
        outcome.newNames.push_back(item.newName);
        outcome.newPaths.push_back(JoinPath(ParentFolderPath(item.source), item.newName));
    }
    if (outcome.cancelled) outcome.error.clear();
    return outcome;
}

}  // namespace quorl::ops
