/*
 * Moves catalog texts between memory and disk, letting only a single JSON object through in either
 * direction. Reading tells a missing file from an unreadable or damaged one, so that a caller can
 * have a damaged file renamed before saving over it. Writing applies the same JSON test as
 * reading, so what it stores can be read back.
 */
#include "app/places/catalog_file.h"

#include <cstdio>
#include <iterator>

#include "common/json.h"
#include "common/text_file.h"
#include "core/runtime_log.h"

namespace quorl::app {

CatalogFileRead ReadCatalogFileChecked(const std::wstring& folder, std::wstring_view suffix, std::wstring& out) {
    out.clear();
    const std::wstring path = folder + std::wstring(suffix);
    // Asked first only to recognise a missing file. Other errors fall through to ReadTextFile,
    // which decides whether the file is readable.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Nothing stored yet: a first start, not a failure.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return CatalogFileRead::kRead;
    }
    std::wstring text;
    if (!ReadTextFile(path, text)) return CatalogFileRead::kUnreadable;
    if (!JsonIsObjectText(text, true)) return CatalogFileRead::kDamaged;
    out = std::move(text);
    return CatalogFileRead::kRead;
}

bool ReadCatalogFile(const std::wstring& folder, std::wstring_view suffix, std::wstring& out) {
    return ReadCatalogFileChecked(folder, suffix, out) == CatalogFileRead::kRead;
}

bool WriteCatalogJson(const std::wstring& path, std::wstring_view text, uint32_t tags_flag) {
    DWORD error = ERROR_SUCCESS;
    if (!JsonIsObjectText(text, true)) {
        // A text the reader would refuse must never replace a file it can read.
        error = ERROR_INVALID_DATA;
    } else if (WriteFileAtomically(path, text)) {
        return true;
    } else {
        error = GetLastError();
    }
    diag::RecordEvent("places_save_failed", {{"tags", tags_flag}, {"error", error}, {"characters", text.size()}}, 0);
    // Set again last, because recording the event may have changed the thread's last error.
    SetLastError(error);
    return false;
}

std::wstring DamagedCatalogFileName(std::wstring_view name, const SYSTEMTIME& utc) {
    wchar_t stamp[24] = {};
    // The fields are padded with zeros, so 9:05:02 becomes 090502 and the names sort by time.
    std::swprintf(stamp, std::size(stamp), L"%04u%02u%02u-%02u%02u%02u", unsigned{utc.wYear}, unsigned{utc.wMonth},
                  unsigned{utc.wDay}, unsigned{utc.wHour}, unsigned{utc.wMinute}, unsigned{utc.wSecond});
    return std::wstring(name) + L".unreadable-" + stamp;
}

bool SetAsideDamagedCatalogFile(const std::wstring& folder, std::wstring_view name, uint32_t tags_flag,
                                const SYSTEMTIME& utc) {
    const std::wstring from = folder + L"\\" + std::wstring(name);
    const std::wstring kept = folder + L"\\" + DamagedCatalogFileName(name, utc);
    DWORD error = ERROR_SUCCESS;
    // An earlier copy of the same second is another damaged file: it is never replaced.
    for (int attempt = 1; attempt <= 9; ++attempt) {
        const std::wstring to = attempt == 1 ? kept : kept + L"-" + std::to_wstring(attempt);
        // No replace flag is passed, so a taken name fails instead of being overwritten.
        // Write-through holds the return until the move has reached the disk.
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            diag::RecordEvent("catalog_file_set_aside", {{"tags", tags_flag}, {"attempt", static_cast<uint64_t>(attempt)}},
                              1);
            return true;
        }
        error = GetLastError();
        // Removed since it was read: nothing is left to keep or to overwrite.
        if (error == ERROR_FILE_NOT_FOUND) return true;
        // Only a taken name is worth another try, as a different name would not help against other
        // errors. When all nine are taken, the last error is the one recorded.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    diag::RecordEvent("catalog_file_set_aside_failed", {{"tags", tags_flag}, {"win32_error", error}},
                      diag::kSeverityFailure);
    return false;
}

}  // namespace quorl::app
