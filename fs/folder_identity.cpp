#include "fs/folder_identity.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "fs/path_forms.h"

namespace quorl::fs {

bool ReadFolderIdentity(const std::wstring& path, FolderIdentity& identity) {
    identity = {};
    if (path.empty() || IsVirtualPath(path)) return false;
    const std::wstring extended = ToExtendedPath(path);
    if (extended.empty()) return false;

    // Backup semantics let CreateFileW open folders; reading attributes needs no other access, and
    // full sharing keeps the probe from disturbing anyone who works in the folder.
    common::UniqueFile handle(CreateFileW(extended.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(handle.Get(), &info);
    handle.Reset();
    if (!ok) return false;

    identity.volume_serial = info.dwVolumeSerialNumber;
    identity.file_index_high = info.nFileIndexHigh;
    identity.file_index_low = info.nFileIndexLow;
    return identity.file_index_high != 0 || identity.file_index_low != 0;
}

}  // namespace quorl::fs
