/*
 * Decides whether a path lies on a fixed local drive. IsRecycleSafeLocationFrom holds the rule and
 * asks its questions through VolumeQueries, which SystemVolumeQueries fills with the Windows
 * calls.
 */
#include "ops/recycle_safe_location.h"

#include <vector>

#include "common/path_text.h"

namespace quorl::ops {

namespace {

// GetVolumePathNameW takes a buffer as long as the longest extended path.
constexpr DWORD kVolumePathUnits = 32768;

}  // namespace

VolumeQueries SystemVolumeQueries() {
    VolumeQueries queries;
    queries.volume_path = [](const std::wstring& path, std::wstring& volume) -> DWORD {
        std::vector<wchar_t> buffer(kVolumePathUnits, L'\0');
        if (!GetVolumePathNameW(path.c_str(), buffer.data(), kVolumePathUnits)) {
            const DWORD error = GetLastError();
            // Zero means success to the caller, so a failure that left no error code is given one.
            return error == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : error;
        }
        volume.assign(buffer.data());
        return ERROR_SUCCESS;
    };
    queries.drive_type = [](const std::wstring& volume) { return GetDriveTypeW(volume.c_str()); };
    return queries;
}

bool IsRecycleSafeLocationFrom(const VolumeQueries& queries, const std::wstring& path, DWORD* error) {
    if (error) *error = ERROR_SUCCESS;
    const std::wstring display = StripLongPathPrefix(path);
    // Network paths are refused before any volume query, with *error still 0: a plain no, not a
    // failed question.
    if (display.size() >= 2 && display[0] == L'\\' && display[1] == L'\\') return false;
    std::wstring volume;
    const DWORD failure = queries.volume_path(path, volume);
    if (failure != ERROR_SUCCESS) {
        if (error) *error = failure;
        return false;
    }
    // Any other type, such as a removable drive, also gives false with *error at 0.
    return queries.drive_type(volume) == DRIVE_FIXED;
}

bool IsRecycleSafeLocation(const std::wstring& path, DWORD* error) {
    return IsRecycleSafeLocationFrom(SystemVolumeQueries(), path, error);
}

}  // namespace quorl::ops
