#pragma once

// The processes that hold files open, as a failed operation reports them.

#include <string>
#include <vector>

#include "ops/lock_holder.h"

namespace quorl::ops {

// The result of explaining a failure by files in use: the locked item (empty when no holder was
// found) and the processes that hold it.
struct LockReport {
    std::wstring path;
    std::vector<LockHolder> holders;
};

// The processes that hold any of the files, as the Restart Manager lists them; those of the
// program's own folder are listed but never offered for ending.
std::vector<LockHolder> FindLockHolders(const std::vector<std::wstring>& files, const std::wstring& ownFolder);

}  // namespace quorl::ops
