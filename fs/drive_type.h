#pragma once

// Which drives lie on the network. The question goes through one replaceable query, because a
// mapped network drive cannot be made on every machine that runs the tests, and the code that
// must leave such drives alone is worth testing all the same.

#include <windows.h>

#include <string>
#include <string_view>

namespace quorl::fs {

// GetDriveTypeW of the root of one drive letter ('A' to 'Z', upper case).
using DriveTypeQuery = UINT (*)(wchar_t letter);

// The drive type of a letter in either case through the query in use; DRIVE_NO_ROOT_DIR for
// anything that is no letter.
UINT DriveTypeOf(wchar_t letter);

// Installs `query` for the whole process and returns the one it replaced; null installs the
// system's query again.
DriveTypeQuery ReplaceDriveTypeQuery(DriveTypeQuery query);

// The upper-case drive letter that a path begins with, in plain ("C:\x", "c:", "C:/x") or device
// ("\\?\C:\x", "\\.\C:", "\??\C:\x") form; 0 when it names no drive.
wchar_t DriveLetterOf(std::wstring_view path);

// True when reaching the path may mean talking to a server: a network path in any of its spellings
// (IsUncPath) other than a lone pair of backslashes, a server path behind a device prefix, or a path
// on a drive whose type is DRIVE_REMOTE. Relative paths, device roots and volume names count as
// local. This is the one test of the question: the guards that keep the UI thread off the network
// and the search that decides whether a folder lies on the network (IsNetworkPath) all ask it.
bool IsRemotePath(const std::wstring& path);

// True when reaching the path may wait on something other than a fixed disk: IsRemotePath, or a
// drive of type DRIVE_REMOVABLE or DRIVE_CDROM, which may be empty and then asks for a disk unless
// critical errors are switched off.
bool IsRemoteOrRemovablePath(const std::wstring& path);

// Answers IsRemotePath for many paths with at most one drive-type query per letter.
class RemotePathTest {
public:
    bool operator()(const std::wstring& path);

private:
    // One entry per letter: 0 not yet asked, 1 local, 2 remote.
    unsigned char drives_[26] = {};
};

// Answers IsRemoteOrRemovablePath for many paths with at most one drive-type query per letter: a
// drive-type query can cost milliseconds, and a list of thousands of paths asks about one or two
// letters.
class RemoteOrRemovablePathTest {
public:
    bool operator()(const std::wstring& path);

private:
    // One entry per letter: 0 not yet asked, 1 fixed or unknown, 2 remote, removable or a disc.
    unsigned char drives_[26] = {};
};

}  // namespace quorl::fs
