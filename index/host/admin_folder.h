#pragma once

// Folders that only the service may change. The machine-wide index folder holds the snapshot,
// the delta logs and the change feeds of every user, and the service deletes and renames files
// there, so a folder that another user made first, or that is a link to somewhere else, must not
// be used. One routine makes and checks such a folder; the service's folder checks reuse it.

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace quorl::index {

// Owner Administrators; a protected DACL giving full access to SYSTEM and Administrators only,
// inherited by everything created inside.
inline constexpr wchar_t kAdminOnlyFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Security attributes holding the descriptor of kAdminOnlyFolderSddl. Without a descriptor (it
// could not be built) Attributes() is null, and a caller makes no folder rather than one with
// default security.
class AdminOnlySecurity {
public:
    AdminOnlySecurity();
    ~AdminOnlySecurity();
    AdminOnlySecurity(const AdminOnlySecurity&) = delete;
    AdminOnlySecurity& operator=(const AdminOnlySecurity&) = delete;

    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }
    PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_; }

private:
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Opens the folder itself, never what a link in its place points to, with `access`.
common::UniqueFile OpenFolderItself(const std::wstring& path, DWORD access);

// Whether the open handle is a folder and not a reparse point; sets the last error when it is not
// (ERROR_DIRECTORY for a file, ERROR_ACCESS_DENIED for a link).
bool IsPlainFolder(HANDLE folder);

// Whether the folder exists, is a folder and not a reparse point, and is owned by Administrators
// or by SYSTEM. Sets the last error when it is not (ERROR_ACCESS_DENIED for a link or another
// owner).
bool IsAdminOwnedFolder(const std::wstring& path);

// Creates the folder (not its parents) with the admin-only security when it is missing, then
// checks it with IsAdminOwnedFolder. The path on success, else empty with the last error set.
std::wstring EnsureAdminOnlyFolder(const std::wstring& path);

}  // namespace quorl::index
