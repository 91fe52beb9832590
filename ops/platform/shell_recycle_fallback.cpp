#include "ops/platform/shell_recycle_fallback.h"

#include <shellapi.h>

#include "common/path_text.h"
#include "fs/recycle_bin.h"
#include "ops/recycle_safe_location.h"

namespace quorl::ops {

namespace {

// SHFileOperationW's own code for a source it may not read or delete.
constexpr int kShellAccessDeniedSource = 0x78;

// Only "not found" counts as gone: a path whose attributes cannot be read for another reason may
// well still be there.
bool RecycledPathIsGone(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

RecycleBinItemCount SystemRecycleBinItemCount() {
    return [](int64_t& items) {
        fs::RecycleBinTotals totals;
        if (!fs::QueryRecycleBinTotals(totals)) return false;
        items = totals.items;
        return true;
    };
}

HRESULT RecycleWithShellFileOperation(const std::wstring& path, const RecycleBinItemCount& count, bool& changed) {
    changed = false;
    DWORD error = ERROR_SUCCESS;
    if (!IsRecycleSafeLocation(path, &error)) return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : kRecycleBinNotFound;
    int64_t before = 0;
    if (!count || !count(before)) return kRecycleBinNotFound;

    // The shell takes a list ending in two NULs, of paths in their plain form.
    std::wstring from = StripLongPathPrefix(path);
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
    const int code = SHFileOperationW(&operation);

    const bool exists = !RecycledPathIsGone(path);
    changed = !exists;
    int64_t after = 0;
    if (!exists && count(after) && after > before && code == 0 && !operation.fAnyOperationsAborted) return S_OK;
    if (exists && (code == ERROR_ACCESS_DENIED || code == kShellAccessDeniedSource)) return E_ACCESSDENIED;
    return kRecycleBinNotFound;
}

}  // namespace quorl::ops
