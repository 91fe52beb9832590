#pragma once

// The text routines that tell shell menu rows apart, shared by every program that reads shell
// menus: the text of a row as menus show it, the key text under which the context-menu
// configuration remembers a row, and the test for the rows that compress the selection. Pure
// functions; any thread may call them.

#include <string>
#include <string_view>

namespace quorl::app {

// The row's text up to its first tab (where an accelerator text starts), with "&&" made one "&"
// and a single "&" dropped, without leading and trailing blanks (U+0020 only).
std::wstring CleanMenuText(std::wstring_view text);

// The key text of a row: the cleaned text lower-cased, without blanks and tabs, and without a
// short bracketed hint at its end (at most three units from the last "(" to the closing ")"), so
// that "Open in new window (N)" and "open in new window" meet in one key.
std::wstring ShellItemKey(std::wstring_view text);

// Whether the row compresses the selection into an archive, in any of the archivers' wordings in
// English and Chinese.
bool IsCompressToItem(std::wstring_view text);

}  // namespace quorl::app
