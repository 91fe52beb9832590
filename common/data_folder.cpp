#include "common/data_folder.h"

#include <windows.h>
#include <shlobj.h>

namespace quorl::app {

std::wstring GetUserDataDirectory() {
    wchar_t base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)) || base[0] == L'\0') {
        return {};
    }
    std::wstring path = base;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    path += L"\\Quorl";
    // Usually the folder exists already; a real failure shows up when the caller opens a file.
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

}  // namespace quorl::app
