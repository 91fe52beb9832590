#include <windows.h>

#include <atomic>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

namespace {

std::atomic<uint64_t> g_publish_count{0};

// Where the replaced file waits while the new one moves in: unique per process, tick and publish.
std::wstring RetiredSnapshotPath(const std::wstring& path) {
    const uint64_t n = g_publish_count.fetch_add(1) + 1;
    return path + L".previous." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount64()) +
           L"." + std::to_wstring(n);
}

}  // namespace

bool Engine::PublishSnapshot(const std::wstring& path) {
    const std::wstring temporary = path + L".tmp";
    std::unique_ptr<MappedIndex> mapped;
    if (!MapSnapshot(temporary, mapped)) return FailOperation("filename_publish_map_failed", GetLastError(), path);
    if (IsMachineScope()) {
        mapped.reset();
        return FailOperation("filename_publish_shard_failed", ERROR_NOT_SUPPORTED, path);
    }

    std::wstring backup = RetiredSnapshotPath(path);
    if (!MoveFileExW(path.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            mapped.reset();
            return FailOperation("filename_publish_retire_failed", error, path);
        }
        backup.clear();
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (!backup.empty() && !MoveFileExW(backup.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            FailOperation("filename_publish_rollback_failed", GetLastError(), backup);
        }
        mapped.reset();
        return FailOperation("filename_publish_replace_failed", error, path);
    }

    // The mapping follows its file through the rename; the old base is closed by the install,
    // after which its retired file can go.
    InstallBase(std::move(mapped));
    if (!backup.empty()) DeleteFileW(backup.c_str());
    return true;
}

}  // namespace quorl::index
