/*
 * Appends one line to a size-limited log, opening and closing the file on each call, so the mutex
 * is the only state kept between calls and the limit is checked against the file's real size.
 */
#include "index/engine/timing_log.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "common/unique_handle.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

namespace {

std::mutex& TimingLogMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void AppendTimingLine(std::string_view line) {
    const std::wstring folder = EnsureIndexDirectory();
    if (folder.empty() || line.size() > MAXDWORD) return;
    const std::wstring path = folder + L"\\" + kTimingLogName;

    std::lock_guard lock(TimingLogMutex());
    common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) return;
    // A line that ends exactly on the limit still fits: 1048500 bytes plus 76 stay, plus 77
    // rotate.
    if (static_cast<uint64_t>(size.QuadPart) + line.size() > kTimingLogMaxBytes) {
        file.Reset();
        const std::wstring rotated = folder + L"\\" + kTimingLogRotatedName;
        // Giving up here keeps the old log, which CREATE_ALWAYS below would truncate.
        if (!MoveFileExW(path.c_str(), rotated.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        file.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
    }
    LARGE_INTEGER zero{};
    // A newly opened file's pointer is at its start, where the write would overwrite the oldest
    // lines.
    if (!SetFilePointerEx(file.Get(), zero, nullptr, FILE_END)) return;
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace quorl::index
