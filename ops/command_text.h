#pragma once

// The command-line texts that the shell-open queue builds: registry command templates with the item
// put in, a command line taken apart into program and parameters, and Windows Terminal's folder
// argument.

#include <string>

#include "common/command_line.h"

namespace quorl::ops {

// One quoting of an argument by the rules CommandLineToArgvW reverses, shared with every other
// program start.
using quorl::QuoteCommandLineArgument;

// The template with the item's display form, quoted as one argument, put in for %1, %L, %l, %V, %v
// and %* (a placeholder between double quotes loses those quotes, so "%1" and %1 give the same
// line); any other percent sign stays.
std::wstring ExpandCommandTemplate(const std::wstring& commandTemplate, const std::wstring& itemPath);

// The program of a command line, found by ResolveExecutable (its full path), and the argument text
// after it, unchanged. False for an empty line, one with CR, LF or NUL in it, a quoted program whose
// quote is not closed, holds nothing or runs on into the next argument, and a program that is not
// found. An unquoted program may hold blanks: every prefix that ends before a blank or a tab, and the
// whole line, is a candidate, and exactly one of them must be a program; when several are (a
// "C:\Program.exe" beside "C:\Program Files\App\app.exe"), the line is ambiguous and false.
bool SplitCommandLine(const std::wstring& commandLine, std::wstring& program, std::wstring& arguments);

// "-d " and the folder's display form quoted as one argument, a ";" in it written "\;": Windows
// Terminal reads a plain ";" as the start of its next command. Empty for a folder with a double
// quote, which no folder name holds and which would end the argument early in the terminal's own
// reading of its commands.
std::wstring TerminalArguments(const std::wstring& folder);

}  // namespace quorl::ops
