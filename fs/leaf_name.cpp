/*
 * Checks a name against the Windows naming rules in a fixed order; the first broken rule decides
 * the code returned.
 */
#include "fs/leaf_name.h"

#include <cwctype>
#include <string_view>

namespace quorl::fs {

namespace {

bool IsReservedDeviceName(std::wstring base) {
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& ch : base) ch = static_cast<wchar_t>(std::towupper(ch));
    for (const std::wstring_view name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (base == name) return true;
    }
    if (base.size() != 4) return false;
    // The size check above makes this view and base[3] valid.
    const std::wstring_view head(base.data(), 3);
    if (head != L"COM" && head != L"LPT") return false;
    const wchar_t digit = base[3];
    // Windows reserves the superscript digits one to three as well.
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

}  // namespace

int ValidateLeafName(const std::wstring& leaf) {
    if (leaf.empty()) return 1;
    for (const wchar_t ch : leaf) {
        if (ch < 32 || std::wstring_view(L"\\/:*?\"<>|").find(ch) != std::wstring_view::npos) return 2;
    }
    if (leaf.back() == L'.' || leaf.back() == L' ') return 3;
    // For "nul .txt" the part before the dot is "nul ", which becomes NUL and gives 4; a name
    // without a dot is tested whole.
    if (IsReservedDeviceName(leaf.substr(0, leaf.find(L'.')))) return 4;
    return 0;
}

}  // namespace quorl::fs
