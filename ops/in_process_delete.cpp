/*
 * Deletes paths one after another into one shared result, either to the Recycle Bin or for good.
 * The loop hands each path to one of two functions, which record a failure or cancel in the result
 * and return false, so that the later paths are not tried. Because the result travels from path to
 * path, its code and cancel mark are those of the last path handled. The system's error text is
 * looked up at the end, and only for a failure that is no cancel and has no message yet.
 */
#include "ops/in_process_delete.h"

#include <utility>

#include "ops/delete_progress_sinks.h"
#include "ops/platform/permanent_delete.h"
#include "ops/platform/shell_recycle_fallback.h"
#include "ops/recycle_item.h"
#include "ops/recycle_safe_location.h"

namespace quorl::ops {

namespace {

constexpr HRESULT kCopyEngineUserCancelled = static_cast<HRESULT>(0x80270000L);

bool IsCancelCode(HRESULT hr) {
    return hr == E_ABORT || hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) || hr == kCopyEngineUserCancelled;
}

// A null flag counts as never raised, so callers without a cancel button can pass none.
bool CancelRaised(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// The system's text for the code, exactly as FormatMessageW gives it, line break included.
std::wstring DeleteFailureText(HRESULT hr) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of its own block here, hence
    // the cast of a pointer to the pointer and the LocalFree below. A code without a system text
    // leaves the result empty.
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                        nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

// One path to the Recycle Bin; false ends the request.
bool RecycleOnePath(const std::wstring& path, const std::atomic<bool>* cancel, const DeleteProgress& progress,
                    ShellTransferResult& result) {
    DWORD error = ERROR_SUCCESS;
    // This check comes before anything is deleted. An error met while checking is reported as
    // itself; a plain refusal gets the fixed text, which the later lookup leaves alone.
    if (!IsRecycleSafeLocation(path, &error)) {
        if (error != ERROR_SUCCESS) {
            result.hr = HRESULT_FROM_WIN32(error);
        } else {
            result.hr = kRecycleBinNotFound;
            result.message = kRecycleUnsafeLocationText;
        }
        return false;
    }
    HRESULT hr = RecycleItem(path, cancel, result, progress);
    // The flag counts even when the item was recycled: a success code is then replaced by
    // ERROR_CANCELLED, while a failure code is kept.
    if (CancelRaised(cancel) || IsCancelCode(hr)) {
        result.cancelled = true;
        result.hr = FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_CANCELLED);
        return false;
    }
    result.cancelled = false;
    result.hr = hr;
    return SUCCEEDED(hr);
}

// One path deleted for good; false ends the request.
bool DeleteOnePath(const std::wstring& path, HWND owner, const std::atomic<bool>* cancel,
                   const DeleteProgress& progress, ShellTransferResult& result) {
    const PermanentDeleteReport report = DeletePermanently(path, owner, cancel, progress, result);
    // What is on disk is looked at whatever the engine answered, so a delete that failed or was
    // cancelled after the path went still marks the result as changed. Listing the path as
    // completed asks for more: success, no abort and a report of the item itself.
    if (DeletedPathIsGone(path)) {
        result.changed = true;
        if (SUCCEEDED(result.hr) && !report.aborted && report.top_reported) AppendCompletedOnce(result, path);
    }
    if (CancelRaised(cancel)) {
        result.cancelled = true;
        if (SUCCEEDED(result.hr)) result.hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
        return false;
    }
    if (IsCancelCode(result.hr)) {
        result.cancelled = true;
        return false;
    }
    result.cancelled = false;
    if (FAILED(result.hr)) return false;
    // Done means the path is really gone and the engine reported the item itself.
    if (result.completed.empty() || result.completed.back() != path) {
        result.hr = E_FAIL;
        return false;
    }
    return true;
}

}  // namespace

ShellTransferResult DeleteWithFileOperation(const std::vector<std::wstring>& paths, bool permanent, HWND owner,
                                            const std::atomic<bool>* cancel, DeleteProgress progress) {
    ShellTransferResult result;
    for (const std::wstring& path : paths) {
        if (CancelRaised(cancel)) {
            result.hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
            result.cancelled = true;
            break;
        }
        const bool go_on = permanent ? DeleteOnePath(path, owner, cancel, progress, result)
                                     : RecycleOnePath(path, cancel, progress, result);
        if (!go_on) break;
    }
    if (FAILED(result.hr) && !result.cancelled && result.message.empty()) result.message = DeleteFailureText(result.hr);
    return result;
}

}  // namespace quorl::ops
