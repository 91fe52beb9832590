// The folders and the retention of the runtime log files.

#include "core/runtime_log.h"

#include "core/diag_path.h"

#include "common/unique_handle.h"

#include <algorithm>

namespace quorl::diag {

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueFind;
using quorl::diag::detail::EndsWith;

bool SameFileName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

uint64_t ToUint64(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

bool EnsureDirectory(const std::wstring& path) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        // An existing folder is fine; any other failure (a missing parent, a drive root that
        // refuses creation) is judged by what is there afterwards.
        const DWORD create_error = GetLastError();
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            SetLastError(create_error);
            return false;
        }
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A junction or link here could redirect the diagnostics into any folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

void DeleteOldLogs(const std::wstring& folder, std::vector<RuntimeLogFile> files, size_t keep,
                   std::span<const std::wstring> protected_names) {
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end(),
              [](const RuntimeLogFile& a, const RuntimeLogFile& b) { return a.last_write > b.last_write; });
    for (size_t i = keep; i < files.size(); ++i) {
        const std::wstring& name = files[i].name;
        if (std::any_of(protected_names.begin(), protected_names.end(),
                        [&](const std::wstring& own) { return SameFileName(own, name); })) {
            continue;
        }
        // Deleting through a handle without sharing leaves any file that someone holds open,
        // such as the log another process is appending to at this moment.
        const std::wstring path = folder + L"\\" + name;
        UniqueFile file(CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    }
}

void PruneRuntimeLogs(const std::wstring& runtime_folder, std::wstring_view own_event_file_name) {
    std::vector<RuntimeLogFile> events;
    std::vector<RuntimeLogFile> criticals;
    WIN32_FIND_DATAW data;
    const std::wstring pattern = runtime_folder + L"\\*.jsonl*";
    UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return;
    do {
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::wstring_view name = data.cFileName;
        if (!EndsWith(name, L".jsonl") && !EndsWith(name, L".jsonl.1")) continue;
        RuntimeLogFile file{std::wstring(name), ToUint64(data.ftLastWriteTime)};
        (EndsWith(name, L".critical.jsonl") ? criticals : events).push_back(std::move(file));
    } while (FindNextFileW(find.Get(), &data));
    find.Reset();

    const std::wstring own[] = {std::wstring(own_event_file_name), std::wstring(own_event_file_name) + L".1",
                                CriticalFileNameFor(own_event_file_name)};
    DeleteOldLogs(runtime_folder, std::move(events), kKeptEventFiles, own);
    DeleteOldLogs(runtime_folder, std::move(criticals), kKeptCriticalFiles, own);
}

}  // namespace quorl::diag
