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

// A move takes the source away: it needs DELETE on the item, or else "delete child" on its folder.
bool SourceRemovalDenied(const std::wstring& source, const AccessProbe& probe) {
    const DWORD error = probe(source, DELETE);
    if (error == 0 || !IsDenial(error)) return false;
    const std::wstring parent = ParentOfPath(source);
    if (parent.empty()) return true;
    return probe(parent, FILE_DELETE_CHILD) != 0;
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

bool RequiresElevation(const std::vector<std::wstring>& sources, const std::wstring& destination, bool is_move,
                       const std::wstring& explicit_name) {
    return RequiresElevation(sources, destination, is_move, explicit_name, OpenWithAccess);
}

bool RequiresElevation(const std::vector<std::wstring>& sources, const std::wstring& destination, bool is_move,
                       const std::wstring& explicit_name, const AccessProbe& probe) {
    DWORD needed = 0;
    for (const std::wstring& source : sources) {
        const DWORD attributes = ::GetFileAttributesW(source.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            needed |= FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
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
    if (is_move) {
        for (const std::wstring& source : sources) {
            if (SourceRemovalDenied(source, probe)) return true;
        }
    }
    return false;
}

}  // namespace quorl::ops
