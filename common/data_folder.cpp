/*
 * Finds the per-user folder afresh on each call, unless an override is set; the setter and the
 * getter share that override under one mutex.
 */
#include "common/data_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <mutex>
#include <utility>

namespace quorl::app {

namespace {

std::mutex& OverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::wstring& OverrideFolder() {
    static std::wstring folder;
    return folder;
}

}  // namespace

void SetUserDataDirectoryForTesting(std::wstring folder) {
    std::lock_guard<std::mutex> hold(OverrideMutex());
    OverrideFolder() = std::move(folder);
}

std::wstring GetUserDataDirectory() {
    {
        // The returned copy is made before the lock is released, so a setter cannot change it
        // halfway.
        std::lock_guard<std::mutex> hold(OverrideMutex());
        if (!OverrideFolder().empty()) return OverrideFolder();
    }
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
