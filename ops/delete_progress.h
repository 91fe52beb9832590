#pragma once

// What the in-process deletes tell their caller while they work: the item they are at and how far
// they are, in percent, or -1 when that is not known.

#include <functional>
#include <string>

namespace quorl::ops {

using DeleteProgress = std::function<void(const std::wstring& item, float percent)>;

}  // namespace quorl::ops
