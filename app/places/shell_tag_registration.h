#pragma once

// The per-user registration of File Explorer's "Quorl tags" menu: the COM server's LocalServer32
// key, the cascading verb for files and for folders with one sub-command per tag, and the tag
// icons, small discs in each tag's colour drawn into a folder of the program's own. The running
// primary keeps all of it in line with the setting "shell_tag_menu" and the current tags.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"

namespace quorl::app {

// The registry and file calls the writer makes, so that a test can write under a root key of its
// own and fail single steps. Reading back and deleting icon files go to the system directly.
struct ShellTagRegistryOps {
    LONG (*create_key)(HKEY parent, const wchar_t* sub_key, DWORD reserved, wchar_t* class_name, DWORD options,
                       REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* out, DWORD* disposition) = nullptr;
    LONG (*set_value)(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data,
                      DWORD bytes) = nullptr;
    LONG (*delete_tree)(HKEY parent, const wchar_t* sub_key) = nullptr;
    HANDLE (*create_file)(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                          DWORD disposition, DWORD flags, HANDLE template_file) = nullptr;
    HKEY root = nullptr;
};

// RegCreateKeyExW, RegSetValueExW, SHDeleteKeyW and CreateFileW over `root`.
ShellTagRegistryOps SystemShellTagRegistryOps(HKEY root);

inline constexpr wchar_t kShellTagClassIdText[] = L"{A2D41CF7-62E1-49F4-BCE9-3624D44FB779}";
inline constexpr wchar_t kShellTagClassKey[] = L"Software\\Classes\\CLSID\\{A2D41CF7-62E1-49F4-BCE9-3624D44FB779}";
inline constexpr wchar_t kShellTagFilesVerbKey[] = L"Software\\Classes\\*\\shell\\QuorlTags";
inline constexpr wchar_t kShellTagFoldersVerbKey[] = L"Software\\Classes\\Directory\\shell\\QuorlTags";

// "quorl.tag." followed by the id: the sub-command's key name, which Explorer hands the Command.
std::wstring TagVerbName(const std::wstring& id);

// The tag's name as the sub-command's "MUIVerb". Explorer reads a text that begins with "@" as an
// indirect string and loads a resource from the module it names; a word joiner in front keeps a
// tag named "@..." a plain, harmless text.
std::wstring ShellTagMenuText(const std::wstring& name);

// One value to write: the default value when `name` is null.
struct RegistryTextValue {
    const wchar_t* name = nullptr;
    std::wstring text;
};

// Creates or opens the key and sets every value, going on after a failed one; true only when the
// key was created and every value set.
bool WriteRegistryValues(const std::wstring& key, const std::vector<RegistryTextValue>& values,
                         const ShellTagRegistryOps& ops);

// True only when the value exists as REG_SZ of exactly (length + 1) x 2 bytes with that text.
bool RegistryValueEquals(HKEY root, const std::wstring& key, const wchar_t* name,
                         const std::wstring& expected);

// The icon file for the colour 0xRRGGBB, in memory: four 32-bit images of 16, 20, 24 and 32 pixels.
std::vector<unsigned char> BuildTagIcon(uint32_t rgb);
// Writes BuildTagIcon(rgb) to the path with one WriteFile call; true when every byte was written.
bool WriteTagIcon(const std::wstring& path, uint32_t rgb, const ShellTagRegistryOps& ops);

// Deletes every "*.ico" of the folder; an empty or missing folder is success.
bool DeleteTagIcons(const std::wstring& icons);

bool RegisterShellTagMenu(const std::vector<TagEntry>& tags, const std::wstring& exe, const std::wstring& label,
                          const std::wstring& icons, const ShellTagRegistryOps& ops);
bool VerifyShellTagMenu(const std::vector<TagEntry>& tags, const std::wstring& exe, const std::wstring& label,
                        const std::wstring& icons, HKEY root);
bool UnregisterShellTagMenu(const std::wstring& icons, const ShellTagRegistryOps& ops);

// A 64-bit digest of everything the entries depend on; compared only within one process.
uint64_t ShellTagMenuSignature(const std::wstring& exe, const std::wstring& label, const std::vector<TagEntry>& tags);

// Local AppData + "\Quorl\tagicons"; empty when the known folder cannot be had.
std::wstring TagIconFolder();
// GetModuleFileNameW(null); empty when it fails or does not fit 1040 units.
std::wstring ModuleFilePath();

// What the sync remembers between ticks.
struct ShellTagMenuSyncState {
    uint64_t next_sync = 0;
    uint64_t registered_signature = 0;
    bool registration_known = false;
};

// What one sync looks at and calls.
struct ShellTagMenuSyncInputs {
    bool persist_enabled = true;
    bool shell_tag_menu = false;
    bool test_instance = false;
    const std::vector<TagEntry>* tags = nullptr;
    std::wstring exe;
    std::wstring label;
    std::wstring icons;
    ShellTagRegistryOps ops;
    HRESULT (*run_server)() = nullptr;
    void (*stop_server)() = nullptr;
};

// Every 2 seconds: with the setting on, runs the server and makes the registration exactly right
// (rewriting it when anything it depends on changed or it was damaged); with it off, stops the
// server and removes the registration once.
void SyncShellTagMenu(ShellTagMenuSyncState& sync, const ShellTagMenuSyncInputs& inputs, uint64_t now);

}  // namespace quorl::app
