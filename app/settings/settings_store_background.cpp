// The window background picture is copied into the data folder, so that the setting survives the
// chosen file being moved or deleted.

#include <windows.h>
#include <shlwapi.h>

#include "app/settings/settings_store.h"
#include "common/data_folder.h"

namespace quorl::app {

bool IsOwnBackgroundCopy(std::wstring_view path, std::wstring_view data_folder) {
    if (data_folder.empty()) return false;
    if (path.size() <= data_folder.size() + 1 || !path.starts_with(data_folder) || path[data_folder.size()] != L'\\') {
        return false;
    }
    const std::wstring_view name = path.substr(data_folder.size() + 1);
    if (name.find_first_of(L"\\/") != std::wstring_view::npos) return false;
    if (name.starts_with(L"wallpaper.")) return true;
    return name.starts_with(L"pwp") && name.find(L".tmp.") != std::wstring_view::npos;
}

bool ImportBackgroundImage(AppSettings& settings, const std::wstring& source) {
    if (source.empty() || settings.save_blocked) return false;
    return ImportBackgroundImage(settings, source, GetUserDataDirectory());
}

bool ImportBackgroundImage(AppSettings& settings, const std::wstring& source, const std::wstring& data_folder) {
    if (source.empty() || data_folder.empty() || settings.save_blocked) return false;
    std::wstring extension = PathFindExtensionW(source.c_str());
    if (extension.empty()) extension = L".img";

    wchar_t temporary[MAX_PATH] = {};
    if (GetTempFileNameW(data_folder.c_str(), L"pwp", 0, temporary) == 0) return false;
    const std::wstring placeholder = temporary;
    const std::wstring copy = placeholder + extension;
    // The unique empty file reserves the name; the picture is copied over it and only then given
    // its extension, so a half-made copy never looks like a finished one.
    if (!CopyFileW(source.c_str(), placeholder.c_str(), FALSE) ||
        !MoveFileExW(placeholder.c_str(), copy.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(placeholder.c_str());
        return false;
    }

    std::wstring previous = std::move(settings.background_image);
    settings.background_image = copy;
    if (!SaveAppSettings(settings, data_folder)) {
        settings.background_image = std::move(previous);
        DeleteFileW(copy.c_str());
        return false;
    }
    if (previous != copy && IsOwnBackgroundCopy(previous, data_folder)) DeleteFileW(previous.c_str());
    return true;
}

void ClearBackgroundImage(AppSettings& settings) { ClearBackgroundImage(settings, GetUserDataDirectory()); }

void ClearBackgroundImage(AppSettings& settings, const std::wstring& data_folder) {
    if (IsOwnBackgroundCopy(settings.background_image, data_folder)) DeleteFileW(settings.background_image.c_str());
    settings.background_image.clear();
}

}  // namespace quorl::app
