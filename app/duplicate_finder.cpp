/*
 * Cleans the finder's state after deletions and supplies the size and drive root rules of a scan.
 * DropDuplicatePaths tests each stored path against the deleted ones, first in the size
 * candidates, then in the groups, whose sizes are checked last.
 */
#include "app/duplicate_finder.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace quorl::app {

uint64_t DuplicateScanMinSize(int32_t scope) { return scope == 0 ? 1024 : 1048576; }

std::wstring DriveRootFromPath(std::wstring_view text) {
    if (text.size() >= 2 && text[1] == L':') {
        std::wstring root(1, static_cast<wchar_t>(std::towupper(text[0])));
        root += L":\\";
        return root;
    }
    return std::wstring(text);
}

namespace {

// The long-path prefix and a trailing separator do not make another file.
std::wstring_view Plain(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    return path;
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// The character after the base must be a separator: "C:\a" covers "C:\a\b" but not "C:\ab". A root
// such as "C:\" keeps its own separator, so the base's last character is tested too.
bool IsAtOrBeneath(std::wstring_view path, std::wstring_view base) {
    path = Plain(path);
    base = Plain(base);
    if (base.empty() || path.size() < base.size() || !EqualIgnoringCase(path.substr(0, base.size()), base)) return false;
    return path.size() == base.size() || base.back() == L'\\' || path[base.size()] == L'\\';
}

}  // namespace

void DropDuplicatePaths(DuplicateFinderState& state, const std::vector<std::wstring>& paths) {
    const auto gone = [&paths](const std::wstring& file) {
        return std::any_of(paths.begin(), paths.end(),
                           [&file](const std::wstring& path) { return !path.empty() && IsAtOrBeneath(file, path); });
    };
    for (auto it = state.candidates.begin(); it != state.candidates.end();) {
        std::erase_if(it->second, gone);
        // erase returns the next valid iterator; advancing the erased one would be undefined.
        it = it->second.empty() ? state.candidates.erase(it) : std::next(it);
    }
    for (std::vector<std::wstring>& group : state.groups) std::erase_if(group, gone);
    // Runs after the removal above, so a pair that just lost one file goes as well.
    std::erase_if(state.groups, [](const std::vector<std::wstring>& group) { return group.size() < 2; });
}

}  // namespace quorl::app
