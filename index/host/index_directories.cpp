#include "index/host/index_directories.h"

#include <windows.h>

#include "common/data_folder.h"
#include "index/host/program_data.h"

namespace quorl::index {

namespace {

// Creates the folder when it is missing. False when it cannot be made or what stands there is not
// a folder.
bool MakeFolder(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::wstring DefaultIndexDirectory() {
    const std::wstring data = ProgramDataDirectory();
    if (data.empty()) return {};
    const std::wstring index = data + L"\\Index";
    if (!MakeFolder(index)) return {};
    return index;
}

std::wstring LocalDataDirectory() {
    const std::wstring folder = app::GetUserDataDirectory();
    if (folder.empty() || !MakeFolder(folder)) return {};
    if ((GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return folder;
}

}  // namespace quorl::index
