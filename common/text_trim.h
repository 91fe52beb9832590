#pragma once

// Trimming helpers shared by the readers of user-edited and user-typed texts.

#include <string>
#include <string_view>

namespace quorl {

// Removes leading and trailing white space, as the C library's wide white-space class defines it,
// from the text in place. A text of white space only becomes empty.
void TrimSpaces(std::wstring& text);

// The text without leading and trailing spaces, tabs, carriage returns and line feeds. Other white
// space (no-break spaces, ideographic spaces) is kept, because it can be part of a name.
std::wstring TrimBlanks(std::wstring_view text);

}  // namespace quorl
