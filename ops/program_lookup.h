#pragma once

// Where a program that the user names only by its file name (a terminal typed in the address bar,
// the Control Panel) is found: in the system folder, in the App Paths of the user and of the
// machine, and in the user's folder of app execution aliases. Never in the working folder or along
// PATH: a terminal opened in a browsed folder must not start a program of that name that lies in
// the folder.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace quorl::ops {

// What the lookup reads, so that tests can hand it a folder and registry of their own.
struct ProgramLookupSources {
    // The system folder (GetSystemDirectoryW), without a trailing separator.
    std::wstring systemFolder;
    // The folder of the user's app execution aliases ("%LOCALAPPDATA%\Microsoft\WindowsApps");
    // empty when unknown.
    std::wstring aliasFolder;
    // The default value of "Software\Microsoft\Windows\CurrentVersion\App Paths\<name>" under the
    // root, environment variables expanded; empty when there is none.
    std::function<std::wstring(HKEY root, const std::wstring& name)> appPath;
    // Whether a file (not a folder) exists at the full path.
    std::function<bool(const std::wstring& path)> isFile;
};

// The sources of the running system.
ProgramLookupSources SystemProgramLookupSources();

// The App Paths value of the real registry, as ProgramLookupSources::appPath reads it.
std::wstring ReadAppPathValue(HKEY root, const std::wstring& name);

// Whether the text is a full path of a file on a drive or a share ("X:\...", "\\server\share\...",
// or either in long form): the only program paths that the launcher starts.
bool IsFullProgramPath(std::wstring_view program);

// Whether the text is a bare file name: not empty, and without separators, drive colon or quotes.
bool IsBareProgramName(std::wstring_view name);

// The full path of the program named `name` (a bare file name such as "cmd.exe"), looked for in
// this order: "<system folder>\<name>", "<system folder>\WindowsPowerShell\v1.0\<name>", App Paths
// of the user, App Paths of the machine (the value taken only when it is a full path, quotes around
// it removed), "<alias folder>\<name>". The first that exists as a file wins; empty when none does
// or when the name is not a bare file name.
std::wstring FindProgramByName(const std::wstring& name, const ProgramLookupSources& sources);

// The full path of the program file a name stands for, with ".exe" added to a name without an
// extension: a full path is taken as it is (SearchPathW, which looks in no folder for it); a bare
// file name is found by FindProgramByName with `sources`. Never in the current or the working
// folder: a relative name with a folder in it, an empty name and one with a double quote are
// refused, and so is a path that names a folder or cannot be read.
bool ResolveExecutable(const std::wstring& name, std::wstring& fullPath, const ProgramLookupSources& sources);

// ResolveExecutable with the running system's sources.
bool ResolveExecutable(const std::wstring& name, std::wstring& fullPath);

// "<system folder>\<name>" without looking at the disk; empty when the system folder is unknown.
std::wstring SystemFolderProgram(const std::wstring& name);

}  // namespace quorl::ops
