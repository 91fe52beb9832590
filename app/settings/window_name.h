#pragma once

// The rule for a main window's own name. The identity menu applies it to a typed name and the
// session file to a stored one, so a name reads back as it was shown.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorl {

// The longest window name in UTF-16 units.
inline constexpr size_t kMaxWindowNameLength = 48;

// A typed or stored window name made safe to show: control characters dropped, surrounding spaces,
// tabs and ideographic spaces trimmed, and at most 48 units without a split surrogate pair.
std::wstring SanitizeWindowName(std::wstring_view name);

}  // namespace quorl
