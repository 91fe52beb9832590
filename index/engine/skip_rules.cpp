#include <windows.h>

#include <string_view>

#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"

namespace quorl::index {

namespace {

// Names of different lengths never match, and most names are checked against every rule.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Folds only 'A' to 'Z', so that no other letter whose capital happens to be ASCII matches.
bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    const auto fold = [](wchar_t unit) { return unit >= L'A' && unit <= L'Z' ? unit - L'A' + L'a' : unit; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

constexpr std::wstring_view kWalkOwnFilePrefix = L"quorl-index";

constexpr std::wstring_view kMetafileNames[] = {L"$MFT",    L"$MFTMirr", L"$LogFile", L"$Volume",
                                                L"$AttrDef", L"$Bitmap",  L"$Boot",    L"$BadClus",
                                                L"$Secure",  L"$UpCase",  L"$Extend"};

// The index files and the change feeds, which a folder index may find in the folder it walks.
bool IsWalkOwnFileName(std::wstring_view name) {
    if (IsChangeFeedFile(name)) return true;
    return name.size() >= kWalkOwnFilePrefix.size() &&
           SameIgnoringCase(name.substr(0, kWalkOwnFilePrefix.size()), kWalkOwnFilePrefix);
}

bool IsPathSeparator(wchar_t unit) noexcept { return unit == L'\\' || unit == L'/'; }

}  // namespace

bool Engine::IsSkippedName(bool at_volume_root, std::wstring_view name) const noexcept {
    if (name == L"." || name == L"..") return true;
    if (SameIgnoringCase(name, L"$Recycle.Bin") || SameIgnoringCase(name, L"System Volume Information")) return true;
    // The component store's folders are matched in their exact spelling only.
    if (name == L"WinSxS" || name == L"servicing") return true;
    if (exclude_node_modules && SameIgnoringAsciiCase(name, L"node_modules")) return true;
    if (at_volume_root && !name.empty() && name.front() == L'$') {
        for (const std::wstring_view metafile : kMetafileNames) {
            if (SameIgnoringCase(name, metafile)) return true;
        }
    }
    return false;
}

bool Engine::IsSkippedEntryName(std::wstring_view name) const noexcept { return IsSkippedName(false, name); }

bool Engine::IsUnderExcludedPath(std::wstring_view path) const noexcept {
    for (const std::wstring& prefix : excluded_paths) {
        if (prefix.empty() || path.size() < prefix.size()) continue;
        if (CompareStringOrdinal(path.data(), static_cast<int>(prefix.size()), prefix.data(),
                                 static_cast<int>(prefix.size()), TRUE) != CSTR_EQUAL) {
            continue;
        }
        if (path.size() == prefix.size() || path[prefix.size()] == L'\\' || path[prefix.size()] == L'/') return true;
    }
    return false;
}

bool Engine::IsLeftOutOfWalk(std::wstring_view name, std::wstring_view path) const {
    return IsSkippedEntryName(name) || IsWalkOwnFileName(name) || IsUnderExcludedPath(path);
}

bool Engine::IsPathLeftOutOfWalk(std::wstring_view root, std::wstring_view path) const {
    // The walk lists the root without judging it, then judges each entry it meets on the way down.
    size_t start = root.size() < path.size() ? root.size() : path.size();
    while (start < path.size()) {
        if (IsPathSeparator(path[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        if (IsLeftOutOfWalk(path.substr(start, end - start), path.substr(0, end))) return true;
        start = end;
    }
    return false;
}

}  // namespace quorl::index
