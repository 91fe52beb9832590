#include "index/engine/feed_paths.h"

#include <windows.h>

#include <cwctype>

namespace quorl::index {

namespace {

// The system's upper case of a unit below 0x80, which stays below 0x80.
wchar_t AsciiUpper(wchar_t unit) noexcept { return unit >= L'a' && unit <= L'z' ? unit - (L'a' - L'A') : unit; }

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    // Every name of a volume is asked about, and almost all differ in their first unit. Only a unit
    // below 0x80 is judged here: some above it have an upper case below it.
    if (!prefix.empty() && text[0] < 0x80 && prefix[0] < 0x80 && AsciiUpper(text[0]) != AsciiUpper(prefix[0])) {
        return false;
    }
    return CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring NormalizeFeedPath(std::wstring_view path) {
    std::wstring out;
    out.reserve(path.size());
    for (const wchar_t unit : path) out.push_back(static_cast<wchar_t>(std::towlower(unit == L'/' ? L'\\' : unit)));
    if (out.compare(0, 8, L"\\\\?\\unc\\") == 0) {
        out.replace(0, 8, L"\\\\");
    } else if (out.compare(0, 4, L"\\\\?\\") == 0) {
        out.erase(0, 4);
    }
    while (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}

bool IsChangeFeedFile(std::wstring_view path) {
    const size_t separator = path.find_last_of(L"\\/");
    const std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    if (name.size() < 12 || !StartsWithIgnoringCase(name, L"changes-")) return false;
    const size_t bin = name.find(L".bin", 8);
    if (bin == std::wstring_view::npos) return false;
    const std::wstring_view after = name.substr(bin + 4);
    return after.empty() || (after.size() == 4 && StartsWithIgnoringCase(after, L".tmp"));
}

}  // namespace quorl::index
