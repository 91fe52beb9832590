/*
 * Sets process-wide loader and current-folder state at startup; each public function reports
 * failure through its return value, and the folder change falls back from one candidate to the
 * next.
 */
#include "core/process_hardening.h"

#include <windows.h>

#include "common/path_text.h"

namespace quorl::diag {

namespace {

// A drive root needs its backslash: "C:" alone names the drive's own current folder.
std::wstring SettableFolder(std::wstring folder) {
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return folder;
}

std::wstring SystemFolderText() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A buffer that is too small makes the call return the size it needs, which is not a text
    // length.
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

}  // namespace

bool HardenDllSearch() {
    // Both calls run before their results are combined, so a failure of the first does not skip
    // the second.
    const BOOL defaults = SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    const BOOL cleared = SetDllDirectoryW(L"");
    return defaults && cleared;
}

std::wstring LeaveStartingFolder() {
    for (const std::wstring& folder : {SettableFolder(ExecutableFolder()), SystemFolderText()}) {
        if (!folder.empty() && SetCurrentDirectoryW(folder.c_str())) return folder;
    }
    return std::wstring();
}

}  // namespace quorl::diag
