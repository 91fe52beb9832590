#pragma once

// The command-line texts that the shell-open queue builds: registry command templates with the item
// put in, a command line taken apart into program and parameters, and Windows Terminal's folder
// argument.

#include <string>

namespace quorl::ops {

// The template with the item's display form, quoted as one argument, put in for %1, %L, %l, %V, %v
// and %* (a placeholder between double quotes loses those quotes, so "%1" and %1 give the same
// line); any other percent sign stays.
std::wstring ExpandCommandTemplate(const std::wstring& commandTemplate, const std::wstring& itemPath);

// The program (without its quotes) and the parameters of a command line. False for an empty line,
// one with CR, LF or NUL in it, and an opening quote that is not closed or holds nothing.
bool SplitCommandLine(const std::wstring& commandLine, std::wstring& program, std::wstring& parameters);

// "-d " and the folder's display form quoted as one argument, a ";" in it written "\;": Windows
// Terminal reads a plain ";" as the start of its next command.
std::wstring TerminalFolderArgument(const std::wstring& folder);

}  // namespace quorl::ops
