#pragma once

// The folder, file and program choices that commands of a main window ask for: the picker request
// filled with the window's list settings and run modally over the window with its theme.

#include <windows.h>

#include <string>

#include "ui/picker/folder_picker.h"

namespace quorl {

class AppState;

// The request of `mode` (0 a folder, 1 a file, 2 files with type filters) with the window's list
// display settings and nothing else filled in.
ui::FolderPickerSpec MakePickerSpec(const AppState& state, int mode);

// A folder chosen over the main window under `title` (the picker's own title when empty); true
// with the folder in `out` when one was chosen, else `out` is left as it was.
bool PickFolder(AppState& state, std::wstring& out, const std::wstring& title = {});
// The same for a file.
bool PickFile(AppState& state, std::wstring& out);
// A program or shortcut to pin, chosen over `owner` (the main window when null), starting in the
// common Start-menu programs folder; true with the first chosen path in `out`.
bool PickProgram(AppState& state, HWND owner, std::wstring& out);

}  // namespace quorl
