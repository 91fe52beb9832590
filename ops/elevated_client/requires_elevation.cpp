// The access probes that decide whether a transfer goes through the elevated helper.

#include "ops/elevated_client/requires_elevation.h"

#include "common/unique_handle.h"

namespace quorl::ops {
namespace {

bool IsDenial(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD; }

// The folder that holds the path; empty for a root or a bare name.
std::wstring ParentOfPath(const std::wstring& path) {
    std::wstring trimmed = path;
    while (trimmed.size() > 3 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    std::wstring parent = trimmed.substr(0, slash);
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    if (parent.empty() || parent == trimmed) return {};
    return parent;
}

std::wstring LastComponent(const std::wstring& path) {
    std::wstring trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(L"\\/");
    return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

std::wstring JoinChild(const std::wstring& folder, const std::wstring& leaf) {
    if (folder.empty() || folder.back() == L'\\') return folder + leaf;
    return folder + L"\\" + leaf;
}

// A move or delete takes the item away: it needs DELETE on the item, or else "delete child" on its
// folder. Only a refusal of both is a lack of rights; any other failure is the operation's to meet.
bool SourceRemovalDenied(const std::wstring& source, const AccessProbe& probe) {
    if (!IsDenial(probe(source, DELETE))) return false;
    const std::wstring parent = ParentOfPath(source);
    if (parent.empty()) return true;
    return IsDenial(probe(parent, FILE_DELETE_CHILD));
}

}  // namespace

DWORD OpenWithAccess(const std::wstring& path, DWORD access) {
    common::UniqueFile file(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file) return 0;
    const DWORD error = ::GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

bool DestinationAccessDenied(const std::wstring& path, DWORD access, const AccessProbe& probe) {
    std::wstring target = path;
    DWORD rights = access;
    for (;;) {
        const DWORD error = probe(target, rights);
        if (error == 0) return false;
        if (IsDenial(error)) return true;
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
        // A folder that does not exist yet is made in its nearest existing ancestor.
        target = ParentOfPath(target);
        if (target.empty()) return false;
        rights = FILE_ADD_SUBDIRECTORY;
    }
}

bool DestinationAccessDenied(const std::wstring& path, DWORD access) {
    return DestinationAccessDenied(path, access, OpenWithAccess);
}

bool NeedsAdministratorRights(const std::vector<std::wstring>& paths, const std::wstring& destination, bool removes,
                              const std::wstring& explicit_name, const AccessProbe& probe) {
    DWORD needed = 0;
    // A delete has no destination to write.
    const std::vector<std::wstring> none;
    for (const std::wstring& source : destination.empty() ? none : paths) {
        const DWORD attributes = ::GetFileAttributesW(source.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // An item that cannot be read is judged as a file.
            needed |= FILE_ADD_FILE;
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            const std::wstring target =
                JoinChild(destination, explicit_name.empty() ? LastComponent(source) : explicit_name);
            const DWORD target_attributes = ::GetFileAttributesW(target.c_str());
            // An existing folder of that name is merged into and needs nothing of the destination.
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || target_attributes == INVALID_FILE_ATTRIBUTES ||
                !(target_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                needed |= FILE_ADD_SUBDIRECTORY;
            }
        } else {
            needed |= FILE_ADD_FILE;
        }
    }
    if (needed != 0 && DestinationAccessDenied(destination, needed, probe)) return true;
    if (removes) {
        for (const std::wstring& source : paths) {
            if (SourceRemovalDenied(source, probe)) return true;
        }
    }
    return false;
}

}  // namespace quorl::ops
