/*
 * Rewrites a network path into one spelling, so that "//?/unc/server/share/" and "\\server\share"
 * give the same key.
 */
#include "app/panes/network_path_key.h"

#include <windows.h>

#include <algorithm>

namespace quorl {

std::wstring NormalizeNetworkPath(std::wstring_view path) {
    std::wstring key(path);
    std::replace(key.begin(), key.end(), L'/', L'\\');
    constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";
    // Slashes are already turned by now, so the prefix is recognised in either style; the size
    // check keeps the comparison inside the text.
    if (key.size() >= kExtendedUnc.size() &&
        CompareStringOrdinal(key.data(), static_cast<int>(kExtendedUnc.size()), kExtendedUnc.data(),
                             static_cast<int>(kExtendedUnc.size()), TRUE) == CSTR_EQUAL) {
        key.replace(0, kExtendedUnc.size(), L"\\\\");
    }
    while (key.size() > 3 && key.back() == L'\\') key.pop_back();
    return key;
}

}  // namespace quorl
