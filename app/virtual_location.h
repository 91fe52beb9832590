#pragma once

// The program's own locations: views that are not folders of the file system (search results,
// recent changes, a tag's items, the Recycle Bin, settings pages, ...) are addressed by texts of
// the form "quorl:" kind [":" argument], which panes keep as their location like a path.

#include <string>
#include <string_view>

namespace quorl {

// True for a text that begins with "quorl:" (letter case counts); it is then split at the first
// ':' after the prefix into the kind and the argument, which is taken literally and may itself hold
// ':' and '\' (a folder path). Without a second ':' the whole rest is the kind and the argument is
// empty. Only the outputs that are given are written, and neither is touched when the text is no
// such location.
bool ParseVirtualLocation(std::wstring_view text, std::wstring* kind, std::wstring* argument);

}  // namespace quorl
