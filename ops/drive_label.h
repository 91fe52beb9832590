#pragma once

// Renaming a drive: its volume label, set through the shell so that the drive list hears of it.

#include <windows.h>

#include <string>

namespace quorl::ops {

// The label a typed drive name stands for: trimmed, without a trailing " (C:)" of this drive's
// letter and without a trailing " (\\server\share)" of a mapped drive.
std::wstring CleanDriveLabel(std::wstring label, wchar_t driveLetter);

// Sets the volume label of the drive whose root ("C:\") is given; false with the reason in
// `message` when the shell refuses.
bool SetDriveLabel(const std::wstring& root, const std::wstring& typedLabel, HWND owner, std::wstring* message);

}  // namespace quorl::ops
