/*
 * Makes or accepts a folder meant for administrators and checks who owns it. EnsureAdminOnlyFolder
 * creates the folder with the descriptor held by AdminOnlySecurity, then has IsAdminOwnedFolder
 * check the result, whether the folder is new or was there before. The checks work on one open
 * handle, so the attributes and the owner they see belong to the same object. Failures leave their
 * reason in the last error.
 */
#include "index/host/admin_folder.h"

#include <aclapi.h>
#include <sddl.h>

#include "common/unique_handle.h"

namespace quorl::index {

namespace {

// Frees a buffer that a security call allocated with LocalAlloc.
struct LocalBuffer {
    void* data = nullptr;
    LocalBuffer() = default;
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;
    ~LocalBuffer() {
        if (data != nullptr) LocalFree(data);
    }
};

// The owner has to be the Administrators group or the system account itself; a single user who
// belongs to that group does not pass.
bool IsTrustedOwner(PSID owner) {
    if (owner == nullptr || !IsValidSid(owner)) return false;
    return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
}

}  // namespace

// On failure the attributes get no descriptor, and EnsureAdminOnlyFolder stops before it creates a
// folder with default rights.
AdminOnlySecurity::AdminOnlySecurity() {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &descriptor_,
                                                             nullptr)) {
        attributes_.lpSecurityDescriptor = descriptor_;
    } else {
        descriptor_ = nullptr;
    }
}

AdminOnlySecurity::~AdminOnlySecurity() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
}

common::UniqueFile OpenFolderItself(const std::wstring& path, DWORD access) {
    // Backup semantics are what lets CreateFileW open a folder. With the reparse flag a junction
    // or link is opened itself, not its target, so IsPlainFolder can see and refuse it.
    return common::UniqueFile(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsPlainFolder(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information)) return false;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool IsAdminOwnedFolder(const std::wstring& path) {
    const common::UniqueFile folder = OpenFolderItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (!folder || !IsPlainFolder(folder.Get())) return false;
    // Points into the buffer that descriptor frees, so it must not be used after this function.
    PSID owner = nullptr;
    LocalBuffer descriptor;
    const DWORD status = GetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                         nullptr, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(&descriptor.data));
    if (status != ERROR_SUCCESS) {
        // GetSecurityInfo returns its error instead of setting the last error.
        SetLastError(status);
        return false;
    }
    if (!IsTrustedOwner(owner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

std::wstring EnsureAdminOnlyFolder(const std::wstring& path) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    AdminOnlySecurity security;
    if (security.Attributes() == nullptr) return {};
    // The attributes apply just to a folder made here; an existing one keeps its own owner and
    // rights, hence the check below. A file of that name also gives ERROR_ALREADY_EXISTS and is
    // refused there with ERROR_DIRECTORY. Missing parents are not created.
    if (!CreateDirectoryW(path.c_str(), security.Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    if (!IsAdminOwnedFolder(path)) return {};
    return path;
}

}  // namespace quorl::index
