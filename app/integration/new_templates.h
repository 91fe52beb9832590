#pragma once

// The "New" templates that Windows registers: the ShellNew keys below the extension keys (or below
// the extension's ProgId) of the user's and the machine's classes, read by the program itself for
// its own New menu. One template per extension, the user's first; sorted by shown name.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/integration/registry_roots.h"

namespace quorl::app::sysctx {

struct NewTemplate {
    // With its dot, as the class key has it (".docx").
    std::wstring extension;
    // The entry's menu text without accelerators, else the ProgId's type name, else the shell's
    // type name of the extension.
    std::wstring displayName;
    // Full path of the existing file that "FileName" names; empty when there is none.
    std::wstring templatePath;
    // The "FileName" value as read, kept only when it named no existing file.
    std::wstring fileName;
    // The content that "Data" gives.
    std::vector<uint8_t> data;
    // The "Command" value: a command line that makes the new item.
    std::wstring command;
    // A "NullFile" value exists: the new file starts empty.
    bool nullFile = false;
    // A "Handler" value exists: a shell extension makes the item.
    bool hasHandler = false;

    bool operator==(const NewTemplate&) const = default;
};

// The bytes of the ShellNew key's "Data" value: a string in the ANSI code page without its
// terminator (no variables expanded), any other type as stored; empty when there is none.
std::vector<uint8_t> ReadShellNewData(HKEY shellNewKey);

// The full path of the existing template file that a "FileName" value names: a relative name is
// looked for in the user's and the common Templates folders and in %windir%\ShellNew. Empty when
// there is no such file.
std::wstring ResolveShellNewTemplate(const std::wstring& fileName);

}  // namespace quorl::app::sysctx

namespace quorl {

// The templates the New menu offers: usable entries (a template file, data, an empty file or a
// command), none whose command names a program that is gone, none made by a shell extension
// except the shortcut (".lnk"), which is always offered; keys switched off ("-ShellNew") and
// entries deleted in the editor are left out. The registry roots are the default ones.
std::vector<app::sysctx::NewTemplate> LoadNewTemplates();
std::vector<app::sysctx::NewTemplate> LoadNewTemplates(const app::sysctx::RegistryRoots& roots);

}  // namespace quorl
