#pragma once

// The item view modes of a pane by number and by the name stored in settings and session files,
// with what each mode shows. One table of names serves every reader and writer, so a name written
// is always read back as the same mode.

#include <cstdint>
#include <string_view>

namespace quorl::ui {

// Item view modes, stored as one byte.
enum class ViewMode : uint8_t {
    kExtraLargeIcons = 0,
    kLargeIcons = 1,
    kMediumIcons = 2,
    kSmallIcons = 3,
    kList = 4,
    kDetails = 5,
    kTiles = 6,
    kContent = 7,
};

// Extra-large icons (0) .. content (7).
inline constexpr uint8_t kViewModeCount = 8;
// Details.
inline constexpr uint8_t kDefaultViewMode = 5;

// The mode itself when it is 0 to 7, else details (5).
ViewMode NormalizeViewMode(int32_t mode);
ViewMode NormalizeViewModeByte(uint8_t mode);

// The view mode whose name ("extra-large-icons", "large-icons", "medium-icons", "small-icons",
// "list", "details", "tiles", "content") equals `name` with A to Z folded to lower case; details
// for any other text, the empty one included.
ViewMode ParseViewMode(std::wstring_view name);

// The name of a view mode in that list; "details" for a value of 8 or more.
std::wstring_view ViewModeName(ViewMode mode);

bool IsDetailsView(ViewMode mode);
// Extra-large, large and medium icons, tiles and content draw thumbnails.
bool ViewModeUsesThumbnails(ViewMode mode);
// Every mode but small icons and list shows sizes; nothing above content does.
bool ViewModeShowsSize(ViewMode mode);

}  // namespace quorl::ui
