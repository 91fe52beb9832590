#pragma once

// The command line that a "New" template with a command runs to make the new item.

#include <string>
#include <string_view>

namespace quorl {

// The template's command with its own environment variables expanded, and then the new item's path
// put in as one argument quoted by the command-line rules: in place of the first "%1" (a "%1" that
// stands in quotes already counts the same) or, without one, after a space at the end. Nothing is
// expanded once the path is in, so a folder named %PATH% stays as it is and a path with blanks
// stays one argument; the line is ready for CreateProcessW as it is.
std::wstring TemplateCommandLine(std::wstring_view command, std::wstring_view newPath);

}  // namespace quorl
