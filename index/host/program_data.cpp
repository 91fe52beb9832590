/*
 * Finds the data folder, from the test override or the common application data folder, and secures
 * it before handing out its path. An empty string means failure all the way up, so a caller must
 * test for it before building on the path. Securing works on an open handle: the folder is created
 * if absent, opened, checked to be a plain folder and only then given its descriptor. The override
 * is the one piece of shared state and is reached under its mutex.
 */
#include "index/host/program_data.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <mutex>
#include <utility>

#include "common/unique_handle.h"
#include "index/host/admin_folder.h"

namespace quorl::index {

namespace {

// The SDDL conversion allocates the descriptor with LocalAlloc, so LocalFree must release it.
struct LocalFreeDeleter {
    void operator()(void* data) const { LocalFree(data); }
};
using LocalDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

std::mutex& OverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::wstring& OverrideFolder() {
    static std::wstring folder;
    return folder;
}

// Applies the descriptor's owner, group and DACL (protected, so nothing above is inherited) to the
// open folder.
bool ApplyDescriptor(HANDLE folder, PSECURITY_DESCRIPTOR descriptor) {
    // These will point into the descriptor rather than to copies, so it must outlive the call that
    // applies them.
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !GetSecurityDescriptorGroup(descriptor, &group, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) {
        return false;
    }
    const DWORD result =
        SetSecurityInfo(folder, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                            PROTECTED_DACL_SECURITY_INFORMATION,
                        owner, group, dacl, nullptr);
    // SetSecurityInfo returns its error instead of setting the last error; storing it lets
    // EnsureSecureDirectory recognise a refusal.
    SetLastError(result);
    return result == ERROR_SUCCESS;
}

}  // namespace

std::wstring KnownFolderPath(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

bool EnsureSecureDirectory(const std::wstring& path, bool users_may_read) {
    PSECURITY_DESCRIPTOR built = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            users_may_read ? kSecureReadableFolderSddl : kSecureFolderSddl, SDDL_REVISION_1, &built, nullptr)) {
        return false;
    }
    const LocalDescriptor descriptor(built);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), built, FALSE};
    // The attributes take effect only on a folder made here, so one that already exists gets its
    // descriptor from the steps below.
    if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) return false;

    common::UniqueFile folder = OpenFolderItself(path, WRITE_OWNER | WRITE_DAC | READ_CONTROL | FILE_READ_ATTRIBUTES);
    // Without the right to change the folder, it is opened for reading so that the plain-folder
    // check still runs.
    if (!folder && GetLastError() == ERROR_ACCESS_DENIED) {
        folder = OpenFolderItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES);
    }
    if (!folder || !IsPlainFolder(folder.Get())) return false;
    if (ApplyDescriptor(folder.Get(), built)) return true;
    // Without administrator rights the folder stays as it is, and its files are still readable.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

std::wstring ProgramDataDirectory() {
    std::wstring folder;
    {
        // Only the copy is made under the lock, which is released before any file system call.
        std::lock_guard<std::mutex> hold(OverrideMutex());
        folder = OverrideFolder();
    }
    if (folder.empty()) {
        const std::wstring base = KnownFolderPath(CSIDL_COMMON_APPDATA);
        if (base.empty()) return {};
        // Trailing separators go first, so that both "C:\ProgramData" and "C:\ProgramData\" give
        // "C:\ProgramData\Quorl".
        folder = base;
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
        folder += L"\\Quorl";
    }
    if (!EnsureSecureDirectory(folder, true)) return {};
    return folder;
}

std::wstring IndexConfigPath() { return IndexConfigPathIn(ProgramDataDirectory()); }

std::wstring IndexConfigPathIn(const std::wstring& folder) {
    // Appending to an empty folder would name a file at the root of the current drive.
    if (folder.empty()) return {};
    return folder + L"\\index-config.json";
}

void SetProgramDataDirectoryForTesting(std::wstring folder) {
    std::lock_guard<std::mutex> hold(OverrideMutex());
    OverrideFolder() = std::move(folder);
}

}  // namespace quorl::index
