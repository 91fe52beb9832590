/*
 * Scans one folder, reads the owning process out of each side name, and acts only when that
 * process is found to be gone. Candidates are gathered first and handled after the search is
 * closed, so that deleting and renaming do not disturb the listing. An item whose owner cannot be
 * judged stays where it is, and a delete or move that fails is simply not counted.
 */
#include "ops/side_file_tidy.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/file_time.h"
#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

constexpr wchar_t kCopyMarker[] = L".quorl-copy-";
constexpr wchar_t kBackupMarker[] = L".quorl-backup-";

}  // namespace

// The last marker counts, and text must stand before it: "a.txt.quorl-copy-1234-5-0" gives 1234
// and the stem "a.txt", while a name that begins with its only marker gives 0. `stem` may be null
// and is written only on success.
uint32_t SideNameProcess(std::wstring_view name, std::wstring_view marker, std::wstring* stem) {
    const size_t at = name.rfind(marker);
    if (at == std::wstring_view::npos || at == 0) return 0;
    size_t digits = at + marker.size();
    uint64_t pid = 0;
    size_t end = digits;
    // Ten digits are enough for UINT32_MAX and cannot overflow 64 bits. An eleventh digit ends up
    // where the hyphen must be, so the name is refused.
    while (end < name.size() && name[end] >= L'0' && name[end] <= L'9' && end - digits < 10) {
        pid = pid * 10 + static_cast<uint64_t>(name[end] - L'0');
        ++end;
    }
    // The id is followed by the rest of the side name.
    if (end == digits || end >= name.size() || name[end] != L'-' || pid == 0 || pid > UINT32_MAX) return 0;
    if (stem != nullptr) stem->assign(name.substr(0, at));
    return static_cast<uint32_t>(pid);
}

bool SideFileOwnerGone(uint32_t processId, uint64_t fileTime) {
    // The running process still owns its side files, which may belong to a transfer in progress.
    if (processId == 0 || processId == GetCurrentProcessId()) return false;
    const common::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        // No process of that id; any other refusal (another user's process) may be the owner.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    // A process object can outlast its process while someone holds a handle to it, so a successful
    // open alone does not prove that it runs.
    if (GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE) return true;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user)) return false;
    // A process that started after the file was last written cannot have written it.
    return FileTimeValue(created) > fileTime;
}

TidyCounts TidySideFiles(const std::wstring& folder) {
    TidyCounts counts;
    if (folder.empty()) return counts;
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = JoinPath(folder, L"*");
    common::UniqueFind find(FindFirstFileW(pattern.c_str(), &entry));
    if (!find) return counts;
    struct Side {
        std::wstring name;
        std::wstring stem;
        bool copy = false;
        bool folder = false;
    };
    std::vector<Side> sides;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        // The newest of its times: the owner wrote it after it started.
        const uint64_t written = std::max(FileTimeValue(entry.ftLastWriteTime), FileTimeValue(entry.ftCreationTime));
        std::wstring stem;
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (uint32_t pid = SideNameProcess(name, kCopyMarker, &stem); pid != 0) {
            // A folder under the copy marker is left alone, since copies are removed with
            // DeleteFileW; a backup may be a folder, because the rename moves either kind.
            if (!isFolder && SideFileOwnerGone(pid, written)) sides.push_back(Side{name, stem, true, false});
        } else if (pid = SideNameProcess(name, kBackupMarker, &stem); pid != 0) {
            if (SideFileOwnerGone(pid, written)) sides.push_back(Side{name, stem, false, isFolder});
        }
    } while (FindNextFileW(find.Get(), &entry));
    find = common::UniqueFind();

    for (const Side& side : sides) {
        const std::wstring path = JoinPath(folder, side.name);
        if (side.copy) {
            if (DeleteFileW(path.c_str())) ++counts.deleted;
            continue;
        }
        const std::wstring original = JoinPath(folder, side.stem);
        // A target that exists again is the user's; the backup stays for the user to decide.
        if (GetFileAttributesW(original.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND) {
            continue;
        }
        // Without flags the move neither replaces a target that appeared meanwhile nor copies to
        // another volume.
        if (MoveFileExW(path.c_str(), original.c_str(), 0)) ++counts.restored;
    }
    return counts;
}

void OpsManager::TidyFolder(const std::wstring& folder) {
    const TidyCounts counts = TidySideFiles(folder);
    if (counts.restored != 0 || counts.deleted != 0) {
        diag::RecordEvent("file_operation_tidied", {{"restored", counts.restored}, {"deleted", counts.deleted}}, 0);
    }
}

}  // namespace quorl::ops
