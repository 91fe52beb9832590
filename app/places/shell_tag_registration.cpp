/*
 * Writes, checks and removes the registry keys and icon files behind Explorer's tag menu.
 * Registering is a full rebuild: the old keys and icons go first, then the COM server key, both
 * verb keys and one sub-command per listed tag are written, and finally everything is read back.
 * Writes and key deletions go through the caller's ops table, while reads and icon deletions call
 * the system directly. Success is reported only when no step failed, so the caller can simply run
 * the rebuild again.
 */
#include "app/places/shell_tag_registration.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "app/places/tag_id.h"
#include "common/unique_handle.h"

namespace quorl::app {

namespace {

LONG SystemCreateKey(HKEY parent, const wchar_t* sub_key, DWORD reserved, wchar_t* class_name, DWORD options,
                     REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* out, DWORD* disposition) {
    return RegCreateKeyExW(parent, sub_key, reserved, class_name, options, access, security, out, disposition);
}

LONG SystemSetValue(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes) {
    return RegSetValueExW(key, name, reserved, type, data, bytes);
}

LONG SystemDeleteTree(HKEY parent, const wchar_t* sub_key) {
    return static_cast<LONG>(SHDeleteKeyW(parent, sub_key));
}

HANDLE SystemCreateFile(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                        DWORD disposition, DWORD flags, HANDLE template_file) {
    return CreateFileW(path, access, share, security, disposition, flags, template_file);
}

constexpr const wchar_t* kShellTagVerbKeys[2] = {kShellTagFilesVerbKey, kShellTagFoldersVerbKey};

std::wstring LocalServerKey() { return std::wstring(kShellTagClassKey) + L"\\LocalServer32"; }
// The quotes keep a path with spaces in one piece: C:\My Apps\q.exe is written as "C:\My
// Apps\q.exe" --shell-tag-com.
std::wstring LocalServerCommand(const std::wstring& exe) { return L"\"" + exe + L"\" --shell-tag-com"; }
std::wstring SubCommandKey(const wchar_t* verb_key, const std::wstring& id) {
    return std::wstring(verb_key) + L"\\shell\\" + TagVerbName(id);
}
std::wstring TagIconPath(const std::wstring& icons, const std::wstring& id) { return icons + L"\\" + id + L".ico"; }
// A tag without an id or a name gets no menu entry. Register and Verify both skip by this test and
// must agree, or the read-back would look for keys that were never written.
bool ListsShellTag(const TagEntry& tag) { return !tag.id.empty() && !tag.name.empty(); }

// A key that was not there counts as deleted, which lets a first registration and a repeated
// removal succeed.
bool DeletedOrAbsent(LONG result) {
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND;
}

bool DeleteShellTagKeys(const ShellTagRegistryOps& ops) {
    bool ok = true;
    // The delete stands left of && so that it runs even after an earlier failure; with ok in
    // front, one failed key would leave the others in place.
    for (const wchar_t* key : kShellTagVerbKeys) ok = DeletedOrAbsent(ops.delete_tree(ops.root, key)) && ok;
    ok = DeletedOrAbsent(ops.delete_tree(ops.root, kShellTagClassKey)) && ok;
    return ok;
}

// RemoveDirectoryW removes only an empty folder, so the icons must be deleted first. Another file
// left in it makes this fail; a folder that is already missing is fine.
bool RemoveTagIconFolder(const std::wstring& icons) {
    if (RemoveDirectoryW(icons.c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

ShellTagRegistryOps SystemShellTagRegistryOps(HKEY root) {
    ShellTagRegistryOps ops;
    ops.create_key = &SystemCreateKey;
    ops.set_value = &SystemSetValue;
    ops.delete_tree = &SystemDeleteTree;
    ops.create_file = &SystemCreateFile;
    ops.root = root;
    return ops;
}

std::wstring TagVerbName(const std::wstring& id) { return L"quorl.tag." + id; }

std::wstring ShellTagMenuText(const std::wstring& name) {
    if (!name.empty() && name[0] == L'@') return L"\u2060" + name;
    return name;
}

bool WriteRegistryValues(const std::wstring& key, const std::vector<RegistryTextValue>& values,
                         const ShellTagRegistryOps& ops) {
    common::UniqueRegKey handle;
    if (ops.create_key(ops.root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, handle.Put(), nullptr) !=
            ERROR_SUCCESS ||
        !handle) {
        return false;
    }
    bool ok = true;
    for (const RegistryTextValue& value : values) {
        // REG_SZ data is counted in bytes with the terminator: "abc" gives (3 + 1) * 2 = 8.
        // RegistryValueEquals expects exactly this size.
        const DWORD bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
        const LONG result = ops.set_value(handle.Get(), value.name, 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(value.text.c_str()), bytes);
        ok = result == ERROR_SUCCESS && ok;
    }
    return ok;
}

bool RegistryValueEquals(HKEY root, const std::wstring& key, const wchar_t* name,
                         const std::wstring& expected) {
    common::UniqueRegKey handle;
    // Reads in two steps: first type and size, which rule out most mismatches without a buffer,
    // then the text itself. A missing key or value counts as not equal, so callers treat absence
    // and damage alike.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, handle.Put()) != ERROR_SUCCESS) return false;
    const wchar_t* value_name = name;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(handle.Get(), value_name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
    const DWORD want = static_cast<DWORD>((expected.size() + 1) * sizeof(wchar_t));
    if (type != REG_SZ || bytes != want) return false;
    std::wstring text(expected.size() + 1, L'\0');
    DWORD read = bytes;
    // The value may change between the two queries, so size and type are checked again. A value
    // that has grown makes the call fail, because the buffer holds only the expected text and its
    // terminator.
    if (RegQueryValueExW(handle.Get(), value_name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) !=
            ERROR_SUCCESS ||
        read != want || type != REG_SZ) {
        return false;
    }
    return text.compare(0, expected.size(), expected) == 0 && text[expected.size()] == L'\0';
}

bool DeleteTagIcons(const std::wstring& icons) {
    // With an empty folder name the pattern would become "\*.ico" and match the root of the
    // current drive.
    if (icons.empty()) return true;
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(FindFirstFileW((icons + L"\\*.ico").c_str(), &data));
    if (!find) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    bool ok = true;
    do {
        // One icon that cannot be deleted does not stop the loop; the rest still go and the result
        // becomes false.
        ok = DeleteFileW((icons + L"\\" + data.cFileName).c_str()) != FALSE && ok;
    } while (FindNextFileW(find.Get(), &data));
    // FindNextFileW returns false both at the end and on an error, and only ERROR_NO_MORE_FILES
    // means that the whole folder was seen. Nothing may come between the loop and this call that
    // could change the last error.
    return GetLastError() == ERROR_NO_MORE_FILES && ok;
}

bool RegisterShellTagMenu(const std::vector<TagEntry>& tags, const std::wstring& exe, const std::wstring& label,
                          const std::wstring& icons, const ShellTagRegistryOps& ops) {
    if (exe.empty() || icons.empty()) return false;
    // Ids become parts of key names and icon paths, so one bad id refuses the whole call. This
    // comes before the deletions so that a refusal leaves the existing menu as it was.
    for (const TagEntry& tag : tags) {
        if (ListsShellTag(tag) && !IsValidTagId(tag.id)) return false;
    }
    if (!DeleteShellTagKeys(ops)) return false;
    // Both steps run before either result is judged. Removing the folder proves that no old icon
    // is left, on which the FileExists test below relies. A failure here returns with the keys
    // already gone, and the next sync finds them missing and rebuilds.
    const bool icons_deleted = DeleteTagIcons(icons);
    if (!RemoveTagIconFolder(icons) || !icons_deleted) return false;
    // Creates missing parent folders too; a folder that exists by now is as good as a new one.
    const int created = SHCreateDirectoryExW(nullptr, icons.c_str(), nullptr);
    if (created != ERROR_SUCCESS && created != ERROR_FILE_EXISTS && created != ERROR_ALREADY_EXISTS) return false;

    bool ok = WriteRegistryValues(LocalServerKey(), {{nullptr, LocalServerCommand(exe)}, {L"ServerExecutable", exe}}, ops);
    for (const wchar_t* verb_key : kShellTagVerbKeys) {
        const std::wstring verb(verb_key);
        // The empty SubCommands value makes the verb a cascading menu whose entries Explorer takes
        // from the verb's own "shell" subkey. "Player" keeps the verb available for a selection of
        // many items.
        ok = WriteRegistryValues(verb,
                                 {{L"MUIVerb", label},
                                  {L"Icon", exe + L",0"},
                                  {L"SubCommands", std::wstring()},
                                  {L"MultiSelectModel", L"Player"}},
                                 ops) &&
             ok;
        // DelegateExecute makes Explorer create the COM class instead of starting a command line,
        // so the default value stays empty.
        ok = WriteRegistryValues(verb + L"\\command", {{nullptr, std::wstring()}, {L"DelegateExecute", kShellTagClassIdText}},
                                 ops) &&
             ok;
        for (const TagEntry& tag : tags) {
            if (!ListsShellTag(tag)) continue;
            const std::wstring icon = TagIconPath(icons, tag.id);
            // Both verbs share one icon per tag. The folder began empty, so the files pass draws
            // the icon and the folders pass finds it.
            if (!FileExists(icon)) ok = WriteTagIcon(icon, tag.rgb, ops) && ok;
            const std::wstring sub = SubCommandKey(verb_key, tag.id);
            ok = WriteRegistryValues(sub,
                                     {{L"MUIVerb", ShellTagMenuText(tag.name)}, {L"MultiSelectModel", L"Player"}, {L"Icon", icon}},
                                     ops) &&
                 ok;
            ok = WriteRegistryValues(sub + L"\\command",
                                     {{nullptr, std::wstring()}, {L"DelegateExecute", kShellTagClassIdText}}, ops) &&
                 ok;
        }
    }
    // Failed writes do not end the loops above, but they do end the registration as a failure,
    // even if the entries would read back correctly.
    if (!ok) return false;
    return VerifyShellTagMenu(tags, exe, label, icons, ops.root);
}

// Looks only for what should exist and stops at the first mismatch. An entry left over from a
// removed tag is not noticed here; the sync catches that case because the tag list changes the
// signature.
bool VerifyShellTagMenu(const std::vector<TagEntry>& tags, const std::wstring& exe, const std::wstring& label,
                        const std::wstring& icons, HKEY root) {
    if (!RegistryValueEquals(root, LocalServerKey(), nullptr, LocalServerCommand(exe))) return false;
    if (!RegistryValueEquals(root, LocalServerKey(), L"ServerExecutable", exe)) return false;
    for (const wchar_t* verb_key : kShellTagVerbKeys) {
        const std::wstring verb(verb_key);
        if (!RegistryValueEquals(root, verb, L"MUIVerb", label) ||
            !RegistryValueEquals(root, verb, L"Icon", exe + L",0") ||
            !RegistryValueEquals(root, verb, L"SubCommands", std::wstring()) ||
            !RegistryValueEquals(root, verb, L"MultiSelectModel", L"Player") ||
            !RegistryValueEquals(root, verb + L"\\command", L"DelegateExecute", kShellTagClassIdText) ||
            !RegistryValueEquals(root, verb + L"\\command", nullptr, std::wstring())) {
            return false;
        }
        for (const TagEntry& tag : tags) {
            if (!ListsShellTag(tag)) continue;
            if (!IsValidTagId(tag.id)) return false;
            const std::wstring sub = SubCommandKey(verb_key, tag.id);
            const std::wstring icon = TagIconPath(icons, tag.id);
            if (!RegistryValueEquals(root, sub, L"MUIVerb", ShellTagMenuText(tag.name)) ||
                !RegistryValueEquals(root, sub, L"MultiSelectModel", L"Player") ||
                !RegistryValueEquals(root, sub, L"Icon", icon) || !FileExists(icon) ||
                !RegistryValueEquals(root, sub + L"\\command", L"DelegateExecute", kShellTagClassIdText) ||
                !RegistryValueEquals(root, sub + L"\\command", nullptr, std::wstring())) {
                return false;
            }
        }
    }
    return true;
}

bool UnregisterShellTagMenu(const std::wstring& icons, const ShellTagRegistryOps& ops) {
    // When the keys cannot be deleted the icons stay, so entries that remain still have their
    // pictures.
    if (!DeleteShellTagKeys(ops)) return false;
    const bool ok = DeleteTagIcons(icons);
    // An empty path means that the icon folder is unknown; removing the keys is then all there is
    // to do.
    if (icons.empty()) return ok;
    if (!RemoveTagIconFolder(icons)) return false;
    return ok;
}

}  // namespace quorl::app
