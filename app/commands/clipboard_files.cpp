#include "app/commands/clipboard_files.h"

#include <shlobj.h>

#include <cstring>
#include <string_view>

#include "common/ordinal_text.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "ops/drop_files_block.h"
#include "ops/file_drag.h"

namespace quorl {
namespace {

using common::UniqueGlobalMemory;

constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenPauseMs = 5;

// The window that owns what the program writes to the clipboard.
HWND ClipboardOwner() {
    HWND owner = GetActiveWindow();
    return owner != nullptr ? owner : GetConsoleWindow();
}

// Closes the clipboard on every path out of a write or a read.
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

// A clipboard block locked for reading, with its size; unlocked on every path out.
class LockedClipboardBlock {
public:
    explicit LockedClipboardBlock(HANDLE block)
        : block_(block), data_(block != nullptr ? GlobalLock(block) : nullptr), size_(data_ != nullptr ? GlobalSize(block) : 0) {}
    ~LockedClipboardBlock() {
        if (data_ != nullptr) GlobalUnlock(block_);
    }
    LockedClipboardBlock(const LockedClipboardBlock&) = delete;
    LockedClipboardBlock& operator=(const LockedClipboardBlock&) = delete;
    const void* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    HANDLE block_;
    const void* data_;
    size_t size_;
};

// A path that names the same item from any current folder: a drive path ("C:\..."), a share or a
// device-namespace path ("\\..."). "C:x", "\x" with one separator and bare names would be taken
// against the current drive or folder, which for a list from another program means nothing.
bool IsAbsoluteListedPath(std::wstring_view path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && separator(path[2])) {
        return true;
    }
    return path.size() > 2 && separator(path[0]) && separator(path[1]);
}

// The u32 of a clipboard format's block; false when the format is missing or its block is shorter.
bool ClipboardDword(UINT format, DWORD& value) {
    if (format == 0) return false;
    const LockedClipboardBlock block(GetClipboardData(format));
    if (block.Data() == nullptr || block.Size() < sizeof(DWORD)) return false;
    std::memcpy(&value, block.Data(), sizeof(value));
    return true;
}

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
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(kOpenPauseMs);
    }
    return false;
}

bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, bool cut) {
    if (paths.empty()) return false;
    return PutFileListOnClipboard(UniqueGlobalMemory(ui::BuildHdrop(paths)), cut);
}

UniqueGlobalMemory BuildDisplayFileList(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return UniqueGlobalMemory();
    size_t units = 1;
    for (const std::wstring& path : paths) units += DisplayPathPiecesOf(path).size() + 1;
    UniqueGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t)));
    if (!block) return block;
    auto* files = static_cast<DROPFILES*>(GlobalLock(block.Get()));
    if (files == nullptr) return UniqueGlobalMemory();
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        const DisplayPathPieces pieces = DisplayPathPiecesOf(path);
        for (const std::wstring_view piece : {pieces.head, pieces.rest}) {
            if (piece.empty()) continue;
            std::memcpy(text, piece.data(), piece.size() * sizeof(wchar_t));
            text += piece.size();
        }
        *text++ = L'\0';
    }
    // The block was zeroed: the list's closing NUL is already there.
    GlobalUnlock(block.Get());
    return block;
}

bool PutFileListOnClipboard(UniqueGlobalMemory list, bool cut) {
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

bool ReadClipboardFileList(ClipboardFileList& out) {
    out = ClipboardFileList{};
    if (!IsClipboardFormatAvailable(CF_HDROP)) return false;
    const ClipboardOpen clipboard(nullptr);
    if (!clipboard.IsOpen()) return false;
    bool read = false;
    {
        const LockedClipboardBlock block(GetClipboardData(CF_HDROP));
        if (block.Data() != nullptr &&
            ui::ReadDropFilesBlock(block.Data(), block.Size(), kMaxClipboardListPaths, out.paths)) {
            std::erase_if(out.paths, [](const std::wstring& path) { return !IsAbsoluteListedPath(path); });
            read = !out.paths.empty();
        } else {
            out.paths.clear();
        }
    }
    DWORD effect = 0;
    out.move = ClipboardDword(RegisterClipboardFormatW(L"Preferred DropEffect"), effect) && effect == DROPEFFECT_MOVE;
    if (read) out.sequence = GetClipboardSequenceNumber();
    return read;
}

bool MarkCutPerformed(uint32_t sequence, const std::vector<std::wstring>& paths) {
    if (sequence == 0 || paths.empty() || GetClipboardSequenceNumber() != sequence) return false;
    ClipboardFileList list;
    if (!ReadClipboardFileList(list) || !list.move || list.sequence != sequence) return false;
    if (list.paths.size() != paths.size()) return false;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!common::EqualsIgnoringCase(list.paths[i], paths[i])) return false;
    }
    const ClipboardOpen clipboard(ClipboardOwner());
    if (!clipboard.IsOpen()) return false;
    // Another program may have written between the read and the open; its clipboard stays.
    if (GetClipboardSequenceNumber() != sequence || !EmptyClipboard()) return false;
    const UINT performed_format = RegisterClipboardFormatW(L"Performed DropEffect");
    const DWORD effect = DROPEFFECT_MOVE;
    UniqueGlobalMemory performed(
        performed_format == 0 ? nullptr : FilledBlock(&effect, sizeof(effect), GMEM_MOVEABLE | GMEM_ZEROINIT));
    if (!performed || SetClipboardData(performed_format, performed.Get()) == nullptr) return false;
    performed.Release();  // the clipboard owns it now
    return true;
}

bool PutTextOnClipboard(const std::wstring& text) {
    if (text.empty()) return false;
    UniqueGlobalMemory block(FilledBlock(text.c_str(), (text.size() + 1) * sizeof(wchar_t), GMEM_MOVEABLE));
    if (!block) return false;
    const ClipboardOpen clipboard(ClipboardOwner());
    if (!clipboard.IsOpen()) return false;
    if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, block.Get()) == nullptr) return false;
    block.Release();
    return true;
}

}  // namespace quorl
