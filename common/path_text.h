#pragma once

#include <string>
#include <string_view>

namespace quorl {

// The display form of a path: "\\?\UNC\srv\x" becomes "\\srv\x" and "\\?\C:\x" becomes "C:\x".
std::wstring StripLongPathPrefix(std::wstring_view path);

// The text without the double quotes around it: quotes are taken off both ends for as long as
// there are any, so ""C:\x"" and "C:\x give C:\x.
std::wstring StripQuotes(std::wstring_view text);

// The folder at or above `path` that holds a ".git" entry, in plain form, or an empty string. The
// walk looks at no more than twelve folders and reads only file attributes, so it is cheap enough
// to run for every listing.
std::wstring FindRepositoryRoot(std::wstring_view path);

// The folder of this process's executable, without a trailing separator; empty when it cannot be
// read whole.
std::wstring ExecutableFolder();

}  // namespace quorl

namespace quorl::app {

// The last component of a path, ignoring trailing separators (never the first character).
std::wstring PathLeafName(std::wstring_view path);

}  // namespace quorl::app
