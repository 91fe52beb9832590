#pragma once

// Whether a client of the index host could list a folder: the folder is opened for listing with
// the client's token on the calling thread. No security descriptor is read by the host.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::index {

// Opens `path` (already in the form to open) with `token` and tells whether that succeeded.
using DirectoryOpener = std::function<bool(HANDLE token, const std::wstring& path)>;

// The path as it is opened: trailing backslashes dropped down to a root, a bare drive given its
// root, and a long local path given the "\\?\" prefix, since a plain one past MAX_PATH fails.
std::wstring DirectoryAccessPath(std::wstring_view path);

// Puts the token on this thread, opens the folder for listing, closes it at once and reverts.
bool OpenDirectoryWithToken(HANDLE token, const std::wstring& path);

// True when the caller behind `token` could list the folder. No token or an empty path answers
// false; so does a folder of the test deny list.
bool CheckDirectoryAccess(HANDLE token, std::wstring_view path);

// The opener and deny list every check uses. Set at host start (and by tests) before any check
// runs, since resolution workers read them without a lock; an empty opener restores the real one.
void SetDirectoryOpener(DirectoryOpener opener);
void SetDeniedFolders(std::vector<std::wstring> folders);

}  // namespace quorl::index
