#pragma once

// File lists and text on the Windows clipboard in the formats that File Explorer uses.

#include <windows.h>

#include <string>
#include <vector>

namespace quorl {

// Opens the clipboard for `owner`, trying up to 20 times 5 ms apart while another program holds it.
bool OpenClipboardWithRetry(HWND owner);

// Puts the paths on the clipboard as a CF_HDROP list (as given, in order) with "Preferred DropEffect"
// 2 for a cut and 1 for a copy. False for an empty list or when the clipboard cannot be written, in
// which case it holds no half-written list.
bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, bool cut);

// Puts the text on the clipboard as CF_UNICODETEXT; false for an empty text or on failure.
bool PutTextOnClipboard(const std::wstring& text);

}  // namespace quorl
