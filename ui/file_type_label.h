#pragma once

// The short type label of an item whose shell type name is not known.

#include <string>
#include <string_view>

namespace quorl::ui {

// "Folder" for folders whatever their name; else the extension (after the last '.', which must be
// neither the first nor the last character) in capitals followed by "File", as in "TXT File"; "File"
// for a name without one.
std::wstring FileTypeLabel(std::wstring_view name, bool is_folder);

}  // namespace quorl::ui
