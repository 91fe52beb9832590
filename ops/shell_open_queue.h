#pragma once

// What the shell-open thread of the operations manager is built from: the paths it works in, the
// program starts it makes, the boxes it reports failures with, and the several-item property sheet.
// The queueing operations and the thread itself are members of OpsManager (ops/ops_manager.h).

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ops/launch.h"

namespace quorl::ops {

// The folder above the path: a file in a drive root gives the root with its backslash, a path below
// a share gives the share, and a bare name or a bare server stays as it is. Long-form and UNC
// prefixes are kept.
std::wstring ParentFolderPath(const std::wstring& path);

// The folder a default open starts the program in: the folder of the path when it exists as a
// directory; empty for short texts, shell namespace items ("::") and folders that do not exist.
std::wstring ShellOpenWorkingFolder(const std::wstring& path);

// The shell execution call (ShellExecuteExW's signature), replaced by tests that look at what the
// shell is handed.
using ShellExecuteCall = BOOL(WINAPI*)(SHELLEXECUTEINFOW* info);

// Opens a path the way the shell opens it on a double click: ShellExecuteVerb with the item's default
// verb, in ShellOpenWorkingFolder. Returns 0 or the Win32 error; ERROR_NO_ASSOCIATION when no
// application opens the type.
uint32_t ShellOpenDefault(const std::wstring& path, HWND owner, ShellExecuteCall execute = ShellExecuteExW);

// The texts of the boxes that report a failed default open, a failed program start or named verb,
// a failed terminal and a failed registry command line: the headline in the user's language, the
// program for a start, the system's text and the error number.
std::wstring OpenFailureText(uint32_t error);
std::wstring StartFailureText(const std::wstring& program, uint32_t error);
std::wstring TerminalFailureText(uint32_t error);
std::wstring CommandFailureText(uint32_t error);

// A program start on the shell-open thread: the program file, its argument string and its working
// folder (empty: the program's own).
struct ProgramStart {
    std::wstring program;
    std::wstring arguments;
    std::wstring folder;
};

// Whether the program's file name (after any folder) is wt.exe, in any letter case.
bool IsWindowsTerminal(const std::wstring& program);

// What QueueOpenWith starts for a program, a working folder and typed arguments. Windows Terminal
// opens its tab in the folder it is told on its command line, not in its own working folder, so for
// wt.exe the folder also goes ahead of the arguments (TerminalArguments; a folder that it refuses is
// refused again when the terminal would start).
ProgramStart ProgramStartFor(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments);

// One property sheet for several items, on a thread of its own that owns the list; it lives at least
// 3001 ms and while the sheet is shown. Falls back to the first item's own sheet.
void ShowMultiFileProperties(std::vector<std::wstring> paths);

}  // namespace quorl::ops
