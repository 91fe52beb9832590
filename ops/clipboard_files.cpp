/*
 * Writes file lists and text to the Windows clipboard. Both writers build their main block first,
 * then open the clipboard with retries, empty it and hand the block over. Until SetClipboardData
 * succeeds the block belongs to its local holder, which frees it on an early return; afterwards
 * the clipboard owns it and the holder must let go.
 */
#include "ops/clipboard_files.h"

#include <shlobj.h>

#include <cstring>

#include "common/unique_handle.h"
#include "ops/file_drag.h"

namespace quorl {
namespace {

using common::UniqueGlobalMemory;

constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenPauseMs = 5;

// The window that owns what the program writes to the clipboard.
HWND ClipboardOwner() {
    // GetActiveWindow knows only windows of the calling thread, so a thread without one falls back
    // to the console window.
    HWND owner = GetActiveWindow();
    return owner != nullptr ? owner : GetConsoleWindow();
}

// Closes the clipboard on every path out of a write.
class ClipboardOpen {
public:
    explicit ClipboardOpen(HWND owner) : open_(OpenClipboardWithRetry(owner)) {}
    ~ClipboardOpen() {
        if (open_) CloseClipboard();
    }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_ = false;
};

// The caller owns the returned block; null means that it could not be allocated or locked. Memory
// meant for the clipboard needs GMEM_MOVEABLE in flags.
HGLOBAL FilledBlock(const void* data, size_t bytes, UINT flags) {
    UniqueGlobalMemory block(GlobalAlloc(flags, bytes));
    if (!block) return nullptr;
    void* locked = GlobalLock(block.Get());
    if (locked == nullptr) return nullptr;
    std::memcpy(locked, data, bytes);
    GlobalUnlock(block.Get());
    return block.Release();
}

}  // namespace

bool OpenClipboardWithRetry(HWND owner) {
    // A clipboard that stays busy blocks the calling thread for about 100 ms, 20 pauses of 5 ms.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(kOpenPauseMs);
    }
    return false;
}

bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, bool cut) {
    if (paths.empty()) return false;
    UniqueGlobalMemory list(ui::BuildHdrop(paths));
    if (!list) return false;
    const ClipboardOpen clipboard(ClipboardOwner());
    if (!clipboard.IsOpen()) return false;
    if (!EmptyClipboard() || SetClipboardData(CF_HDROP, list.Get()) == nullptr) return false;
    list.Release();  // the clipboard owns it now

    const UINT preferred_format = RegisterClipboardFormatW(L"Preferred DropEffect");
    const DWORD effect = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    UniqueGlobalMemory preferred(
        preferred_format == 0 ? nullptr : FilledBlock(&effect, sizeof(effect), GMEM_MOVEABLE | GMEM_ZEROINIT));
    if (preferred && SetClipboardData(preferred_format, preferred.Get()) != nullptr) {
        preferred.Release();
        return true;
    }
    // A list without its effect would paste a cut as a copy: take the list away again.
    EmptyClipboard();
    return false;
}

bool PutTextOnClipboard(const std::wstring& text) {
    if (text.empty()) return false;
    // The extra character is the terminating null that CF_UNICODETEXT requires: "abc" takes 4
    // characters, or 8 bytes.
    UniqueGlobalMemory block(FilledBlock(text.c_str(), (text.size() + 1) * sizeof(wchar_t), GMEM_MOVEABLE));
    if (!block) return false;
    const ClipboardOpen clipboard(ClipboardOwner());
    if (!clipboard.IsOpen()) return false;
    if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, block.Get()) == nullptr) return false;
    block.Release();
    return true;
}

}  // namespace quorl
