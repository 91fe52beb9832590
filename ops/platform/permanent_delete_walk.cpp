#include "ops/platform/permanent_delete_walk.h"

#include <windows.h>

#include <vector>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"

namespace quorl::ops {

namespace {

struct WalkChild {
    std::wstring name;
    DWORD attributes = 0;
};

// One folder of the walk whose children are still being deleted.
struct WalkFolder {
    std::wstring path;
    DWORD attributes = 0;
    std::vector<WalkChild> children;
    size_t next = 0;
};

bool IsFolderToDescend(DWORD attributes) {
    // A junction or a folder link is deleted as itself; its target stays untouched.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

void NoteWalkFailure(ShellTransferResult& result, HRESULT error) {
    if (FAILED(error) && SUCCEEDED(result.hr)) result.hr = error;
}

HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
}

// The folder's entries, without "." and "..".
HRESULT ListWalkFolder(const std::wstring& folder, std::vector<WalkChild>& children) {
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        children.push_back({name, data.dwFileAttributes});
    } while (FindNextFileW(find.Get(), &data));
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES ? S_OK : HRESULT_FROM_WIN32(error);
}

// Deletes one file, link or empty folder, read-only or not; the attribute comes back when the
// delete fails, so a failed delete leaves the item as it was.
HRESULT DeleteOneWalkItem(const std::wstring& path, DWORD attributes) {
    const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only) {
        DWORD plain = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (plain == 0) plain = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileAttributesW(path.c_str(), plain)) return LastErrorResult();
    }
    const BOOL deleted = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (deleted) return S_OK;
    const HRESULT failure = LastErrorResult();
    if (read_only) SetFileAttributesW(path.c_str(), attributes);
    return failure;
}

}  // namespace

bool DeleteTreeWithoutShell(const std::wstring& path, const std::atomic<bool>* cancel, const DeleteProgress& progress,
                            ShellTransferResult& result) {
    // Extended form, so that deep trees and names ending in a dot or a space are reached as they are.
    std::wstring top = fs::ToExtendedPath(path);
    if (top.empty()) top = path;
    const DWORD top_attributes = GetFileAttributesW(top.c_str());
    if (top_attributes == INVALID_FILE_ATTRIBUTES) {
        NoteWalkFailure(result, LastErrorResult());
        return false;
    }

    // Visits an item whose children are gone (or that has none): the cancel check between items,
    // the report, the delete.
    auto delete_item = [&](const std::wstring& item, DWORD attributes) -> bool {
        if (cancel != nullptr && cancel->load()) {
            NoteWalkFailure(result, HRESULT_FROM_WIN32(ERROR_CANCELLED));
            return false;
        }
        if (progress) progress(StripLongPathPrefix(item), -1.0f);
        const HRESULT deleted = DeleteOneWalkItem(item, attributes);
        if (FAILED(deleted)) {
            NoteWalkFailure(result, deleted);
            return false;
        }
        result.changed = true;
        return true;
    };

    if (!IsFolderToDescend(top_attributes)) return delete_item(top, top_attributes);

    // Depth-first with a stack of our own, since a deep tree would overflow a worker's stack.
    std::vector<WalkFolder> stack;
    auto enter = [&](const std::wstring& folder, DWORD attributes) -> bool {
        if (cancel != nullptr && cancel->load()) {
            NoteWalkFailure(result, HRESULT_FROM_WIN32(ERROR_CANCELLED));
            return false;
        }
        WalkFolder frame;
        frame.path = folder;
        frame.attributes = attributes;
        const HRESULT listed = ListWalkFolder(folder, frame.children);
        if (FAILED(listed)) {
            NoteWalkFailure(result, listed);
            return false;
        }
        stack.push_back(std::move(frame));
        return true;
    };
    if (!enter(top, top_attributes)) return false;
    while (!stack.empty()) {
        WalkFolder& frame = stack.back();
        if (frame.next < frame.children.size()) {
            const WalkChild child = frame.children[frame.next++];
            const std::wstring child_path = frame.path + L"\\" + child.name;
            if (IsFolderToDescend(child.attributes)) {
                if (!enter(child_path, child.attributes)) return false;
            } else if (!delete_item(child_path, child.attributes)) {
                return false;
            }
            continue;
        }
        const std::wstring folder = frame.path;
        const DWORD attributes = frame.attributes;
        stack.pop_back();
        if (!delete_item(folder, attributes)) return false;
    }
    return true;
}

}  // namespace quorl::ops
