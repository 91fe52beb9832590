#pragma once

// What a file or folder may be called: the one check that renames, new items, explicit target names
// of transfers and the program's own output files apply to a leaf name before any file call.

#include <string_view>

namespace quorl::fs {

// The verdicts of ValidateLeafName; the numbers are what callers map to their texts.
enum LeafNameProblem : int {
    kLeafNameValid = 0,
    kLeafNameEmpty = 1,
    // A unit below 32 or one of \ / : * ? " < > |.
    kLeafNameForbiddenCharacter = 2,
    // Ends with '.' or ' ', which the system strips silently.
    kLeafNameBadEnding = 3,
    // CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 or LPT1-LPT9 (also with the superscript digits
    // 1-3), which open a device in every folder whatever the extension.
    kLeafNameReserved = 4,
};

// The verdict on a leaf name, checked in the order of the codes above. No side effects.
int ValidateLeafName(std::wstring_view name);

// Whether the part of a name before its first dot, with trailing blanks removed, is a reserved
// device name, compared without case.
bool IsReservedDeviceName(std::wstring_view name);

}  // namespace quorl::fs
