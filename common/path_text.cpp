#include "common/path_text.h"

#include <windows.h>

#include <algorithm>

namespace quorl {
namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool IsLetter(wchar_t c, wchar_t upper) { return c == upper || c == upper + (L'a' - L'A'); }

}  // namespace

DisplayPathPieces DisplayPathPiecesOf(std::wstring_view path) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view extended = L"\\\\?\\";
    if (path.starts_with(unc)) return {L"\\\\", path.substr(unc.size())};
    if (path.starts_with(extended)) return {{}, path.substr(extended.size())};
    return {{}, path};
}

std::wstring StripLongPathPrefix(std::wstring_view path) {
    const DisplayPathPieces pieces = DisplayPathPiecesOf(path);
    std::wstring shown;
    shown.reserve(pieces.size());
    shown += pieces.head;
    shown += pieces.rest;
    return shown;
}

std::wstring ShellPathForm(std::wstring_view path) {
    const std::wstring plain = StripLongPathPrefix(path);
    bool trimmed_by_windows = false;
    size_t start = 0;
    // The first component is skipped: a drive ("C:") or, for a network path, the empty text before
    // the server.
    while (start <= plain.size()) {
        const size_t end = std::min(plain.find_first_of(L"\\/", start), plain.size());
        const std::wstring_view component = std::wstring_view(plain).substr(start, end - start);
        const bool relative_step = component == L"." || component == L"..";
        if (start != 0 && !component.empty() && !relative_step &&
            (component.back() == L'.' || component.back() == L' ')) {
            trimmed_by_windows = true;
            break;
        }
        start = end + 1;
    }
    if (!trimmed_by_windows) return plain;
    // The long form is taken literally, so its separators must be back slashes.
    std::wstring literal = plain;
    std::replace(literal.begin(), literal.end(), L'/', L'\\');
    if (literal.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + literal.substr(2);
    if (literal.size() >= 3 && literal[1] == L':' && literal[2] == L'\\') return L"\\\\?\\" + literal;
    // A relative path has no long form; it is handed on as it is.
    return plain;
}

std::wstring StripQuotes(std::wstring_view text) {
    while (!text.empty() && text.front() == L'"') text.remove_prefix(1);
    while (!text.empty() && text.back() == L'"') text.remove_suffix(1);
    return std::wstring(text);
}

std::wstring FindRepositoryRoot(std::wstring_view path) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view extended = L"\\\\?\\";
    std::wstring folder;
    if (path.starts_with(unc)) {
        folder = L"\\\\" + std::wstring(path.substr(unc.size()));
    } else if (path.starts_with(extended)) {
        folder = std::wstring(path.substr(extended.size()));
    } else {
        folder = std::wstring(path);
    }

    // Twelve levels reach far enough for any working copy a user opens, and bound the cost on a
    // slow network path that has none.
    constexpr int kMaxLevels = 12;
    for (int level = 0; level < kMaxLevels; ++level) {
        // An empty path would test "\.git", the root of whatever drive is current.
        if (folder.empty()) break;
        const std::wstring marker = folder + L"\\.git";
        if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return folder;

        std::wstring parent = folder;
        while (parent.size() >= 2 && (parent.back() == L'\\' || parent.back() == L'/')) parent.pop_back();
        const size_t slash = parent.find_last_of(L"\\/");
        // A separator at the start belongs to a root ("\\server", "\\dir"): there is nothing above.
        if (slash == std::wstring::npos || slash <= 1) break;
        parent.resize(slash);
        if (parent == folder) break;
        folder = std::move(parent);
    }
    return {};
}

std::wstring ExecutableFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return {};
    path.resize(cut);
    return path;
}

std::wstring NormalizeDropPath(std::wstring_view path) {
    // Separators first, so that a prefix written with '/' ("//?/C:/x") is recognised as well.
    std::wstring out(path);
    for (wchar_t& c : out) {
        if (c == L'/') c = L'\\';
    }
    if (out.starts_with(L"\\\\?\\UNC\\")) {
        out = L"\\\\" + out.substr(8);
    } else if (out.starts_with(L"\\\\?\\")) {
        out.erase(0, 4);
    }
    while (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}

std::wstring VolumeRootOf(std::wstring path) {
    if (path.size() > 8 && path.starts_with(L"\\\\?\\UNC\\")) {
        path = L"\\\\" + path.substr(8);
    } else if (path.size() > 4 && path.starts_with(L"\\\\?\\")) {
        path.erase(0, 4);
    }
    if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':') {
        // "C:foo" is relative to the drive's current folder and names no root. Either separator
        // after the colon gives the one root form, so that "C:/x" and "C:\y" share one volume.
        if (path[2] != L'\\' && path[2] != L'/') return std::wstring();
        return path.substr(0, 2) + L'\\';
    }
    if (path.size() >= 5 && path.starts_with(L"\\\\")) {
        const size_t server_end = path.find(L'\\', 2);
        if (server_end == std::wstring::npos || server_end + 1 >= path.size()) return std::wstring();
        const size_t share_end = path.find(L'\\', server_end + 1);
        return share_end == std::wstring::npos ? path : path.substr(0, share_end);
    }
    return std::wstring();
}

std::wstring PlainPathsInText(std::wstring_view input) {
    std::wstring text(input);
    for (const std::wstring_view prefix : {std::wstring_view(L"\\\\?\\"), std::wstring_view(L"\\??\\")}) {
        size_t search = 0;
        for (;;) {
            const size_t found = text.find(prefix, search);
            if (found == std::wstring::npos) break;
            const size_t after = found + prefix.size();
            const size_t rest = text.size() - after;
            if (rest >= 4 && IsLetter(text[after], L'U') && IsLetter(text[after + 1], L'N') &&
                IsLetter(text[after + 2], L'C') && text[after + 3] == L'\\') {
                text.replace(found, prefix.size() + 4, L"\\\\");
                search = found + 2;
            } else if (rest >= 3 && text[after + 1] == L':' && text[after + 2] == L'\\') {
                text.erase(found, prefix.size());
                search = found;
            } else {
                search = after;
            }
        }
    }
    return text;
}

namespace {

// The part of a network path after its "\\" or "\\?\UNC\" prefix, with trailing separators
// removed; false for a path of neither form.
bool UncRestOf(std::wstring_view path, std::wstring_view& rest) {
    if (path.starts_with(L"\\\\?\\")) {
        // The extended form names a server only through "UNC\"; "\\?\C:\" is a drive.
        const std::wstring_view after = path.substr(4);
        if (after.size() < 4 || !IsLetter(after[0], L'U') || !IsLetter(after[1], L'N') || !IsLetter(after[2], L'C') ||
            after[3] != L'\\') {
            return false;
        }
        rest = after.substr(4);
    } else if (path.starts_with(L"\\\\")) {
        rest = path.substr(2);
    } else {
        return false;
    }
    while (!rest.empty() && (rest.back() == L'\\' || rest.back() == L'/')) rest.remove_suffix(1);
    return true;
}

}  // namespace

bool IsUncServerPath(std::wstring_view path) {
    std::wstring_view rest;
    return UncRestOf(path, rest) && !rest.empty() && rest.find_first_of(L"\\/") == std::wstring_view::npos;
}

bool IsUncSharePath(std::wstring_view path) {
    std::wstring_view rest;
    if (!UncRestOf(path, rest)) return false;
    const size_t separator = rest.find_first_of(L"\\/");
    if (separator == 0 || separator == std::wstring_view::npos || separator + 1 >= rest.size()) return false;
    return rest.find_first_of(L"\\/", separator + 1) == std::wstring_view::npos;
}

std::wstring ComparablePath(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    if (path.size() > unc.size() - 1 && EqualIgnoringCase(std::wstring_view(path).substr(0, unc.size()), unc)) {
        path.replace(0, unc.size(), L"\\\\");
    }
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return EqualIgnoringCase(ComparablePath(a), ComparablePath(b)); }

}  // namespace quorl

namespace quorl::app {

std::wstring PathLeafName(std::wstring_view path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return std::wstring(path);
    return std::wstring(path.substr(slash + 1));
}

}  // namespace quorl::app
