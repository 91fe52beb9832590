#pragma once

#include <shobjidl.h>

#include <string>

namespace quorl::ops {

// The file-system path of a shell item (SIGDN_FILESYSPATH); empty when the item is null or has
// none.
std::wstring ItemFileSystemPath(IShellItem* item);

}  // namespace quorl::ops
