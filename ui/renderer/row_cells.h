#pragma once

// The free helpers of the small drawing operations of a pane body (group headers, cell texts, row
// buttons and wrapped names, which are MainRenderer's): the count text of a group header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::ui {

// Count texts are formatted into buffers of this many characters with their terminator.
inline constexpr size_t kCountTextLimit = 64;

// The format text with its one number place filled with `count`, cut to kCountTextLimit.
std::wstring FormatCountText(std::wstring_view format, int64_t count);

// "%d item" for a count of 1, "%d items" for any other, filled with the count; negative counts
// count as 0.
std::wstring GroupCountText(int64_t count);

}  // namespace quorl::ui
