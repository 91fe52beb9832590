#include "app/settings/window_name.h"

namespace quorl {

namespace {

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\u3000'; }

}  // namespace

std::wstring SanitizeWindowName(std::wstring_view name) {
    std::wstring clean;
    clean.reserve(name.size());
    for (const wchar_t c : name) {
        if (c >= 0x20 && c != 0x7F) clean.push_back(c);
    }
    while (!clean.empty() && IsTrimmed(clean.back())) clean.pop_back();
    size_t lead = 0;
    while (lead < clean.size() && IsTrimmed(clean[lead])) ++lead;
    clean.erase(0, lead);
    if (clean.size() > kMaxWindowNameLength) {
        clean.resize(kMaxWindowNameLength);
        // Half a surrogate pair would show as a broken character.
        if (clean.back() >= 0xD800 && clean.back() <= 0xDBFF) clean.pop_back();
    }
    return clean;
}

}  // namespace quorl
