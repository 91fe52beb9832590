#pragma once

// File lists and text on the Windows clipboard in the formats that File Explorer uses: CF_HDROP with
// "Preferred DropEffect" 2 for a cut and 1 for a copy, "Performed DropEffect" 2 once the program has
// moved a cut itself, and CF_UNICODETEXT. UI thread only; nothing here keeps state of its own (which
// cut is pending lives with the commands, app/commands/clipboard_bookkeeping.h).

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace quorl {

// The most paths taken from one clipboard list; names beyond them are ignored.
inline constexpr size_t kMaxClipboardListPaths = 100000;

// A file list read from the clipboard.
struct ClipboardFileList {
    // The absolute paths of the CF_HDROP list, in clipboard order, as the list holds them.
    std::vector<std::wstring> paths;
    // The clipboard's "Preferred DropEffect" is exactly 2 (a cut).
    bool move = false;
    // GetClipboardSequenceNumber() taken right after a successful read; 0 otherwise.
    uint32_t sequence = 0;
};

// Opens the clipboard for `owner`, trying up to 20 times 5 ms apart while another program holds it.
bool OpenClipboardWithRetry(HWND owner);

// Puts the paths on the clipboard as a CF_HDROP list (as given, in order) with "Preferred DropEffect"
// 2 for a cut and 1 for a copy. False for an empty list or when the clipboard cannot be written, in
// which case it holds no half-written list.
bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, bool cut);

// The CF_HDROP block of the paths' display forms (StripLongPathPrefix), in order, written straight
// into the block with no string made per path; null for an empty list or when memory runs out. A
// command that stages thousands of paths builds the list while it still holds them and puts it on
// the clipboard later with PutFileListOnClipboard.
common::UniqueGlobalMemory BuildDisplayFileList(const std::vector<std::wstring>& paths);

// Puts such a list on the clipboard as PutFilesOnClipboard does, the clipboard taking the block on
// success; false for a null block or when the clipboard cannot be written.
bool PutFileListOnClipboard(common::UniqueGlobalMemory list, bool cut);

// Reads the clipboard's CF_HDROP list into `out` (cleared first); true when at least one path was
// read. The list comes from any program: it is read only within its block, at most
// kMaxClipboardListPaths names are taken, and names that are not absolute paths are left out, since
// they would be resolved against whatever folder the program happens to be in.
bool ReadClipboardFileList(ClipboardFileList& out);

// Marks a cut that the program has moved itself as performed: when the clipboard still holds, at
// clipboard sequence number `sequence`, a cut of exactly `paths` (same order, letter case aside), it
// is replaced by "Performed DropEffect" 2 alone, so that no program can paste the moved items again.
// False, with the clipboard untouched, when it has changed since or holds another list.
bool MarkCutPerformed(uint32_t sequence, const std::vector<std::wstring>& paths);

// Puts the text on the clipboard as CF_UNICODETEXT; false for an empty text or on failure.
bool PutTextOnClipboard(const std::wstring& text);

// Drops what the clipboard holds on the folder's own shell drop target, for contents only the shell
// can paste (items of virtual folders, file contents without a file): with the copy effect unless
// the clipboard's "Preferred DropEffect" is 2. True when the drop succeeded; the shell's handler
// does the copying, outside the operations manager.
bool PasteThroughShell(const std::wstring& folder);

}  // namespace quorl
