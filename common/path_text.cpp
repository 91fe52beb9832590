#include "common/path_text.h"

namespace quorl {

std::wstring StripLongPathPrefix(std::wstring_view path) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view extended = L"\\\\?\\";
    if (path.size() > unc.size() && path.substr(0, unc.size()) == unc) {
        return L"\\\\" + std::wstring(path.substr(unc.size()));
    }
    if (path.size() >= extended.size() && path.substr(0, extended.size()) == extended) {
        return std::wstring(path.substr(extended.size()));
    }
    return std::wstring(path);
}

}  // namespace quorl

namespace quorl::app {

std::wstring PathLeafName(std::wstring_view path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return std::wstring(path);
    return std::wstring(path.substr(slash + 1));
}

}  // namespace quorl::app
