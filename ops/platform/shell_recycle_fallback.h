#pragma once

// Recycling where the shell offers no transfer source for a folder (Wine): SHFileOperationW with
// FO_DELETE and FOF_ALLOWUNDO, one item at a time. That call deletes for good wherever it finds no
// Recycle Bin, without saying so, so it runs only where the location is safe to recycle and the
// Recycle Bin answers its query, and it counts as done only when the item is gone and the bin
// holds more items than before.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quorl::ops {

// COPYENGINE_E_RECYCLE_BIN_NOT_FOUND: the item could not be put into a Recycle Bin.
constexpr HRESULT kRecycleBinNotFound = static_cast<HRESULT>(0x8027003AL);

// How many items the Recycle Bins hold; false when the query fails. Tests hand in their own.
using RecycleBinItemCount = std::function<bool(int64_t& items)>;
RecycleBinItemCount SystemRecycleBinItemCount();

// S_OK once the item is in the Recycle Bin. kRecycleBinNotFound when the location is not safe to
// recycle, the bin cannot be queried, or the item did not arrive there (it may then be gone all the
// same: `changed` tells whether it still exists); E_ACCESSDENIED when the shell was refused access
// and the item stays.
HRESULT RecycleWithShellFileOperation(const std::wstring& path, const RecycleBinItemCount& count, bool& changed);

}  // namespace quorl::ops
