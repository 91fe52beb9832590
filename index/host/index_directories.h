#pragma once

// The two folders in which the index host keeps its files: the machine-wide default index folder
// and the user's own data folder for an index of one user.

#include <string>

namespace quorl::index {

// "%ProgramData%\Quorl\Index", created when missing; empty when ProgramData cannot be located or
// the folder cannot be created.
std::wstring DefaultIndexDirectory();

// "%LOCALAPPDATA%\Quorl", created when missing; empty when it cannot be made or is a reparse point,
// since the files kept there would then be written wherever the link points.
std::wstring LocalDataDirectory();

}  // namespace quorl::index
