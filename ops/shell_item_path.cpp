/*
 * Copies a shell item's file-system path into a string and releases the task-allocated buffer that
 * GetDisplayName handed over.
 */
#include "ops/shell_item_path.h"

#include <objbase.h>

namespace quorl::ops {

std::wstring ItemFileSystemPath(IShellItem* item) {
    if (item == nullptr) return {};
    wchar_t* name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr) return {};
    std::wstring path(name);
    CoTaskMemFree(name);
    return path;
}

}  // namespace quorl::ops
