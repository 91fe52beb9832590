/*
 * Reads class information from the user's and the machine's registry roots, with the user's side
 * asked first. JoinKey builds the paths, ReadStringValue is the common way to read text, and
 * ReadClassValue and ProgIdsForExtension build on both. Missing keys and values are ordinary here:
 * they come back as false, an empty text or a shorter list.
 */
#include "app/integration/registry_roots.h"

#include <algorithm>
#include <iterator>

namespace quorl::app::sysctx {

namespace {

constexpr DWORD kExpandedTextCapacity = 520;

// The text with environment variables expanded, when that fits 520 characters; else unchanged.
std::wstring ExpandRegistryText(const std::wstring& text) {
    wchar_t expanded[kExpandedTextCapacity];
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded, kExpandedTextCapacity);
    // The length counts the terminator, so a result of 519 characters still fits and a longer one
    // returns the text unexpanded.
    if (length == 0 || length > kExpandedTextCapacity) return text;
    return std::wstring(expanded);
}

bool SameProgIdIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

// The machine's key is tried when the user's cannot be opened. An existing user key is therefore
// the one returned, even if it lacks the value the caller wants; ReadClassValue is the one that
// looks further.
bool RegistryRoots::OpenClassKey(std::wstring_view relative, common::UniqueRegKey& key) const {
    const std::wstring user = JoinKey(userClassesKey, relative);
    if (RegOpenKeyExW(userRoot, user.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS) return true;
    const std::wstring machine = JoinKey(machineClassesKey, relative);
    return RegOpenKeyExW(machineRoot, machine.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::wstring JoinKey(std::wstring_view prefix, std::wstring_view relative) {
    // Either part may be empty, and then no backslash is added, since a leading or trailing one
    // would not name the same key.
    if (prefix.empty()) return std::wstring(relative);
    if (relative.empty()) return std::wstring(prefix);
    std::wstring joined(prefix);
    joined += L'\\';
    joined += relative;
    return joined;
}

// Leaves the output untouched when it returns false, so callers can keep a default in it. A null
// name reads the key's default value.
bool ReadStringValue(HKEY key, const wchar_t* name, std::wstring& out) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // The extra character leaves room for data with an odd byte count: 7 bytes give 4 characters,
    // or 8 bytes. A value that outgrows the buffer between the two queries makes the second one
    // fail.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) != ERROR_SUCCESS) {
        return false;
    }
    // Values stored without a terminator, or with text after one, read alike.
    text.resize(std::min(text.find(L'\0'), text.size()));
    out = type == REG_EXPAND_SZ ? ExpandRegistryText(text) : std::move(text);
    return true;
}

std::wstring ReadClassValue(const RegistryRoots& roots, std::wstring_view relative, const wchar_t* name) {
    const struct {
        HKEY root;
        const std::wstring& classes;
    } scopes[] = {{roots.userRoot, roots.userClassesKey}, {roots.machineRoot, roots.machineClassesKey}};
    for (const auto& scope : scopes) {
        common::UniqueRegKey key;
        const std::wstring path = JoinKey(scope.classes, relative);
        if (RegOpenKeyExW(scope.root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) continue;
        // A user key with an empty or missing value does not hide the machine's value.
        std::wstring value;
        if (ReadStringValue(key.Get(), name, value) && !value.empty()) return value;
    }
    return std::wstring();
}

std::vector<std::wstring> EnumSubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        const LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // A name too long for the buffer is skipped and the next index tried; any other failure,
        // including the normal end of the list, stops the loop with the names gathered so far.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

// Gives at most two ids, the user's explicit choice before the registered default, so callers that
// take the first one follow the choice. An empty fileExtsKey leaves the choice out.
std::vector<std::wstring> ProgIdsForExtension(const RegistryRoots& roots, const std::wstring& extension) {
    std::wstring chosen;
    if (!roots.fileExtsKey.empty()) {
        common::UniqueRegKey choice;
        const std::wstring path = JoinKey(JoinKey(roots.fileExtsKey, extension), L"UserChoice");
        if (RegOpenKeyExW(roots.userRoot, path.c_str(), 0, KEY_READ, choice.Put()) == ERROR_SUCCESS) {
            ReadStringValue(choice.Get(), L"ProgId", chosen);
        }
    }
    const std::wstring registered = ReadClassValue(roots, extension, nullptr);
    std::vector<std::wstring> ids;
    if (!chosen.empty()) ids.push_back(chosen);
    // If both name the same ProgId, in whatever case, it is listed once.
    if (!registered.empty() && (ids.empty() || !SameProgIdIgnoringCase(ids.front(), registered))) ids.push_back(registered);
    return ids;
}

}  // namespace quorl::app::sysctx
