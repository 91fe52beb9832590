#include "app/shell_menus/shell_verbs.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/unique_handle.h"

namespace quorl::app {
namespace {

// A string value of an open key; empty when it is missing or not a string.
std::wstring VerbKeyString(HKEY key, const wchar_t* subkey, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr,
                     &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return std::wstring();
    }
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, text.data(),
                     &bytes) != ERROR_SUCCESS) {
        return std::wstring();
    }
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// The names of the subkeys (values when `values` is set) of a key; empty when it cannot be opened.
std::vector<std::wstring> VerbKeyNames(HKEY root, const std::wstring& path, bool values) {
    std::vector<std::wstring> names;
    common::UniqueRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return names;
    for (DWORD index = 0; index < 4096; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        const LONG result = values ? RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr)
                                   : RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) break;
        if (length > 0) names.emplace_back(name, length);
    }
    return names;
}

// The two halves of the classes view, the user's first: what HKEY_CLASSES_ROOT shows on Windows,
// read directly because not every system merges the user's half into it.
struct ClassesRoot {
    HKEY root;
    const wchar_t* prefix;
};
const ClassesRoot kClassesRoots[] = {{HKEY_CURRENT_USER, L"Software\\Classes\\"},
                                         {HKEY_LOCAL_MACHINE, L"Software\\Classes\\"}};

// The default value of a class key, the user's when it has one.
std::wstring ClassDefaultValue(const std::wstring& classKey) {
    for (const ClassesRoot& classes : kClassesRoots) {
        std::wstring value = VerbKeyString(classes.root, (classes.prefix + classKey).c_str(), nullptr);
        if (!value.empty()) return value;
    }
    return std::wstring();
}

void AddClassVerbs(const std::wstring& classKey, std::vector<ShellVerb>& verbs) {
    if (classKey.empty()) return;
    for (const ClassesRoot& classes : kClassesRoots) {
        const std::wstring shell = classes.prefix + classKey + L"\\shell";
        for (std::wstring& name : VerbKeyNames(classes.root, shell, false)) {
            ShellVerb verb;
            const std::wstring verbKey = shell + L"\\" + name;
            verb.text = VerbKeyString(classes.root, verbKey.c_str(), L"MUIVerb");
            if (verb.text.empty()) verb.text = VerbKeyString(classes.root, verbKey.c_str(), nullptr);
            verb.command = VerbKeyString(classes.root, (verbKey + L"\\command").c_str(), nullptr);
            verb.verb = std::move(name);
            verbs.push_back(std::move(verb));
        }
    }
}

void AddOpenWith(const std::wstring& classKey, const wchar_t* list, bool values, std::vector<ShellVerb>& verbs) {
    for (const ClassesRoot& classes : kClassesRoots) {
        for (std::wstring& program : VerbKeyNames(classes.root, classes.prefix + classKey + list, values)) {
            ShellVerb entry;
            entry.verb = std::move(program);
            entry.openWith = true;
            verbs.push_back(std::move(entry));
        }
    }
}

// The class key that stands behind one of the program's own context-menu keys.
std::wstring ClassKeyOf(const std::wstring& key) {
    if (key == L":bg") return L"Directory\\Background";
    if (key == L":folder") return L"Directory";
    if (key == L":drive") return L"Drive";
    if (key.starts_with(L":")) return std::wstring();
    return key;
}

}  // namespace

std::vector<ShellVerb> EnumerateShellVerbs(const std::wstring& key) {
    std::vector<ShellVerb> verbs;
    const std::wstring classKey = ClassKeyOf(key);
    if (classKey.empty() || classKey.find(L'\\') == 0) return verbs;
    AddClassVerbs(classKey, verbs);
    if (classKey.starts_with(L".")) {
        // An extension names its class in its default value; the class holds most verbs.
        const std::wstring progId = ClassDefaultValue(classKey);
        if (!progId.empty() && progId.find(L'\\') == std::wstring::npos) AddClassVerbs(progId, verbs);
        AddOpenWith(classKey, L"\\OpenWithList", false, verbs);
        AddOpenWith(classKey, L"\\OpenWithProgids", true, verbs);
    }
    std::stable_sort(verbs.begin(), verbs.end(), [](const ShellVerb& a, const ShellVerb& b) {
        if (a.openWith != b.openWith) return !a.openWith;
        return _wcsicmp(a.verb.c_str(), b.verb.c_str()) < 0;
    });
    // A verb that the extension and its class both have is listed once, as the extension has it;
    // an Open-with program once.
    std::vector<ShellVerb> unique;
    for (ShellVerb& verb : verbs) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&verb](const ShellVerb& kept) {
            return kept.openWith == verb.openWith && _wcsicmp(kept.verb.c_str(), verb.verb.c_str()) == 0;
        });
        if (!seen) unique.push_back(std::move(verb));
    }
    return unique;
}

bool ReadShellVerbCache(ShellVerbMap& out) {
    out.clear();
    return false;
}

}  // namespace quorl::app
