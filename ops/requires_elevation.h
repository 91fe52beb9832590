#pragma once

// Whether a transfer must go through the elevated helper.

#include <string>
#include <vector>

namespace quorl::ops {

// True when the user's own rights cannot carry out the transfer of the sources into the
// destination folder, so that the whole request goes to the elevated helper.
bool RequiresElevation(const std::vector<std::wstring>& sources, const std::wstring& destination, bool isMove,
                       const std::wstring& leafName);

}  // namespace quorl::ops
