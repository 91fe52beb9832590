#pragma once

// Texts that the system context-menu scans take apart: menu texts with accelerator marks, and the
// program a command line or icon location names.

#include <string>
#include <string_view>

namespace quorl::app::sysctx {

// The menu text without accelerator marks: "&&" gives "&", any other "&" is dropped.
std::wstring StripAccelerators(std::wstring_view text);

// The program or icon file that a command line or icon location names (quoted or not, environment
// variables expanded, a resource index such as ",-101" removed); empty for an empty text.
std::wstring ExtractProgramPath(std::wstring_view commandLine);

// True when the command line names a program by an absolute drive path that is gone (or is a
// folder); bare names, relative and network paths are never missing.
bool IsMissingProgram(std::wstring_view commandLine);

}  // namespace quorl::app::sysctx
