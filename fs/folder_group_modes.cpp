#include "fs/folder_group_modes.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "common/json.h"
#include "common/path_text.h"

namespace quorl::app {

namespace {

constexpr std::wstring_view kVirtualPrefix = L"quorl:";
constexpr uint8_t kDateGroups = 2;
// The last mode that is written to and read from the settings file.
constexpr uint8_t kLastGroupMode = 6;
// The largest mode accepted as the default; location groups make no sense for every folder.
constexpr int kLastDefaultGroupMode = 5;

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; }

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.empty() ? L"" : a.data(), static_cast<int>(a.size()), b.empty() ? L"" : b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring MemberName(int mode) { return L"folder_group_" + std::to_wstring(mode); }

// Computed once; an empty key when the known folder cannot be found, which matches no location.
const std::wstring& DownloadsKey() {
    static const std::wstring key = [] {
        PWSTR path = nullptr;
        std::wstring result;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path)) && path) {
            result = FolderGroupKey(path);
        }
        // The shell allocates the text even when the call fails.
        CoTaskMemFree(path);
        return result;
    }();
    return key;
}

}  // namespace

bool FolderKeyLess::operator()(const std::wstring& a, const std::wstring& b) const {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x == y) continue;
        if (x < 0x80 && y < 0x80) {
            if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - (L'a' - L'A'));
            if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - (L'a' - L'A'));
            if (x != y) return x < y;
            continue;
        }
        // Some units outside ASCII upper-case into it (the dotless i becomes I), so the system's
        // table decides the rest; the equal prefix does not change its answer.
        return CompareStringOrdinal(a.data() + i, static_cast<int>(a.size() - i), b.data() + i,
                                    static_cast<int>(b.size() - i), TRUE) == CSTR_LESS_THAN;
    }
    return a.size() < b.size();
}

bool FitsInFolderKey(std::wstring_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        const wchar_t unit = path[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::wstring FolderGroupKey(std::wstring_view location) {
    if (location.starts_with(kVirtualPrefix)) {
        std::wstring_view word = location.substr(kVirtualPrefix.size());
        word = word.substr(0, word.find(L':'));
        std::wstring lowered(word);
        for (wchar_t& c : lowered) c = AsciiLower(c);
        if (lowered == L"recent") return L"quorl:recent";
        if (lowered == L"search" || lowered == L"saved-search") return L"quorl:search";
        if (lowered == L"tag") return L"quorl:tag";
        if (lowered == L"recycle") return L"quorl:recycle";
        return {};
    }
    // The strict readers of app.json stop at a lone \u escape, and every folder written after it
    // in the same member would lose its mode.
    if (!FitsInFolderKey(location)) return {};
    std::wstring key = StripLongPathPrefix(location);
    for (wchar_t& c : key) {
        if (c == L'/') c = L'\\';
    }
    while (key.size() > 3 && key.back() == L'\\') key.pop_back();
    const bool drive = key.size() >= 3 && key[1] == L':' && key[2] == L'\\';
    const bool unc = key.starts_with(L"\\\\");
    if (!drive && !unc) return {};
    return key;
}

uint8_t DefaultGroupModeForFolder(std::wstring_view location) {
    const std::wstring key = FolderGroupKey(location);
    if (key == L"quorl:recent" || key == L"quorl:recycle") return kDateGroups;
    const std::wstring& downloads = DownloadsKey();
    if (!key.empty() && !downloads.empty() && EqualIgnoringCase(key, downloads)) return kDateGroups;
    return 0;
}

uint8_t FolderGroupModeFor(const FolderGroupModes& modes, std::wstring_view location) {
    const std::wstring key = FolderGroupKey(location);
    if (key.empty()) return DefaultGroupModeForFolder(location);
    const auto found = modes.modes.find(key);
    if (found != modes.modes.end()) return found->second;
    // The user's default is for real folders; the program's own locations keep their built-in mode.
    if (!modes.has_default || key.starts_with(kVirtualPrefix)) return DefaultGroupModeForFolder(location);
    return modes.default_mode;
}

bool SetFolderGroupMode(FolderGroupModes& modes, std::wstring_view location, uint8_t mode) {
    std::wstring key = FolderGroupKey(location);
    if (key.empty()) return false;
    const auto [position, inserted] = modes.modes.try_emplace(std::move(key), mode);
    if (inserted) return true;
    if (position->second == mode) return false;
    position->second = mode;
    return true;
}

void SetDefaultFolderGroupMode(FolderGroupModes& modes, uint8_t mode) {
    modes.default_mode = mode;
    modes.has_default = true;
    std::erase_if(modes.modes, [](const auto& item) { return !item.first.starts_with(kVirtualPrefix); });
}

void LoadFolderGroupModes(FolderGroupModes& modes, std::wstring_view app_json) {
    modes.modes.clear();
    modes.has_default = false;
    for (int mode = 0; mode <= kLastGroupMode; ++mode) {
        for (const std::wstring& location : JsonGetStringArray(app_json, MemberName(mode))) {
            std::wstring key = FolderGroupKey(location);
            if (key.empty()) continue;
            // A folder listed under two modes takes the later one.
            modes.modes.insert_or_assign(std::move(key), static_cast<uint8_t>(mode));
        }
    }
    const int64_t found = JsonFindMemberIn(app_json, L"folder_group_default");
    if (found < 0) return;
    size_t position = static_cast<size_t>(found);
    bool negative = false;
    if (position < app_json.size() && app_json[position] == L'-') {
        negative = true;
        ++position;
    }
    if (position >= app_json.size() || app_json[position] < L'0' || app_json[position] > L'9') return;
    // Only small values matter, so the number stops growing once it is out of range.
    int value = 0;
    while (position < app_json.size() && app_json[position] >= L'0' && app_json[position] <= L'9') {
        if (value <= kLastDefaultGroupMode) value = value * 10 + (app_json[position] - L'0');
        ++position;
    }
    if (negative) value = -value;
    if (value < 0 || value > kLastDefaultGroupMode) return;
    modes.default_mode = static_cast<uint8_t>(value);
    modes.has_default = true;
}

void SaveFolderGroupModes(const FolderGroupModes& modes, std::wstring& app_json) {
    for (int mode = 0; mode <= kLastGroupMode; ++mode) {
        app_json += L",\n  \"";
        app_json += MemberName(mode);
        app_json += L"\":[";
        bool first = true;
        for (const auto& [key, key_mode] : modes.modes) {
            if (key_mode != mode) continue;
            if (!first) app_json += L',';
            first = false;
            app_json += L'"';
            JsonAppendEscaped(key, app_json);
            app_json += L'"';
        }
        app_json += L']';
    }
    if (modes.has_default) {
        app_json += L",\n  \"folder_group_default\":";
        app_json += std::to_wstring(modes.default_mode);
    }
}

}  // namespace quorl::app
