#pragma once

// Comparing texts the way the file system compares names: ordinal, with the system's own upper-case
// table for every letter, not only ASCII.

#include <windows.h>

#include <string_view>

namespace quorl::common {

// True when the two texts are equal ignoring letter case.
inline bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The order of the two texts ignoring letter case: -1, 0 or 1.
inline int CompareIgnoringCase(std::wstring_view a, std::wstring_view b) {
    switch (CompareStringOrdinal(a.empty() ? L"" : a.data(), static_cast<int>(a.size()), b.empty() ? L"" : b.data(),
                                 static_cast<int>(b.size()), TRUE)) {
        case CSTR_LESS_THAN:
            return -1;
        case CSTR_GREATER_THAN:
            return 1;
        default:
            return 0;
    }
}

}  // namespace quorl::common
