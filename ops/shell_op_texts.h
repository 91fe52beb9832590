#pragma once

// The texts that renames, drive labels and new items show when a name is refused or the file
// system says no, in the UI language.

#include <windows.h>

#include <string>

namespace quorl::ops {

// The text of a ValidateLeafName verdict about `name`; "Invalid name" for a name it accepts.
std::wstring NameProblemText(const std::wstring& name);

// What the user reads for a Win32 error of a rename or a drive label, and of a new item where it
// has no text of its own: a plain sentence for the errors a person can act on, else the system's
// text of the code.
std::wstring FileErrorText(DWORD error);

// What the user reads for a Win32 error of a new folder or a new document.
std::wstring NewItemErrorText(DWORD error);

// The inline pairs that the file operations of this kind show, each in the UI language.
std::wstring CanceledText();
// " completed", appended to a request's description.
std::wstring CompletedSuffix();
std::wstring InvalidNameText();
std::wstring OperationFailedText();
std::wstring TargetNameExistsText();

}  // namespace quorl::ops
