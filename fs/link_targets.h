#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::fs {

// Fills the link fields of every shortcut, Internet shortcut, symbolic link and junction of one
// listing of `folder`. `stop` (may be empty) is asked before every entry and ends the work when it
// returns true; entries not reached keep what they had. A listing without link candidates is left
// untouched and costs no system call.
void ResolveLinkTargets(const std::wstring& folder, std::vector<DirEntry>& entries, const std::function<bool()>& stop);

// The target of the symbolic link or junction at `path` as the link stores it ("D:\dir",
// "\\server\share", or a relative text), or an empty string.
std::wstring ReadReparseTarget(const std::wstring& path);

// Reads the shell shortcut (.lnk) at `lnk_path` into the link fields of `entry`. True when its
// target exists and the target's details were filled; `link_target` may be set either way. A target
// on the network (a share, or a drive of type DRIVE_REMOTE) is never queried: its details stay unknown.
bool ResolveShortcutTarget(const std::wstring& lnk_path, DirEntry& entry);

// The URL of the Internet shortcut (.url) at `url_path`, or an empty string.
std::wstring ReadInternetShortcutUrl(const std::wstring& url_path);

// True when the entry's name ends with ".lnk", compared without regard to ASCII case.
bool IsShortcutFile(const DirEntry& entry);

}  // namespace quorl::fs
