#pragma once

#include <string>

namespace quorl::index {

// The index host's configuration file "%ProgramData%\Quorl\index-config.json", or empty when the
// machine data folder cannot be determined.
std::wstring IndexConfigPath();

}  // namespace quorl::index
