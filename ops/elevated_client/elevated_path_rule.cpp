// The path rule of the authorized channel.

#include "ops/elevated_client/elevated_path_rule.h"

#include <string_view>

#include "ops/elevated_client/elevated_frame.h"

namespace quorl::ops {
namespace {

// Judges paths and names by their text alone, without asking the file system.
// IsSupportedAbsolutePath removes a long-form prefix, sorts the rest into drive or UNC form,
// refuses forbidden characters across the whole string and then walks the components through the
// refusal helpers. IsValidExplicitLeafName judges a single name and shares the device-name check
// with that walk. Case folding covers ASCII letters alone, so the outcome does not vary with the
// locale.
bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, judged on the part before the first dot, so that
// "CON.txt" counts as the device too.
bool IsReservedDeviceStem(std::wstring_view component) {
    // Without a dot, find gives npos and substr then takes the whole component.
    const size_t dot = component.find(L'.');
    const std::wstring_view stem = component.substr(0, dot);
    std::wstring upper(stem);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL") {
        return true;
    }
    // "com1.log" is refused through its stem "COM1", while "COM10" has five characters and passes.
    return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) && upper[3] >= L'1' &&
           upper[3] <= L'9';
}

bool IsRefusedComponent(std::wstring_view component) {
    if (component == L"." || component == L"..") return true;
    // back() needs a non-empty component, which the caller ensures by refusing empty ones first.
    // Win32 drops trailing dots and blanks, so "a." would reach the item "a".
    if (component.back() == L'.' || component.back() == L' ') return true;
    return IsReservedDeviceStem(component);
}

bool IsPipeShare(std::wstring_view component) {
    const std::wstring_view stem = component.substr(0, component.find(L'.'));
    if (stem.size() != 4) return false;
    std::wstring upper(stem);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return upper == L"PIPE";
}

}  // namespace

bool IsSupportedAbsolutePath(std::wstring path) {
    if (path.empty() || path.size() > elevated::kMaxStringUnits) return false;
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        // The prefix has 8 characters, so "\\?\UNC\srv\share" becomes "\\srv\share".
        path = L"\\\\" + path.substr(8);
    } else if (path.starts_with(L"\\\\?\\")) {
        path.erase(0, 4);
    }
    const bool drive = path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
    // Excluding "." and "?" here keeps out the "\\.\" device form and a second "\\?\" left over
    // after the first was removed.
    const bool unc = !drive && path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'.' &&
                     path[2] != L'?';
    if (!drive && !unc) return false;
    for (size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c < 32 || c == L'"' || c == L'*' || c == L'?' || c == L'/') return false;
        // A colon after the drive letter's own would name an alternate data stream, as in
        // "C:\a.txt:b".
        if (c == L':' && !(drive && i == 1)) return false;
    }
    std::wstring_view rest(path);
    // "C:\a\b" leaves "a\b"; "\\srv\share\x" leaves "srv\share\x", so in UNC form index 0 is the
    // server and index 1 the share.
    rest.remove_prefix(drive ? 3 : 2);
    size_t index = 0;
    size_t components = 0;
    while (!rest.empty()) {
        const size_t slash = rest.find(L'\\');
        const std::wstring_view component = rest.substr(0, slash);
        if (component.empty()) return false;
        if (IsRefusedComponent(component)) return false;
        if (unc && index == 1 && IsPipeShare(component)) return false;
        ++components;
        ++index;
        if (slash == std::wstring_view::npos) break;
        // A trailing backslash ends the path; one in the middle must be followed by a name.
        rest.remove_prefix(slash + 1);
    }
    // "C:\" passes with no components, but "\\srv\" has only a server and is refused.
    return !unc || components >= 2;
}

bool IsValidExplicitLeafName(const std::wstring& name, bool is_move, size_t source_count) {
    if (name.empty()) return true;
    if (!is_move || source_count != 1 || name.size() > elevated::kMaxStringUnits) return false;
    for (const wchar_t c : name) {
        if (c < 32) return false;
        if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
    }
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !IsReservedDeviceStem(name);
}

}  // namespace quorl::ops
