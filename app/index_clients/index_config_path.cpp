#include "app/index_clients/index_config_path.h"

#include <windows.h>
#include <shlobj.h>

namespace quorl::index {

std::wstring MachineDataFolder() {
    wchar_t base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)) ||
        base[0] == L'\0') {
        return {};
    }
    std::wstring path = base;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path + L"\\Quorl";
}

std::wstring IndexConfigPath() {
    const std::wstring folder = MachineDataFolder();
    if (folder.empty()) return {};
    return folder + L"\\index-config.json";
}

}  // namespace quorl::index
