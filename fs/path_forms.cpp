#include "fs/path_forms.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::fs {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kVirtualPrefix = L"quorl:";
constexpr DWORD kFullPathBuffer = 32768;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsPathFormSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

wchar_t FoldedUnit(wchar_t c) {
    if (c == L'/') return L'\\';
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    return c;
}

// Whether `text` begins with `prefix` (upper-case ASCII and '\') when letter case is ignored and '/'
// counts as '\'.
bool StartsWithFolded(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldedUnit(text[i]) != prefix[i]) return false;
    }
    return true;
}

// Whether `text` is `prefix` as a whole path component: equal to it, or it followed by a separator.
bool IsFoldedPrefixComponent(std::wstring_view text, std::wstring_view prefix) {
    if (!StartsWithFolded(text, prefix)) return false;
    return text.size() == prefix.size() || IsPathFormSeparator(text[prefix.size()]);
}

}  // namespace

std::wstring ToExtendedPath(std::wstring path) {
    if (path.empty()) return {};
    if (StartsWith(path, kVirtualPrefix)) return path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    if (StartsWith(path, kExtendedPrefix)) {
        // A bare drive in extended form would name the drive's current directory.
        if (path.size() == 6 && path[5] == L':') path.push_back(L'\\');
        return path;
    }
    if (path.size() == 2 && path[1] == L':') path.push_back(L'\\');
    if (path.find(L'\0') != std::wstring::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    std::vector<wchar_t> buffer(kFullPathBuffer);
    DWORD length = GetFullPathNameW(path.c_str(), kFullPathBuffer, buffer.data(), nullptr);
    if (length == 0) return {};
    if (length >= kFullPathBuffer) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    std::wstring full(buffer.data(), length);
    // "\\.\" names a device ("\\.\C:", "\\.\pipe\x", and what "NUL" or "CON" resolve to), not a
    // server: prefixed as a share it would be taken for a network path and queried as one.
    if (full == L"\\\\." || StartsWith(full, L"\\\\.\\")) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    if (full.size() > 1 && full.back() == L'\\' && full[full.size() - 2] != L':') full.pop_back();
    const bool unc = StartsWith(full, L"\\\\");
    std::wstring result;
    result.reserve(full.size() + kExtendedUncPrefix.size());
    result.append(unc ? kExtendedUncPrefix : kExtendedPrefix);
    result.append(full, unc ? 2 : 0, std::wstring::npos);
    return result;
}

std::wstring_view StripDevicePrefix(std::wstring_view path) {
    if (path.size() < 4 || !IsPathFormSeparator(path[0]) || !IsPathFormSeparator(path[3])) return path;
    // "\\?\" and "\\.\" are the Win32 device namespaces and "\??\" is the object directory they
    // both lead to. The system takes '/' for '\' in the first two; taking it so in the third as well
    // can only make a path look more remote than it is, which is the safe side of the question.
    const bool win32 = IsPathFormSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.');
    const bool native = path[1] == L'?' && path[2] == L'?';
    if (!win32 && !native) return path;
    std::wstring_view rest = path.substr(4);
    // "\\?\GLOBALROOT\??\..." reaches the same object directory through the root of the
    // namespace, and so names what the "\??\" path names.
    for (const std::wstring_view root : {std::wstring_view(L"GLOBALROOT\\??\\"), std::wstring_view(L"GLOBALROOT\\GLOBAL??\\")}) {
        if (StartsWithFolded(rest, root)) return rest.substr(root.size());
    }
    return rest;
}

bool IsUncPath(const std::wstring& path) {
    const std::wstring_view rest = StripDevicePrefix(path);
    if (rest.size() == path.size()) {
        // "\\server", "//server", and also "\\?x" or "\\.x", which name servers called "?x" and
        // ".x". Only "\\?" and "\\." alone are device roots rather than servers.
        if (path.size() < 2 || !IsPathFormSeparator(path[0]) || !IsPathFormSeparator(path[1])) return false;
        return !(path.size() == 3 && (path[2] == L'?' || path[2] == L'.'));
    }
    // The multiple UNC provider is where every network name ends up, whichever redirector serves it.
    return IsFoldedPrefixComponent(rest, L"UNC") || IsFoldedPrefixComponent(rest, L"GLOBALROOT\\DEVICE\\MUP");
}

bool IsVirtualPath(std::wstring_view path) { return StartsWith(path, kVirtualPrefix); }

std::wstring ParentDirectory(const std::wstring& path) {
    const std::wstring normalised = ToExtendedPath(path);
    if (normalised.empty()) throw std::runtime_error("Invalid directory path");
    std::wstring_view prefix;
    if (StartsWith(normalised, kExtendedUncPrefix)) {
        prefix = kExtendedUncPrefix;
    } else if (StartsWith(normalised, kExtendedPrefix)) {
        prefix = kExtendedPrefix;
    }
    std::wstring body = normalised.substr(prefix.size());
    const size_t slash = body.rfind(L'\\');
    if (body.empty() || slash == std::wstring::npos || slash == 0) return normalised;
    body.resize(slash);
    if (body.size() == 2 && body[1] == L':') body.push_back(L'\\');
    return std::wstring(prefix) + body;
}

uint32_t ReparseTagOf(const std::wstring& path) {
    const std::wstring normalised = ToExtendedPath(path);
    if (normalised.empty()) return 0;
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(
        FindFirstFileExW(normalised.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) return 0;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
}

std::wstring StripLinkExtension(const std::wstring& name) {
    if (name.size() > 3 &&
        CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".lnk", 4, TRUE) == CSTR_EQUAL) {
        return name.substr(0, name.size() - 4);
    }
    return name;
}

}  // namespace quorl::fs

namespace quorl {

bool ParseVirtualLocation(std::wstring_view text, std::wstring* kind, std::wstring* argument) {
    if (!fs::IsVirtualPath(text)) return false;
    const std::wstring_view rest = text.substr(fs::kVirtualPrefix.size());
    const size_t colon = rest.find(L':');
    if (kind) kind->assign(rest.substr(0, colon));
    if (argument) {
        if (colon == std::wstring_view::npos) {
            argument->clear();
        } else {
            argument->assign(rest.substr(colon + 1));
        }
    }
    return true;
}

}  // namespace quorl
