#pragma once

// The text form of a layout tab's split tree: in preorder, "P" for a pane and "V" (a vertical
// divider, children side by side) or "H" (a horizontal divider, children stacked) followed by the
// texts of the two children. The session file carries a custom tree in this form.

#include <cstddef>
#include <string_view>

namespace quorl::app {

// A layout shows at most this many panes, so a tree text has at most seven letters.
inline constexpr size_t kMaxLayoutPanes = 4;
inline constexpr size_t kMaxLayoutTextLength = 2 * kMaxLayoutPanes - 1;

// True when the text names one whole tree that a layout can hold: only "H", "V" and "P", balanced
// (counting from 1, each split adds one and each pane takes one away; the count reaches 0 exactly
// at the last letter), with at least one and at most four panes. A longer text is refused without
// being walked, so a damaged file cannot make a restore build a tree of any depth.
bool IsWellFormedLayoutText(std::wstring_view text);

}  // namespace quorl::app
