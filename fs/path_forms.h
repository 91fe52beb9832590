#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::fs {

// The extended-length form of a folder path ("\\?\C:\dir", "\\?\UNC\server\share\dir"), the key of
// listing caches, directory watches and snapshot files. Virtual "quorl:" locations pass unchanged.
// Empty on failure, with the thread's last error saying why (123 embedded NUL or a "\\.\" device
// path, 206 too long).
std::wstring ToExtendedPath(std::wstring path);

// True for network locations in every spelling the system resolves to a server: "\\server" and
// "//server", and "UNC\" (in any letter case) or "GLOBALROOT\Device\Mup" behind "\\?\", "\\.\" or
// "\??\". Other device paths ("\\?\C:\", "\\.\C:", "\\?\Volume{...}") are not; neither are
// mapped drive letters, which IsRemotePath (fs/drive_type.h) adds.
bool IsUncPath(const std::wstring& path);

// The rest of a path after its device-namespace prefix ("\\?\", "\\.\" or "\??\", with '/' for
// '\' allowed, and a following "GLOBALROOT\??\" that leads back to the same place); the path itself
// when it has none.
std::wstring_view StripDevicePrefix(std::wstring_view path);

// True for the program's own "quorl:" locations (case-sensitive prefix).
bool IsVirtualPath(std::wstring_view path);

// The extended-length parent folder. A drive root and a bare server are their own parents.
// Throws std::runtime_error("Invalid directory path") when the path cannot be normalised.
std::wstring ParentDirectory(const std::wstring& path);

// The reparse tag of one file-system object, 0 when it is none or cannot be found.
uint32_t ReparseTagOf(const std::wstring& path);

// The row name as shown: shortcuts lose their ".lnk".
std::wstring StripLinkExtension(const std::wstring& name);

}  // namespace quorl::fs

namespace quorl {

// True for a text that begins with "quorl:" (letter case counts); it is then split at the first
// ':' after the prefix into the kind and the argument, which is taken literally and may itself hold
// ':' and '\' (a folder path). Without a second ':' the whole rest is the kind and the argument is
// empty. Only the outputs that are given are written, and neither is touched when the text is no
// such location. It sits beside IsVirtualPath so that the pane records, the view model and the
// window's operations all read the program's own locations by one rule.
bool ParseVirtualLocation(std::wstring_view text, std::wstring* kind, std::wstring* argument);

}  // namespace quorl
