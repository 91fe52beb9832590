#pragma once

// The registry context in which the system context-menu scans work: the two scopes' roots and
// classes keys (HKEY_CLASSES_ROOT is not read, because it does not show the user's classes under
// every system), the per-user extension choices and where deleted entries are kept, with the small
// readers every scan shares. None of them reports an error: what cannot be opened or read is
// absent.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::app::sysctx {

struct RegistryRoots {
    // Scope user.
    HKEY userRoot = HKEY_CURRENT_USER;
    std::wstring userClassesKey = L"Software\\Classes";
    // Scope machine.
    HKEY machineRoot = HKEY_LOCAL_MACHINE;
    std::wstring machineClassesKey = L"Software\\Classes";
    // The folder the Send to scan reads; empty for the user's Send to folder.
    std::wstring sendToFolder;
    // The user's choices of program per extension, below the user root.
    std::wstring fileExtsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
    // Where entries deleted in the editor are moved to, below each scope's root; the scans read
    // only the classes keys, so a deleted entry is never offered.
    std::wstring userDeletedKey = L"Software\\Quorl\\SystemContextMenu\\Deleted";
    std::wstring machineDeletedKey = L"Software\\Quorl\\SystemContextMenu\\Deleted";
    // Resolve "@" texts and take type names from the shell.
    bool resolveTexts = true;
    // Find out whether a machine key belongs to TrustedInstaller (the editor's concern only).
    bool checkProtection = true;

    // Opens the class key at `relative` below the classes keys for reading, the user's first.
    bool OpenClassKey(std::wstring_view relative, common::UniqueRegKey& key) const;
};

// The prefix and the relative key joined by one backslash; either alone when the other is empty.
std::wstring JoinKey(std::wstring_view prefix, std::wstring_view relative);

// The REG_SZ or REG_EXPAND_SZ value `name` (null for the default value) cut at its first NUL, a
// REG_EXPAND_SZ one expanded when it fits 520 characters; false, with `out` untouched, otherwise.
bool ReadStringValue(HKEY key, const wchar_t* name, std::wstring& out);

// The first non-empty string value `name` of the class key `relative`, the user's first; empty
// when neither scope has one.
std::wstring ReadClassValue(const RegistryRoots& roots, std::wstring_view relative, const wchar_t* name);

// The subkey names in the registry's order; names longer than 255 characters are left out.
std::vector<std::wstring> EnumSubkeyNames(HKEY key);

// The user's chosen ProgId of the extension and then the extension's default value, without empty
// names and without a second name equal to the first ignoring case.
std::vector<std::wstring> ProgIdsForExtension(const RegistryRoots& roots, const std::wstring& extension);

}  // namespace quorl::app::sysctx
