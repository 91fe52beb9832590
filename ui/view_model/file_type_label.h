#pragma once

// The short type label of an item whose shell type name is not known.

#include <string>
#include <string_view>

namespace quorl::ui {

// "Folder" for folders whatever their name. For files the extension after the last '.' (which
// must be neither the first nor the last character), in any case, names the kind: "Text document",
// "Image", "Video", "Audio", "Archive", "Application", "AutoCAD File" for drawings; every other
// extension, and a name without one, is a "File". Localized.
std::wstring FileTypeLabel(std::wstring_view name, bool is_folder);

}  // namespace quorl::ui
