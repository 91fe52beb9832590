/*
 * Compares two path lists as multisets: both are sorted by one ordering, then checked position by
 * position, so a path listed twice must appear twice in the other list too.
 */
#include "app/file_tools/path_sets.h"

#include <windows.h>

#include <algorithm>

namespace quorl {

namespace {

int ComparePathsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE);
}

}  // namespace

// Taking the lists by value lets the sorts leave the caller's order alone.
bool SamePathSets(std::vector<std::wstring> a, std::vector<std::wstring> b) {
    if (a.size() != b.size()) return false;
    const auto less = [](const std::wstring& x, const std::wstring& y) { return ComparePathsIgnoringCase(x, y) == CSTR_LESS_THAN; };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    for (size_t i = 0; i < a.size(); ++i) {
        if (ComparePathsIgnoringCase(a[i], b[i]) != CSTR_EQUAL) return false;
    }
    return true;
}

}  // namespace quorl
