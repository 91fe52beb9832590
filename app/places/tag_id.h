#pragma once

// Which texts may serve as a tag's id where the id leaves the catalog: in a registry key of the
// tag verb, in an icon's file name. An id read from another computer's stream is checked with it
// before the catalog takes it.

#include <string_view>

namespace quorl::app {

// 1 to 128 units, each one of '-', '0' to '9', 'A' to 'Z', '_', 'a' to 'z', '{' and '}'.
bool IsValidTagId(std::wstring_view text);

}  // namespace quorl::app
