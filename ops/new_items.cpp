/*
 * Creates one folder or document at the request's first source path and turns a failure into text
 * for the user. CreateNewItemInFolder picks the way by type, template and content, and carries a
 * single Windows error code through all branches, where 0 means success. The existence check gives
 * an early answer, while the creating calls themselves also refuse an existing item, so one that
 * appears in between is not overwritten.
 */
#include "ops/new_items.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "ops/shell_op_texts.h"

namespace quorl::ops {

namespace {

// The copy of a template is a new document: writable, and made and changed now rather than when
// the template was.
void MakeFreshDocument(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const common::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // Failing to set the dates is not reported: the copy already exists and counts as created.
    if (!file) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SetFileTime(file.Get(), &now, &now, &now);
}

DWORD WriteNewDocument(const std::wstring& path, const std::vector<uint8_t>& content) {
    // CREATE_NEW fails when the name is taken, so the deletion further down can only hit a file
    // made here.
    common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    if (content.empty()) return 0;
    DWORD written = 0;
    if (WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size()) {
        return 0;
    }
    // Read before the handle is closed and the file deleted, since both calls may change the last
    // error. A short write can succeed without setting one, and returning 0 would then report
    // success.
    DWORD error = GetLastError();
    if (error == 0) error = ERROR_WRITE_FAULT;
    // Nothing half-written stays under the new name.
    file.Reset();
    DeleteFileW(path.c_str());
    return error;
}

}  // namespace

bool CreateNewItemInFolder(const OpRequest& request, std::wstring* message) {
    DWORD error = 0;
    const std::wstring path = request.sources.empty() ? std::wstring() : request.sources.front();
    if (path.empty()) {
        error = ERROR_INVALID_NAME;
    } else if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Attributes exist for folders too, so a folder of the same name also blocks a new
        // document.
        error = ERROR_FILE_EXISTS;
    } else if (request.type == OpType::NewFolder) {
        if (!CreateDirectoryW(path.c_str(), nullptr)) error = GetLastError();
    } else if (!request.templatePath.empty()) {
        // TRUE makes the copy fail if the target exists.
        if (CopyFileW(request.templatePath.c_str(), path.c_str(), TRUE)) {
            MakeFreshDocument(path);
        } else {
            error = GetLastError();
        }
    } else {
        error = WriteNewDocument(path, request.content);
    }
    if (error == 0) return true;
    if (message != nullptr) *message = NewItemErrorText(error);
    return false;
}

}  // namespace quorl::ops
