#include "index/host/index_directories.h"

#include <windows.h>
#include <shlobj.h>

namespace quorl::index {

namespace {

std::wstring KnownFolderPath(int csidl) {
    wchar_t base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, base)) || base[0] == L'\0') return {};
    std::wstring path = base;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

// Creates the folder when it is missing. False when it cannot be made or what stands there is not
// a folder.
bool MakeFolder(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::wstring ProgramDataFolder() {
    const std::wstring base = KnownFolderPath(CSIDL_COMMON_APPDATA);
    if (base.empty()) return {};
    return base + L"\\Quorl";
}

std::wstring DefaultIndexDirectory() {
    const std::wstring data = ProgramDataFolder();
    if (data.empty() || !MakeFolder(data)) return {};
    const std::wstring index = data + L"\\Index";
    if (!MakeFolder(index)) return {};
    return index;
}

std::wstring LocalDataDirectory() {
    const std::wstring base = KnownFolderPath(CSIDL_LOCAL_APPDATA);
    if (base.empty()) return {};
    const std::wstring folder = base + L"\\Quorl";
    if (!MakeFolder(folder)) return {};
    if ((GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return folder;
}

}  // namespace quorl::index
