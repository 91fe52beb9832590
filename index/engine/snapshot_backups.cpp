/*
 * Makes names for retired snapshots and finds them again, with one shared mark tying the two
 * halves together: a change to the mark hides files already on disk. Names are made from process,
 * tick and a process-wide atomic counter, so threads may ask at once. The search lists the folder,
 * filters by long name and sorts by write time.
 */
#include "index/engine/snapshot_backups.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "common/unique_handle.h"

namespace quorl::index {

namespace {

std::atomic<uint64_t> g_user_publishes{0};

constexpr wchar_t kRetiredMark[] = L".previous.";

struct RetiredFile {
    std::wstring path;
    uint64_t last_write = 0;
};

// The high half counts units of 2^32: high 1 and low 5 give 4294967301, so plain comparison orders
// by time.
uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::wstring RetiredSnapshotPath(const std::wstring& path, uint64_t tick) {
    const uint64_t n = g_user_publishes.fetch_add(1) + 1;
    return path + kRetiredMark + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(tick) + L"." +
           std::to_wstring(n);
}

std::vector<std::wstring> FindRetiredSnapshots(const std::wstring& path) {
    std::vector<RetiredFile> found;
    const size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator, since the search returns bare file names that need the folder
    // put back in front.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring prefix = path.substr(folder.size()) + kRetiredMark;
    WIN32_FIND_DATAW data;
    common::UniqueFind find(FindFirstFileW((path + kRetiredMark + L"*").c_str(), &data));
    if (find) {
        do {
            // The pattern also matches short names; only the long name counts.
            const std::wstring name = data.cFileName;
            // The length test comes first: it demands something after the mark and keeps the
            // comparison inside the name.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || name.size() <= prefix.size() ||
                CompareStringOrdinal(name.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                     static_cast<int>(prefix.size()), TRUE) != CSTR_EQUAL) {
                continue;
            }
            found.push_back({folder + name, FileTimeValue(data.ftLastWriteTime)});
        } while (FindNextFileW(find.Get(), &data));
    }
    std::sort(found.begin(), found.end(), [](const RetiredFile& a, const RetiredFile& b) {
        // Ties compare as text, descending, so a name ending in .9 comes before one ending in .10.
        return a.last_write != b.last_write ? a.last_write > b.last_write : a.path > b.path;
    });
    std::vector<std::wstring> paths;
    paths.reserve(found.size());
    for (RetiredFile& file : found) paths.push_back(std::move(file.path));
    return paths;
}

}  // namespace quorl::index
