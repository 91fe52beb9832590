#pragma once

// The item view modes of a pane by number and by the name stored in settings and session files.
// One table of names serves every reader and writer, so a name written is always read back as
// the same mode.

#include <cstdint>
#include <string_view>

namespace quorl::ui {

// Extra-large icons (0) .. content (7).
inline constexpr uint8_t kViewModeCount = 8;
// Details.
inline constexpr uint8_t kDefaultViewMode = 5;

// The mode itself when it is 0 to 7, else details (5).
uint8_t NormalizeViewMode(int32_t mode);
uint8_t NormalizeViewModeByte(uint8_t mode);

// The view mode whose name ("extra-large-icons", "large-icons", "medium-icons", "small-icons",
// "list", "details", "tiles", "content") equals `name` with A to Z folded to lower case; details
// (5) for any other text, the empty one included.
uint8_t ParseViewMode(std::wstring_view name);

// The name of a view mode in that list; "details" for a mode of 8 or more.
std::wstring_view ViewModeName(uint8_t mode);

}  // namespace quorl::ui
