#pragma once

// What the shell tells about a program for the menus and the toolbar: its display name and a small
// icon made into pixels.

#include <memory>
#include <string>

#include "common/menu_icon_pixels.h"

namespace quorl::app {

// The "FriendlyAppName" registered under HKEY_CLASSES_ROOT\Applications\<file name>, else the
// FileDescription of the file's version resource (the file's own language first), else the file
// name without extension; empty for an empty path.
std::wstring AppDisplayName(const std::wstring& program);

// The small icon (16 pixels scaled by the system DPI, 16 to 64) of a path, or of an icon location
// "path,index"; cached by that text for the run. Null when there is no icon or the text is empty.
std::shared_ptr<const common::MenuIconPixels> LoadMenuIcon(const std::wstring& location);

}  // namespace quorl::app
