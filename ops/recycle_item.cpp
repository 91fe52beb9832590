/*
 * Moves one item to the Recycle Bin through the shell's transfer source and judges the outcome by
 * the disk as well as by the returned code. RecycleItem hands over to RecycleWithoutTransferSource
 * when the source cannot be bound, or when Advise or the recycle call answers E_NOTIMPL. Both ways
 * use the same cancel flag, progress callback and result.
 */
#include "ops/recycle_item.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "common/path_text.h"
#include "ops/delete_progress_sinks.h"
#include "ops/platform/shell_recycle_fallback.h"

namespace quorl::ops {

namespace {

using Microsoft::WRL::ComPtr;

constexpr HRESULT kEngineDoneSkipChildren = static_cast<HRESULT>(0x00270008L);

// The shell has no transfer source here, only the name of one.
bool TransferSourceMissing(HRESULT hr) { return hr == E_NOTIMPL; }

// Where the folder's transfer source cannot be bound (Wine answers MK_E_NOOBJECT), or is not
// implemented, nothing has been touched yet and the older shell call takes over.
// `reported` says that the item was already reported to the progress callback.
HRESULT RecycleWithoutTransferSource(const std::wstring& path, const std::atomic<bool>* cancel,
                                     ShellTransferResult& result, const DeleteProgress& progress, bool reported) {
    if (cancel != nullptr && cancel->load()) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    if (progress && !reported) progress(path, -1.0f);
    // Asked again because a cancel may have come while the callback ran.
    if (cancel != nullptr && cancel->load()) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    bool changed = false;
    const HRESULT hr = RecycleWithShellFileOperation(path, SystemRecycleBinItemCount(), changed);
    // Kept apart from completed: an item can be gone without having arrived in the bin.
    if (changed) result.changed = true;
    if (hr == S_OK) AppendCompletedOnce(result, path);
    return hr;
}

}  // namespace

HRESULT RecycleItem(const std::wstring& path, const std::atomic<bool>* cancel, ShellTransferResult& result,
                    const DeleteProgress& progress) {
    ComPtr<IShellItem> item;
    HRESULT hr = SHCreateItemFromParsingName(StripLongPathPrefix(path).c_str(), nullptr, IID_PPV_ARGS(&item));
    if (FAILED(hr)) return hr;
    ComPtr<IShellItem> parent;
    hr = item->GetParent(&parent);
    if (FAILED(hr)) return hr;
    ComPtr<ITransferSource> source;
    hr = parent->BindToHandler(nullptr, BHID_Transfer, IID_PPV_ARGS(&source));
    if (FAILED(hr)) return RecycleWithoutTransferSource(path, cancel, result, progress, false);
    ComPtr<IShellItem> bin;
    hr = SHGetKnownFolderItem(FOLDERID_RecycleBinFolder, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&bin));
    if (FAILED(hr)) return hr;

    ComPtr<RecycleSink> sink = RecycleSink::Make(&path, cancel, &progress);
    if (!sink) return E_OUTOFMEMORY;
    DWORD cookie = 0;
    hr = source->Advise(sink.Get(), &cookie);
    if (TransferSourceMissing(hr)) return RecycleWithoutTransferSource(path, cancel, result, progress, false);
    if (FAILED(hr)) return hr;

    // Stays the answer if either cancel check below skips the shell call.
    hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    bool called = false;
    ComPtr<IShellItem> recycled;
    if (cancel == nullptr || !cancel->load()) {
        if (progress) {
            try {
                progress(path, -1.0f);
            } catch (...) {
                // The sink was given the addresses of path and progress, so it is detached on this
                // way out too.
                source->Unadvise(cookie);
                return E_FAIL;
            }
        }
        if (cancel == nullptr || !cancel->load()) {
            hr = source->RecycleItem(item.Get(), bin.Get(), 0, &recycled);
            called = true;
        }
    }
    source->Unadvise(cookie);
    // A returned item means that something was recycled, so the older call must not run on the
    // path as well.
    if (called && TransferSourceMissing(hr) && !recycled) {
        return RecycleWithoutTransferSource(path, cancel, result, progress, true);
    }

    const bool readable = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool gone = DeletedPathIsGone(path);
    // An unreadable path is enough to report a possible change, but completed below also needs a
    // success code, the recycled item and a path that is gone.
    if (recycled || (called && !readable)) result.changed = true;

    if ((hr == S_OK || hr == kEngineDoneSkipChildren) && recycled && gone) {
        AppendCompletedOnce(result, path);
        // A failure noted by the sink is returned even though the path is already listed as
        // completed.
        return FAILED(sink->FirstFailure()) ? sink->FirstFailure() : S_OK;
    }
    // A success code without the proof above never comes back as S_OK.
    if (SUCCEEDED(hr)) return FAILED(sink->FirstFailure()) ? sink->FirstFailure() : E_FAIL;
    return hr;
}

}  // namespace quorl::ops
