/*
 * Turns typed text into a location and reduces a path to the root of its volume.
 * NormalizeTypedLocation first asks ResolveTypedLocation, then passes either its answer or the raw
 * text through TrimTypedPath.
 */
#include "app/typed_paths.h"

#include "app/typed_location.h"

namespace quorl {
namespace {

constexpr wchar_t kDefaultTypedPath[] = L"C:\\";

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::wstring TrimTypedPath(std::wstring text) {
    const auto trimmed = [](wchar_t c) { return c == L' ' || c == L'"'; };
    size_t first = 0;
    while (first < text.size() && trimmed(text[first])) ++first;
    size_t end = text.size();
    while (end > first && trimmed(text[end - 1])) --end;
    // Text made only of spaces and quotes falls back to the default folder, so the result is never
    // empty.
    if (first == end) return kDefaultTypedPath;
    text = text.substr(first, end - first);
    // A bare drive gets its root, since "D:" alone would mean the current folder on D.
    if (text.size() == 2 && text[1] == L':') text += L'\\';
    return text;
}

std::wstring NormalizeTypedLocation(std::wstring_view text, bool* recognised) {
    const TypedLocation location = ResolveTypedLocation(text);
    if (recognised != nullptr) *recognised = location.resolved;
    if (!location.resolved) return TrimTypedPath(std::wstring(text));
    const std::wstring& resolved = location.text;
    // These skip the trimming, which would turn an empty answer into "C:\" and strip quotes or
    // spaces that belong to a "quorl:" argument.
    if (resolved.empty() || (resolved.size() > 5 && resolved.starts_with(L"quorl:"))) return resolved;
    return TrimTypedPath(resolved);
}

// Extended prefixes are removed first, so "\\?\UNC\srv\data\x" and "\\srv\data\x" both give
// "\\srv\data". A drive root ends in a backslash, a share root doesn't; empty means no root was
// found.
std::wstring VolumeRootOf(std::wstring path) {
    if (path.size() > 8 && path.starts_with(L"\\\\?\\UNC\\")) {
        path = L"\\\\" + path.substr(8);
    } else if (path.size() > 4 && path.starts_with(L"\\\\?\\")) {
        path.erase(0, 4);
    }
    if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':') {
        // "C:foo" is relative to the drive's current folder and names no root. Either separator
        // after the colon gives the one root form, so that "C:/x" and "C:\y" share one volume.
        if (path[2] != L'\\' && path[2] != L'/') return std::wstring();
        return path.substr(0, 2) + L'\\';
    }
    if (path.size() >= 5 && path.starts_with(L"\\\\")) {
        const size_t server_end = path.find(L'\\', 2);
        if (server_end == std::wstring::npos || server_end + 1 >= path.size()) return std::wstring();
        const size_t share_end = path.find(L'\\', server_end + 1);
        return share_end == std::wstring::npos ? path : path.substr(0, share_end);
    }
    return std::wstring();
}

}  // namespace quorl
