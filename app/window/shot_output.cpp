#include "app/window/shot_output.h"

#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "fs/leaf_name.h"

namespace quorl {

namespace {

using common::UniqueFile;

// DOS device names open a device in any folder and with any extension; a colon ends the name as
// a device path sees it ("CON:").
bool IsReservedDeviceName(std::wstring leaf) {
    const size_t stop = leaf.find(L':');
    if (stop != std::wstring::npos) leaf.resize(stop);
    return fs::IsReservedDeviceName(leaf);
}

bool IsSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

// A path that names its drive and starts at its root, or one that begins with two separators (a
// share or a device); anything else depends on the current folder or drive.
bool IsAbsolute(const std::wstring& path) {
    if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && IsSeparator(path[2])) return true;
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::wstring ErrorText(DWORD error) { return L"(error " + std::to_wstring(error) + L")"; }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

bool Resolve(const std::wstring& path, std::wstring& full, std::wstring& refusal) {
    if (path.empty()) {
        refusal = L"the path is empty";
        return false;
    }
    if (IsAbsolute(path)) {
        full = path;
        return true;
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) {
            refusal = L"it cannot be made a full path " + ErrorText(GetLastError());
            return false;
        }
        if (length < buffer.size()) {
            full.assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length + 1);
    }
    refusal = L"it cannot be made a full path";
    return false;
}

// The form of a full path; on success `root_end` is the length of its root ("C:\" or
// "\\server\share\").
bool CheckForm(const std::wstring& path, size_t& root_end, std::wstring& refusal) {
    if (path.size() >= MAX_PATH) {
        refusal = L"it is longer than " + std::to_wstring(MAX_PATH - 1) + L" characters";
        return false;
    }
    if (path.size() < 4) {
        refusal = L"it names no file";
        return false;
    }
    if (path.find(L'/') != std::wstring::npos) {
        refusal = L"it holds a forward slash";
        return false;
    }
    const bool drive = std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    if (drive) {
        root_end = 3;
    } else if (path[0] == L'\\' && path[1] == L'\\') {
        // "\\.\" and "\\?\" name devices and the object namespace, never a plain UNC file.
        if (path[2] == L'.' || path[2] == L'?' || path[2] == L'\\') {
            refusal = L"it names a device or the object namespace, not a file";
            return false;
        }
        const size_t server_end = path.find(L'\\', 2);
        const size_t share_end = server_end == std::wstring::npos ? server_end : path.find(L'\\', server_end + 1);
        if (share_end == std::wstring::npos || share_end == server_end + 1) {
            refusal = L"it names no share and file on the server";
            return false;
        }
        root_end = share_end + 1;
    } else {
        refusal = L"it is neither a drive path nor a share path";
        return false;
    }
    if (path.find(L':', drive ? 2 : 0) != std::wstring::npos) {
        refusal = L"it names a stream of a file";
        return false;
    }
    if (path.back() == L'\\') {
        refusal = L"it names a folder, not a file";
        return false;
    }
    // Every component: no empty name, no "." or "..", no device name.
    size_t begin = root_end;
    while (begin < path.size()) {
        size_t end = path.find(L'\\', begin);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring part = path.substr(begin, end - begin);
        if (part.empty() || part == L"." || part == L"..") {
            refusal = L"it holds an empty, \".\" or \"..\" name";
            return false;
        }
        if (IsReservedDeviceName(part)) {
            refusal = Quoted(part) + L" is the name of a device";
            return false;
        }
        if (part.find_first_of(L"*?\"<>|") != std::wstring::npos) {
            refusal = Quoted(part) + L" holds a character that a file name cannot hold";
            return false;
        }
        begin = end + 1;
    }
    return true;
}

struct HeldFolder {
    std::wstring path;
    UniqueFile handle;
};

// Why the folder's attributes forbid writing below it; empty when they allow it.
std::wstring FolderRefusal(const std::wstring& folder, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return L"the folder " + Quoted(folder) + L" cannot be examined";
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return L"the folder " + Quoted(folder) + L" is a link (reparse point)";
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Quoted(folder) + L" is not a folder";
    return {};
}

// Opens every folder between the root and the file, each itself rather than what a link points to,
// and checks it. The handles are opened for listing and without delete sharing, so that while they
// are held none of these folders can be renamed, removed or replaced. A folder that may be passed
// through but not listed is still checked, through a handle that does not hold it.
bool HoldFolders(const std::wstring& path, size_t root_end, const FolderAttributesQuery& folder_attributes,
                 std::vector<HeldFolder>& held, std::wstring& refusal) {
    held.clear();
    for (size_t slash = path.find(L'\\', root_end); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        HeldFolder folder;
        folder.path = path.substr(0, slash);
        constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
        folder.handle.Reset(CreateFileW(folder.path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kFlags, nullptr));
        if (!folder.handle && GetLastError() == ERROR_ACCESS_DENIED) {
            folder.handle.Reset(CreateFileW(folder.path.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, kFlags, nullptr));
        }
        if (!folder.handle) {
            const DWORD error = GetLastError();
            refusal = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                          ? L"the folder " + Quoted(folder.path) + L" does not exist"
                          : L"the folder " + Quoted(folder.path) + L" cannot be opened " + ErrorText(error);
            return false;
        }
        refusal = FolderRefusal(folder.path, folder_attributes(folder.path, folder.handle.Get()));
        if (!refusal.empty()) return false;
        held.push_back(std::move(folder));
    }
    return true;
}

// The held folders once more: one that became a link after it was opened is refused all the same.
bool RecheckFolders(const std::vector<HeldFolder>& held, const FolderAttributesQuery& folder_attributes,
                    std::wstring& refusal) {
    for (const HeldFolder& folder : held) {
        refusal = FolderRefusal(folder.path, folder_attributes(folder.path, folder.handle.Get()));
        if (!refusal.empty()) return false;
    }
    return true;
}

// Why the opened file may not be written; empty when it may.
std::wstring FileRefusal(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return L"the file cannot be examined " + ErrorText(GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return L"the file is a link (reparse point)";
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return L"it names a folder, not a file";
    if (GetFileType(file) != FILE_TYPE_DISK) return L"it is not a file on a disk";
    return {};
}

bool Forget(HANDLE file) {
    // Set by position: the member's name is also the name of a function macro in the headers.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

}  // namespace

DWORD FolderAttributesOf(const std::wstring& /*folder*/, HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

OutputPathCheck CheckOutputPath(const std::wstring& path) { return CheckOutputPathWith(path, FolderAttributesOf); }

OutputPathCheck CheckOutputPathWith(const std::wstring& path, const FolderAttributesQuery& folder_attributes) {
    OutputPathCheck check;
    size_t root_end = 0;
    std::vector<HeldFolder> held;
    if (!Resolve(path, check.path, check.refusal) || !CheckForm(check.path, root_end, check.refusal) ||
        !HoldFolders(check.path, root_end, folder_attributes, held, check.refusal)) {
        if (check.refusal.empty()) check.refusal = L"it cannot be checked";
        return check;
    }
    // An existing file, opened itself and not what a link at its place points to.
    UniqueFile target(CreateFileW(check.path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (target) {
        check.refusal = FileRefusal(target.Get());
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        check.refusal = L"the file cannot be opened " + ErrorText(error);
    }
    return check;
}

bool IsSafeOutputPath(const std::wstring& path) { return CheckOutputPath(path).Accepted(); }

std::wstring WriteOutputFile(const std::wstring& full_path, const void* bytes, size_t size) {
    return WriteOutputFileWith(full_path, bytes, size, FolderAttributesOf);
}

std::wstring WriteOutputFileWith(const std::wstring& full_path, const void* bytes, size_t size,
                                 const FolderAttributesQuery& folder_attributes) {
    std::wstring refusal;
    size_t root_end = 0;
    std::vector<HeldFolder> held;
    if (!IsAbsolute(full_path)) return L"it is not a full path";
    if (!CheckForm(full_path, root_end, refusal) ||
        !HoldFolders(full_path, root_end, folder_attributes, held, refusal)) {
        return refusal;
    }
    if (size > MAXDWORD) return L"the content is too large";
    // The file is opened without sharing and without following a link at its place. An existing
    // file keeps its content until the handle has passed the checks; a new one is made so that it
    // can be removed again when they fail.
    constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    bool created = false;
    UniqueFile file(CreateFileW(full_path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                kFlags, nullptr));
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file.Reset(CreateFileW(full_path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr, CREATE_NEW,
                               kFlags, nullptr));
        created = static_cast<bool>(file);
    }
    if (!file) return L"the file cannot be opened for writing " + ErrorText(GetLastError());
    refusal = FileRefusal(file.Get());
    if (refusal.empty()) RecheckFolders(held, folder_attributes, refusal);
    if (!refusal.empty()) {
        if (created) Forget(file.Get());
        return refusal;
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) {
        return L"the file cannot be emptied " + ErrorText(GetLastError());
    }
    DWORD written = 0;
    if (size > 0 && (!WriteFile(file.Get(), bytes, static_cast<DWORD>(size), &written, nullptr) || written != size)) {
        return L"the file cannot be written " + ErrorText(GetLastError());
    }
    return {};
}

void ReportToStandardError(const std::wstring& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    const std::wstring line = L"Quorl: " + text + L"\n";
    const int length = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return;
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), length, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace quorl
