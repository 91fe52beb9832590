#pragma once

// Whether two path lists name the same items, in any order.

#include <string>
#include <vector>

namespace quorl {

// Equal counts and, after sorting both, pairwise equal under ordinal comparison that ignores case.
bool SamePathSets(std::vector<std::wstring> a, std::vector<std::wstring> b);

}  // namespace quorl
