#pragma once

// The small path questions of a search scoped to a folder: whether the folder lies on the network,
// which "\\server\share" folder a typed text names, whether an indexed network root covers it, and
// the extended-length form that its walk opens.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "index/query/network_root.h"

namespace quorl {

// The path lies on a server share or on a network drive. The same rule as fs::IsRemotePath, which
// it asks: the program has one answer to whether a path is remote.
bool IsNetworkPath(const std::wstring& path);

// The "\\?\" form that a folder is enumerated with: "\\?\" paths unchanged, "\\server\..." as
// "\\?\UNC\server\...", any other path with "\\?\" in front.
std::wstring LongPathForm(std::wstring_view path);

// The "\\server\share" form (with any folders below the share) of a typed network folder: quotes,
// surrounding white space, forward slashes, a "\\?\UNC\" prefix and trailing backslashes removed,
// and a mapped drive replaced by the share it is mapped to. Empty when the text names no share.
std::wstring NormalizeNetworkFolder(std::wstring_view text);

// Whether a root of the network index contains the path (the root itself or a path below it).
// With `usableOnly` only the roots that can answer a search count: bit 0 of their state flags set,
// bit 1 clear and their 64-bit value not 0.
bool IsPathUnderRoots(const std::vector<index::NetworkIndexRoot>& roots, std::wstring_view path, bool usableOnly);

// WNetGetUniversalNameW, replaceable because a mapped network drive cannot be made on every machine
// that runs the tests.
using UniversalNameQuery = DWORD (*)(const wchar_t* localPath, DWORD infoLevel, void* buffer, DWORD* bufferSize);

// Installs `query` for the whole process and returns the one it replaced; null installs the
// system's function again.
UniversalNameQuery ReplaceUniversalNameQuery(UniversalNameQuery query);

}  // namespace quorl
