/*
 * Turns the ShellNew keys of the registry into a sorted list of templates. ScanShellNewKeys
 * collects the extensions of both class scopes, settles on one base key for each and gathers the
 * keys there that name a source. LoadNewTemplates drops the entries that are switched off or whose
 * program is missing, reopens the other keys to read their sources, and keeps what can make an
 * item. Precedence rests on order: the user's scope is scanned before the machine's, and both
 * duplicate checks keep the first entry they meet.
 */
#include "app/integration/new_templates.h"

#include "app/integration/sysctx_texts.h"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <set>
#include <utility>

namespace quorl::app::sysctx {

namespace {

// One ShellNew key found by the scan, before its sources are read.
struct ShellNewKeyEntry {
    std::wstring extension;
    // Below the scope's classes key: base key + "\ShellNew" or "\-ShellNew".
    std::wstring keyPath;
    // 0 is the user's classes, 1 the machine's.
    int scope = 0;
    // Found as "-ShellNew", the form in which a template is switched off.
    bool offForm = false;
    std::wstring displayText;
    std::wstring command;
    bool targetMissing = false;
};

// Refers to the key text inside the RegistryRoots it came from, so it must not outlive them.
struct ShellNewScopeKeys {
    HKEY root;
    const std::wstring& classes;
};

ShellNewScopeKeys ShellNewScope(const RegistryRoots& roots, int scope) {
    if (scope == 1) return {roots.machineRoot, roots.machineClassesKey};
    return {roots.userRoot, roots.userClassesKey};
}

std::wstring LowerExtension(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Asks for neither type nor data, so a value of any type counts, even an empty one.
bool HasShellNewValue(HKEY key, const wchar_t* name) {
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// A ShellNew key counts only when it says how to make the item.
bool HoldsShellNewSource(HKEY key) {
    for (const wchar_t* name : {L"NullFile", L"Data", L"FileName", L"Directory", L"Command", L"Handler"}) {
        if (HasShellNewValue(key, name)) return true;
    }
    return false;
}

// A text that cannot be resolved comes back with its "@", by which the caller recognises the
// failure.
std::wstring LoadShellNewIndirectText(const std::wstring& text) {
    wchar_t resolved[512];
    if (SUCCEEDED(SHLoadIndirectString(text.c_str(), resolved, static_cast<UINT>(std::size(resolved)), nullptr))) {
        return resolved;
    }
    return text;
}

// MenuText, else ItemName, else the ProgId's type name; "@" texts resolved; the extension when
// nothing readable is left.
std::wstring ShellNewDisplayText(const RegistryRoots& roots, HKEY key, const std::wstring& extension,
                                 const std::wstring& progId) {
    std::wstring text;
    std::wstring menuText;
    if (ReadStringValue(key, L"MenuText", menuText) && !menuText.empty()) {
        text = std::move(menuText);
    } else {
        std::wstring itemName;
        if (ReadStringValue(key, L"ItemName", itemName)) text = std::move(itemName);
    }
    // An "@" text gives way to the ProgId's type name when there is one, even before an attempt to
    // resolve it. Without a type name the "@" text is kept for the next step.
    if ((text.empty() || text.front() == L'@') && !progId.empty()) {
        std::wstring typeName = ReadClassValue(roots, progId, L"FriendlyTypeName");
        if (typeName.empty()) typeName = ReadClassValue(roots, progId, nullptr);
        if (!typeName.empty()) text = std::move(typeName);
    }
    if (!text.empty() && text.front() == L'@' && roots.resolveTexts) text = LoadShellNewIndirectText(text);
    // An "@" still in front means that resolving failed or is turned off by resolveTexts; the raw
    // resource reference is not shown.
    if (text.empty() || text.front() == L'@') return extension;
    return text;
}

// Looks at both forms of the key below one base key in one scope. The plain form comes first, so
// it wins over a switched-off form beside it when the caller removes duplicates.
void ScanShellNewKey(const RegistryRoots& roots, int scope, const std::wstring& extension, const std::wstring& baseKey,
                     const std::wstring& progId, std::vector<ShellNewKeyEntry>& out) {
    const ShellNewScopeKeys keys = ShellNewScope(roots, scope);
    common::UniqueRegKey classes;
    if (RegOpenKeyExW(keys.root, keys.classes.c_str(), 0, KEY_READ, classes.Put()) != ERROR_SUCCESS) return;
    for (const bool offForm : {false, true}) {
        const std::wstring path = baseKey + (offForm ? L"\\-ShellNew" : L"\\ShellNew");
        common::UniqueRegKey key;
        if (RegOpenKeyExW(classes.Get(), path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) continue;
        if (!HoldsShellNewSource(key.Get())) continue;
        ShellNewKeyEntry entry;
        entry.extension = extension;
        entry.keyPath = path;
        entry.scope = scope;
        entry.offForm = offForm;
        ReadStringValue(key.Get(), L"Command", entry.command);
        entry.displayText = ShellNewDisplayText(roots, key.Get(), extension, progId);
        entry.targetMissing = !entry.command.empty() && IsMissingProgram(entry.command);
        out.push_back(std::move(entry));
    }
}

// Every ShellNew key of every extension of both scopes, the user's first, each key path once: a
// key and its switched-off form count as one, and whichever comes first stands.
std::vector<ShellNewKeyEntry> ScanShellNewKeys(const RegistryRoots& roots) {
    // The set tells upper from lower case, so ".TXT" and ".txt" from the two scopes both get in.
    // Registry lookups ignore case, so both lead to the same keys; the identity check below
    // removes the repeats.
    std::set<std::wstring> extensions;
    for (const int scope : {0, 1}) {
        const ShellNewScopeKeys keys = ShellNewScope(roots, scope);
        common::UniqueRegKey classes;
        if (RegOpenKeyExW(keys.root, keys.classes.c_str(), 0, KEY_READ, classes.Put()) != ERROR_SUCCESS) continue;
        for (std::wstring& name : EnumSubkeyNames(classes.Get())) {
            if (name.size() > 1 && name.front() == L'.') extensions.insert(std::move(name));
        }
    }

    std::vector<ShellNewKeyEntry> found;
    for (const std::wstring& extension : extensions) {
        const std::vector<std::wstring> progIds = ProgIdsForExtension(roots, extension);
        // The first ProgId provides the type name even when the extension has no key for any of
        // them.
        std::wstring progId = progIds.empty() ? std::wstring() : progIds.front();
        std::wstring baseKey = extension;
        // Below the ProgId when the extension has a key for it; the ShellNew key right below the
        // extension is then not looked at.
        for (const std::wstring& id : progIds) {
            common::UniqueRegKey below;
            // The key may be found in either scope, and the chosen base then holds for both scans
            // below.
            if (roots.OpenClassKey(extension + L"\\" + id, below)) {
                progId = id;
                baseKey = extension + L"\\" + id;
                break;
            }
        }
        // A user's "-ShellNew" is found before the machine's "ShellNew" and displaces it as a
        // duplicate. The loader then skips the switched-off entry, and that is how a user's key
        // hides a machine template.
        ScanShellNewKey(roots, 0, extension, baseKey, progId, found);
        ScanShellNewKey(roots, 1, extension, baseKey, progId, found);
    }

    std::set<std::wstring> seen;
    std::vector<ShellNewKeyEntry> unique;
    for (ShellNewKeyEntry& entry : found) {
        const size_t cut = entry.keyPath.rfind(L'\\');
        // Cutting the last part makes both forms equal: ".txt\TxtFile\-ShellNew" and
        // ".txt\txtfile\ShellNew" both become ".txt\txtfile\shellnew". The scan builds each path
        // with a backslash, so the cut is found.
        const std::wstring identity = LowerExtension(entry.keyPath.substr(0, cut)) + L"\\shellnew";
        if (seen.insert(identity).second) unique.push_back(std::move(entry));
    }
    return unique;
}

// With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the given attributes, so no such
// file has to exist.
std::wstring ShellTypeName(const std::wstring& extension) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(extension.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES) == 0) {
        return std::wstring();
    }
    return info.szTypeName;
}

bool TemplateTextsEqual(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

struct CoTaskTemplateText {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

std::wstring TemplatesKnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
    // Takes ownership before the result is checked, so the text is freed on the failure path as
    // well.
    const std::unique_ptr<wchar_t, CoTaskTemplateText> owned(raw);
    if (FAILED(hr) || raw == nullptr) return std::wstring();
    return raw;
}

// A folder of that name does not count as a template.
bool IsTemplateFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::vector<uint8_t> ReadShellNewData(HKEY shellNewKey) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(shellNewKey, L"Data", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) {
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (RegQueryValueExW(shellNewKey, L"Data", nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) return {};
    // The second query reports the bytes it really wrote, which can be fewer than the first one
    // announced.
    bytes.resize(size);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return bytes;

    // The division drops an odd last byte: 7 bytes give 3 characters.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::copy_n(bytes.data(), text.size() * sizeof(wchar_t), reinterpret_cast<uint8_t*>(text.data()));
    // Without a terminator, find returns npos and the minimum keeps the whole text.
    text.resize(std::min(text.find(L'\0'), text.size()));
    if (text.empty()) return {};
    // The first call measures and the second converts. Since the length is passed explicitly, no
    // terminator is counted: "AB" stored with its terminator is 6 bytes, becomes 2 characters and
    // ends as 2 bytes.
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::vector<uint8_t> ansi(static_cast<size_t>(length));
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<char*>(ansi.data()),
                        length, nullptr, nullptr);
    return ansi;
}

std::wstring ResolveShellNewTemplate(const std::wstring& fileName) {
    if (fileName.empty()) return std::wstring();
    std::wstring path = fileName;
    wchar_t expanded[520];
    const DWORD length = ExpandEnvironmentStringsW(fileName.c_str(), expanded, static_cast<DWORD>(std::size(expanded)));
    // The returned length includes the terminator. 0 is a failure and more than 520 means the
    // result did not fit; in both cases the name stays unexpanded.
    if (length >= 1 && length <= std::size(expanded)) path = expanded;

    // A full path is checked as it stands and is not looked for in the template folders.
    if (!PathIsRelativeW(path.c_str())) return IsTemplateFile(path) ? path : std::wstring();
    std::vector<std::wstring> folders{TemplatesKnownFolder(FOLDERID_Templates), TemplatesKnownFolder(FOLDERID_CommonTemplates)};
    wchar_t windows[MAX_PATH];
    const UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH);
    // A length of MAX_PATH or more would be the size needed, with no usable path in the buffer.
    if (windowsLength > 0 && windowsLength < MAX_PATH) folders.push_back(std::wstring(windows) + L"\\ShellNew");
    for (const std::wstring& folder : folders) {
        // A folder that could not be found must be skipped, as joining with an empty one would
        // give a path from the root of the current drive.
        if (folder.empty()) continue;
        const std::wstring candidate = folder + L"\\" + path;
        if (IsTemplateFile(candidate)) return candidate;
    }
    return std::wstring();
}

}  // namespace quorl::app::sysctx

namespace quorl {

std::vector<app::sysctx::NewTemplate> LoadNewTemplates() {
    app::sysctx::RegistryRoots roots;
    // Ownership of machine keys matters only to the editor.
    roots.checkProtection = false;
    return LoadNewTemplates(roots);
}

std::vector<app::sysctx::NewTemplate> LoadNewTemplates(const app::sysctx::RegistryRoots& roots) {
    using app::sysctx::NewTemplate;
    std::vector<NewTemplate> templates;
    std::set<std::wstring> taken;
    for (const app::sysctx::ShellNewKeyEntry& entry : app::sysctx::ScanShellNewKeys(roots)) {
        // The scan has already dropped the machine's duplicate of such an entry, so skipping it
        // leaves the extension without that template.
        if (entry.offForm || entry.targetMissing) continue;
        // The first key of an extension stands, whatever the case of its name.
        if (!taken.insert(app::sysctx::LowerExtension(entry.extension)).second) continue;

        const app::sysctx::ShellNewScopeKeys keys = app::sysctx::ShellNewScope(roots, entry.scope);
        common::UniqueRegKey key;
        const std::wstring path = app::sysctx::JoinKey(keys.classes, entry.keyPath);
        // The scan kept no handles, so the key is opened again in the scope it was found in; one
        // that has gone since is passed over.
        if (RegOpenKeyExW(keys.root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) continue;

        NewTemplate made;
        made.extension = entry.extension;
        made.displayName = app::sysctx::StripAccelerators(entry.displayText);
        // A name equal to the extension is what the scan falls back on when it finds no readable
        // text, so the shell's type name is tried instead.
        if (roots.resolveTexts && app::sysctx::TemplateTextsEqual(made.displayName, made.extension)) {
            std::wstring typeName = app::sysctx::ShellTypeName(made.extension);
            if (!typeName.empty()) made.displayName = std::move(typeName);
        }
        made.command = entry.command;
        made.nullFile = app::sysctx::HasShellNewValue(key.Get(), L"NullFile");
        made.hasHandler = app::sysctx::HasShellNewValue(key.Get(), L"Handler");
        made.data = app::sysctx::ReadShellNewData(key.Get());
        std::wstring fileName;
        if (app::sysctx::ReadStringValue(key.Get(), L"FileName", fileName) && !fileName.empty()) {
            made.templatePath = app::sysctx::ResolveShellNewTemplate(fileName);
            if (made.templatePath.empty()) made.fileName = std::move(fileName);
        }

        if (made.displayName.empty()) continue;
        // The shortcut wizard is a handler of its own and is offered all the same; other handler
        // entries need the shell extension, and an entry needs something to make the item from.
        const bool shortcut = app::sysctx::TemplateTextsEqual(made.extension, L".lnk");
        // Stricter than the scan's test: a key with just a "Directory" value, or a "FileName" that
        // names no existing file, gets this far but is not offered.
        const bool usable = !made.hasHandler && (!made.templatePath.empty() || !made.data.empty() || made.nullFile ||
                                                 !made.command.empty());
        if (shortcut || usable) templates.push_back(std::move(made));
    }
    // Sorts by the user's locale without regard to case and with digits compared as numbers, so
    // "Type 2" comes before "Type 10".
    std::sort(templates.begin(), templates.end(), [](const NewTemplate& a, const NewTemplate& b) {
        return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE | SORT_DIGITSASNUMBERS, a.displayName.c_str(),
                               -1, b.displayName.c_str(), -1, nullptr, nullptr, 0) == CSTR_LESS_THAN;
    });
    return templates;
}

}  // namespace quorl
