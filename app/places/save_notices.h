#pragma once

// The texts the window shows for the catalog's save notices (PlacesCatalog::TakeSaveNotices).

#include <cstdint>
#include <string>

namespace quorl::app {

// The text, in the language of the user interface, of one notice bit (kSaveNoticeLoadFailed or
// kSaveNoticeTagSavesFailing); empty for any other value.
std::wstring SaveNoticeText(uint32_t notice);

}  // namespace quorl::app
