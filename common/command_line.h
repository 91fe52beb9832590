#pragma once

// Arguments on a command line, written so that the program's own command-line parser
// (CommandLineToArgvW and the C runtime's, which follow the same rules) reads them back unchanged.

#include <string>
#include <string_view>

namespace quorl {

// The text as one argument between double quotes: a double quote inside is written as \", the
// backslashes right before it and before the closing quote are doubled, other backslashes stay as
// they are. So C:\My Work\ becomes "C:\My Work\\" and a"b becomes "a\"b".
std::wstring QuoteCommandLineArgument(std::wstring_view text);

// The text as one argument, quoted only when it must be: when it is empty or holds a blank, a tab
// or a double quote.
std::wstring CommandLineArgument(std::wstring_view text);

}  // namespace quorl
