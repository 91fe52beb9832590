#include "app/settings/unreadable_session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "core/runtime_log.h"

namespace quorl::app {

namespace {

constexpr wchar_t kSessionName[] = L"session.json";

// The names of the set-aside copies in the folder, oldest first.
std::vector<std::wstring> SetAsideCopies(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = folder + L"\\" + kUnreadableSessionPrefix + L"*";
    common::UniqueFind find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool SessionFileHasContent(const std::wstring& data_folder) {
    if (data_folder.empty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring path = data_folder + L"\\" + kSessionName;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    return data.nFileSizeHigh != 0 || data.nFileSizeLow != 0;
}

bool SessionFileHasContent() { return SessionFileHasContent(GetUserDataDirectory()); }

std::wstring UnreadableSessionName(const SYSTEMTIME& utc) {
    wchar_t stamp[32] = {};
    std::swprintf(stamp, std::size(stamp), L"%04u%02u%02u-%02u%02u%02u-%03u", unsigned{utc.wYear}, unsigned{utc.wMonth},
                  unsigned{utc.wDay}, unsigned{utc.wHour}, unsigned{utc.wMinute}, unsigned{utc.wSecond},
                  unsigned{utc.wMilliseconds});
    return std::wstring(kUnreadableSessionPrefix) + stamp;
}

bool SetAsideUnreadableSession(const std::wstring& data_folder, const SYSTEMTIME& utc) {
    if (data_folder.empty()) return false;
    const std::wstring from = data_folder + L"\\" + kSessionName;
    const std::wstring to = data_folder + L"\\" + UnreadableSessionName(utc);
    // A copy of the same millisecond can only be an earlier copy of this very file.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        // A file removed since the start left nothing to keep.
        if (error == ERROR_FILE_NOT_FOUND) return false;
        diag::RecordEvent("session_file_set_aside_failed", {{"win32_error", error}}, diag::kSeverityFailure);
        return false;
    }
    const std::vector<std::wstring> copies = SetAsideCopies(data_folder);
    const size_t surplus = copies.size() > kKeptUnreadableSessions ? copies.size() - kKeptUnreadableSessions : 0;
    uint64_t removed = 0;
    for (size_t i = 0; i < surplus; ++i) {
        if (DeleteFileW((data_folder + L"\\" + copies[i]).c_str())) ++removed;
    }
    diag::RecordEvent("session_file_set_aside", {{"kept", copies.size() - removed}, {"removed", removed}}, 1);
    return true;
}

bool SetAsideUnreadableSession() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return SetAsideUnreadableSession(GetUserDataDirectory(), now);
}

}  // namespace quorl::app
