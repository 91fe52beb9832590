// Opening destination folders as themselves and holding them for a transfer.

#include "ops/destination_guard.h"

#include <utility>

namespace quorl::ops {

namespace {

std::wstring GuardKey(const std::wstring& folder) {
    std::wstring key = folder;
    while (key.size() > 3 && (key.back() == L'\\' || key.back() == L'/')) key.pop_back();
    if (!key.empty()) {
        ::CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    }
    return key;
}

}  // namespace

bool IsPlainFolderInformation(const BY_HANDLE_FILE_INFORMATION& information) {
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

DWORD DestinationGuard::Enter(const std::wstring& folder) {
    std::wstring key = GuardKey(folder);
    if (held_.find(key) != held_.end()) return 0;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it points to; without
    // FILE_SHARE_DELETE nobody can rename or remove the folder while the transfer holds it.
    common::UniqueFile handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        return error != 0 ? error : ERROR_GEN_FAILURE;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle.Get(), &information)) {
        const DWORD error = ::GetLastError();
        return error != 0 ? error : ERROR_GEN_FAILURE;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kStoppedOnLinkError;
    if (!IsPlainFolderInformation(information)) return ERROR_DIRECTORY;
    held_.emplace(std::move(key), std::move(handle));
    return 0;
}

}  // namespace quorl::ops
