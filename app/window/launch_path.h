#pragma once

// The path a launch asks to open, put into the one form that start-up, the forwarding to the
// primary instance and the tag batch sender all pass on, and the two shell names of virtual
// folders that a launch may carry instead of a path.

#include <string>
#include <string_view>

namespace quorl {

// Puts a launch path into its opening form. `out` is emptied first and holds the result only on
// success. A text that holds a NUL or is longer than 32767 units fails; an empty text gives an empty
// result. A "quorl:" location (letter case counts) and a This PC alias are kept exactly as given;
// a Recycle Bin alias becomes "quorl:recycle". Any other text loses its surrounding double quotes,
// has "/" turned into "\", a bare drive ("D:") becomes its root, and is then made absolute; it fails
// when the absolute form cannot be made or would be longer than 32767 units.
bool NormalizeLaunchPath(const std::wstring& in, std::wstring& out);

// True when the text names This PC: "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}" or
// "MyComputerFolder", optionally after "shell:", in any letter case, with any double quotes and
// white space around it and any backslashes at its end.
bool IsThisPcAlias(std::wstring_view text);

// True when the text names the Recycle Bin: "::{645FF040-5081-101B-9F08-00AA002F954E}" or
// "RecycleBinFolder", with the same prefix, letter case and surroundings as IsThisPcAlias allows.
bool IsRecycleBinAlias(std::wstring_view text);

}  // namespace quorl
