#pragma once

#include <string>

namespace quorl::index {

// The machine data folder "%ProgramData%\Quorl" (the shell folder CSIDL_COMMON_APPDATA), without
// a trailing backslash; empty when the shell folder cannot be determined. Never created here.
std::wstring MachineDataFolder();

// The index host's configuration file "%ProgramData%\Quorl\index-config.json", or empty when the
// machine data folder cannot be determined.
std::wstring IndexConfigPath();

}  // namespace quorl::index
