#include "index/host/system_exclusions.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>

#include "common/unique_handle.h"
#include "index/host/index_config.h"
#include "index/host/program_data.h"

namespace quorl::index {

namespace {

constexpr wchar_t kProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr wchar_t kProfileImagePath[] = L"ProfileImagePath";
// Registry key names are at most 255 characters.
constexpr DWORD kSubkeyNameCapacity = 256;
// A profile path as stored, before its variables are expanded, terminator included.
constexpr DWORD kStoredProfilePathBytes = 518;

constexpr std::wstring_view kProfileTempSuffixes[] = {L"\\AppData\\Local\\Temp",
                                                      L"\\AppData\\Local\\Microsoft\\Windows\\INetCache",
                                                      L"\\AppData\\Local\\CrashDumps"};
constexpr std::wstring_view kOldInstallFolders[] = {L"\\Windows.old", L"\\$WINDOWS.~BT", L"\\$Windows.~WS",
                                                    L"\\$WinREAgent"};

bool IsGroupActive(const IndexConfig& config, std::wstring_view group) {
    return std::find(config.system_exclusion_groups.begin(), config.system_exclusion_groups.end(), group) !=
           config.system_exclusion_groups.end();
}

// The profile folder stored in one subkey of the profile list, expanded; empty when it is not a
// path on a drive that fits a path's length.
std::wstring StoredProfileFolder(HKEY profiles, const wchar_t* subkey) {
    wchar_t stored[kStoredProfilePathBytes / sizeof(wchar_t)] = {};
    DWORD size = kStoredProfilePathBytes;
    if (RegGetValueW(profiles, subkey, kProfileImagePath, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, stored, &size) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t expanded[MAX_PATH] = {};
    const DWORD needed = ExpandEnvironmentStringsW(stored, expanded, MAX_PATH);
    if (needed == 0 || needed > MAX_PATH || expanded[0] == L'\0' || expanded[1] != L':') return {};
    return expanded;
}

}  // namespace

void ProfileFolderPaths(std::wstring_view suffix, std::vector<std::wstring>& paths) {
    common::UniqueRegKey profiles;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_READ | KEY_WOW64_64KEY, profiles.Put()) !=
        ERROR_SUCCESS) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t subkey[kSubkeyNameCapacity] = {};
        DWORD length = kSubkeyNameCapacity;
        if (RegEnumKeyExW(profiles.Get(), index, subkey, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        std::wstring folder = StoredProfileFolder(profiles.Get(), subkey);
        if (folder.empty()) continue;
        folder += suffix;
        paths.push_back(std::move(folder));
    }
}

std::vector<std::wstring> SystemExclusionPaths(const IndexConfig& config) {
    std::vector<std::wstring> paths;
    if (!config.exclude_system) return paths;
    wchar_t windows_folder[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows_folder, MAX_PATH);
    // Without a Windows folder on a drive the machine's layout is unknown, so no group applies,
    // not even the data folder's.
    if (length == 0 || length >= MAX_PATH || windows_folder[1] != L':') return paths;
    const std::wstring windows(windows_folder, length);
    const std::wstring drive = windows.substr(0, 2);

    if (IsGroupActive(config, L"windows")) paths.push_back(windows);
    if (IsGroupActive(config, L"temp")) {
        paths.push_back(windows + L"\\Temp");
        for (const std::wstring_view suffix : kProfileTempSuffixes) ProfileFolderPaths(suffix, paths);
    }
    if (IsGroupActive(config, L"old")) {
        for (const std::wstring_view folder : kOldInstallFolders) paths.push_back(drive + std::wstring(folder));
    }
    if (IsGroupActive(config, L"programdata")) {
        // A data folder at a drive's root would leave the whole drive out.
        std::wstring data = KnownFolderPath(CSIDL_COMMON_APPDATA);
        if (data.size() > 3) paths.push_back(std::move(data));
    }
    return paths;
}

}  // namespace quorl::index
