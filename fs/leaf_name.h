#pragma once

// Whether a text can be the name of one file or folder.

#include <string>

namespace quorl::fs {

// 0 valid; 1 empty; 2 holds a unit below 32 or one of \ / : * ? " < > |; 3 ends with a dot or a
// blank; 4 a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9, also
// with the superscript digits 1-3) in the part before the first dot, trailing blanks removed, in
// any letter case.
int ValidateLeafName(const std::wstring& leaf);

}  // namespace quorl::fs
