#pragma once

#include <string>
#include <string_view>

namespace quorl {

// The display form of a path: "\\?\UNC\srv\x" becomes "\\srv\x" and "\\?\C:\x" becomes "C:\x".
std::wstring StripLongPathPrefix(std::wstring_view path);

// The display form as two pieces of text to be written one after the other, the first empty or
// "\\": what StripLongPathPrefix returns, for code that copies many paths into one buffer and
// makes no string of each.
struct DisplayPathPieces {
    std::wstring_view head;
    std::wstring_view rest;
    size_t size() const { return head.size() + rest.size(); }
};
DisplayPathPieces DisplayPathPiecesOf(std::wstring_view path);

// The form of a path to hand to the shell or to a program: the display form, unless a component of
// the path ends in a dot or a space. Windows drops those from a plain path, which would then name
// another file (or none), so such a path keeps its long form; a plain path that needs it gets it.
std::wstring ShellPathForm(std::wstring_view path);

// The text without the double quotes around it: quotes are taken off both ends for as long as
// there are any, so ""C:\x"" and "C:\x give C:\x.
std::wstring StripQuotes(std::wstring_view text);

// The folder at or above `path` that holds a ".git" entry, in plain form, or an empty string. The
// walk looks at no more than twelve folders and reads only file attributes, so it is cheap enough
// to run for every listing.
std::wstring FindRepositoryRoot(std::wstring_view path);

// The folder of this process's executable, without a trailing separator; empty when it cannot be
// read whole.
std::wstring ExecutableFolder();

// The comparison form of a dragged or dropped path: long-path prefixes removed ("\\?\UNC\" gives
// "\\"), '/' made '\', trailing '\' removed while longer than three characters (so "C:\" stays).
std::wstring NormalizeDropPath(std::wstring_view path);

// The root of the volume that holds the path: "X:\" for a drive path, "\\server\share" (no trailing
// backslash) for a network path, each also from its "\\?\" form; empty for anything else (a relative
// path, a "quorl:" location, a bare "X:", a server without a share).
std::wstring VolumeRootOf(std::wstring path);

// The text with every device prefix of a path made plain: "\\?\UNC\srv\x" becomes "\\srv\x", and
// "\\?\" or "\??\" before a drive letter is dropped; a volume-GUID path keeps its prefix. Works on
// whole messages that hold several paths.
std::wstring PlainPathsInText(std::wstring_view text);

// Whether the path names only a network server ("\\server" or "\\?\UNC\server", trailing
// separators ignored) without a share.
bool IsUncServerPath(std::wstring_view path);

// Whether the path names a network share and nothing below it ("\\server\share" or
// "\\?\UNC\server\share", either separator, trailing separators ignored).
bool IsUncSharePath(std::wstring_view path);

// The form in which network paths are compared: forward slashes made back slashes, the extended
// network prefix made plain and trailing separators dropped.
std::wstring ComparablePath(std::wstring path);

// Whether two paths name the same location, ignoring letter case.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace quorl

namespace quorl::app {

// The last component of a path, ignoring trailing separators (never the first character).
std::wstring PathLeafName(std::wstring_view path);

}  // namespace quorl::app
