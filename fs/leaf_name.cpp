#include "fs/leaf_name.h"

namespace quorl::fs {

namespace {

wchar_t UpperAscii(wchar_t unit) { return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A') : unit; }

bool EqualsUpper(std::wstring_view text, std::wstring_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (UpperAscii(text[i]) != upper[i]) return false;
    }
    return true;
}

bool IsDeviceDigit(wchar_t unit) {
    // Windows takes the superscript one, two and three as the digits of COM and LPT names too.
    return (unit >= L'1' && unit <= L'9') || unit == 0x00B9 || unit == 0x00B2 || unit == 0x00B3;
}

bool IsForbiddenUnit(wchar_t unit) {
    if (unit < 32) return true;
    switch (unit) {
        case L'\\':
        case L'/':
        case L':':
        case L'*':
        case L'?':
        case L'"':
        case L'<':
        case L'>':
        case L'|':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsReservedDeviceName(std::wstring_view name) {
    std::wstring_view stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
    for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (EqualsUpper(stem, device)) return true;
    }
    if (stem.size() != 4 || !IsDeviceDigit(stem[3])) return false;
    return EqualsUpper(stem.substr(0, 3), L"COM") || EqualsUpper(stem.substr(0, 3), L"LPT");
}

int ValidateLeafName(std::wstring_view name) {
    if (name.empty()) return kLeafNameEmpty;
    for (const wchar_t unit : name) {
        if (IsForbiddenUnit(unit)) return kLeafNameForbiddenCharacter;
    }
    if (name.back() == L'.' || name.back() == L' ') return kLeafNameBadEnding;
    if (IsReservedDeviceName(name)) return kLeafNameReserved;
    return kLeafNameValid;
}

}  // namespace quorl::fs
