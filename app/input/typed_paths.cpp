/*
 * Cleans typed text into a location, with the resolver's rules applied before the plain trimming.
 */
#include "app/input/typed_paths.h"

#include "app/panes/typed_location.h"

namespace quorl {
namespace {

constexpr wchar_t kDefaultTypedPath[] = L"C:\\";

}  // namespace

std::wstring TrimTypedPath(std::wstring text) {
    const auto trimmed = [](wchar_t c) { return c == L' ' || c == L'"'; };
    size_t first = 0;
    while (first < text.size() && trimmed(text[first])) ++first;
    size_t end = text.size();
    while (end > first && trimmed(text[end - 1])) --end;
    // Text made up of just spaces and quotes ends here too, as both scans meet.
    if (first == end) return kDefaultTypedPath;
    text = text.substr(first, end - first);
    // Windows reads a bare "D:" as the current folder of that drive, not its root.
    if (text.size() == 2 && text[1] == L':') text += L'\\';
    return text;
}

std::wstring NormalizeTypedLocation(std::wstring_view text, bool* recognised) {
    const TypedLocation location = ResolveTypedLocation(text);
    if (recognised != nullptr) *recognised = location.resolved;
    if (!location.resolved) return TrimTypedPath(std::wstring(text));
    const std::wstring& resolved = location.text;
    // The empty text has to skip the trimming, which would turn it into "C:\".
    if (resolved.empty() || (resolved.size() > 5 && resolved.starts_with(L"quorl:"))) return resolved;
    return TrimTypedPath(resolved);
}


}  // namespace quorl
