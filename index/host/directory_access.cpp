/*
 * Decides whether a caller may list a folder by trying to open it under the caller's token. The
 * path is first brought to one form, then compared with the denied folders, and only then opened,
 * by the installed opener or else the real one. Opener and denied list sit in one process-wide
 * setup without a lock, so the setters must not run while a check does.
 */
#include "index/host/directory_access.h"

#include <utility>

#include "common/ordinal_text.h"
#include "common/unique_handle.h"

namespace quorl::index {

namespace {

// A plain path longer than this fails to open without the long-path prefix.
constexpr size_t kLongestPlainPath = 259;

struct AccessCheckSetup {
    DirectoryOpener opener;
    std::vector<std::wstring> denied;  // in the form DirectoryAccessPath gives
};

AccessCheckSetup& Setup() {
    static AccessCheckSetup setup;
    return setup;
}

// Matches whole paths regardless of case; a folder below a denied one does not match.
bool IsDenied(const std::wstring& path) {
    for (const std::wstring& folder : Setup().denied) {
        if (common::EqualsIgnoringCase(folder, path)) return true;
    }
    return false;
}

}  // namespace

// Trailing backslashes go, but three characters stay, so "C:\Data\" becomes "C:\Data" while "C:\"
// keeps its root.
std::wstring DirectoryAccessPath(std::wstring_view path) {
    std::wstring normal(path);
    while (normal.size() > 3 && normal.back() == L'\\') normal.pop_back();
    // A bare "C:" would mean the current folder of that drive, not its root.
    if (normal.size() == 2 && normal[1] == L':') normal.push_back(L'\\');
    // Paths that already start with two backslashes, network or prefixed ones, are left as they
    // are.
    if (normal.size() > kLongestPlainPath && normal.rfind(L"\\\\", 0) != 0) normal.insert(0, L"\\\\?\\");
    return normal;
}

bool OpenDirectoryWithToken(HANDLE token, const std::wstring& path) {
    // Without the token the open would test the host's own rights, so a failure here counts as no
    // access.
    if (!SetThreadToken(nullptr, token)) return false;
    // FILE_READ_DATA on a folder is the right to list it, and CreateFileW opens folders only with
    // FILE_FLAG_BACKUP_SEMANTICS.
    common::UniqueFile folder(CreateFileW(path.c_str(), FILE_READ_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The thread goes back to the host's own rights before anything else runs on it.
    RevertToSelf();
    return folder.IsValid();
}

bool CheckDirectoryAccess(HANDLE token, std::wstring_view path) {
    if (token == nullptr || token == INVALID_HANDLE_VALUE || path.empty()) return false;
    const std::wstring normal = DirectoryAccessPath(path);
    if (IsDenied(normal)) return false;
    const DirectoryOpener& opener = Setup().opener;
    return opener ? opener(token, normal) : OpenDirectoryWithToken(token, normal);
}

void SetDirectoryOpener(DirectoryOpener opener) { Setup().opener = std::move(opener); }

void SetDeniedFolders(std::vector<std::wstring> folders) {
    // Stored in the form the check compares, or a trailing backslash would keep an entry from
    // matching.
    for (std::wstring& folder : folders) folder = DirectoryAccessPath(folder);
    Setup().denied = std::move(folders);
}

}  // namespace quorl::index
