/*
 * Receives the shell's callbacks during an in-process delete and turns them into progress reports,
 * cancel answers and a recorded outcome. RecycleSink keeps the first failure in itself, while
 * DeleteSink writes into the caller's ShellTransferResult. Both work through pointers to the
 * caller's path, cancel flag and progress function, which must outlive the last callback. In
 * DeleteSink, PreDeleteItem notes the current item and the identity of the top one, and
 * PostDeleteItem uses both path and identity to decide when the requested path itself is
 * completed. A cancel travels back to the shell as a failing return value.
 */
#include "ops/delete_progress_sinks.h"

#include <new>
#include <utility>

#include "common/path_text.h"
#include "ops/shell_item_path.h"

namespace quorl::ops {

namespace {

// The copy engine's answers for an item it leaves to later steps (a folder before its contents are
// gone) and for one whose children it skips.
constexpr HRESULT kEngineNotHandled = static_cast<HRESULT>(0x00270003L);
// Both codes have the high bit clear, so FAILED is false for them and they have to be compared by
// value.
constexpr HRESULT kEngineSkipChildren = static_cast<HRESULT>(0x00270008L);

// An empty path matches nothing, not even another empty one, so an item without a file system path
// is not taken for the requested one.
bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.empty() || b.empty()) return false;
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

template <typename Interface, typename Self>
HRESULT QuerySinkInterface(Self* self, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
        *object = static_cast<Interface*>(self);
        // The pointer handed out carries its own reference, which the receiver must release.
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

// A null flag means the work cannot be cancelled. ERROR_CANCELLED is 1223, so a raised flag
// answers 0x800704C7.
HRESULT DeleteCancelAnswer(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load() ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
}

// Looks at the last entry only, so a repeat is dropped just when it directly follows the same
// path.
void AppendCompletedOnce(ShellTransferResult& result, const std::wstring& path) {
    if (!result.completed.empty() && result.completed.back() == path) return;
    result.completed.push_back(path);
}

// Only the two not-found errors prove absence. Another failure, such as access denied, says
// nothing about the item and answers false.
bool DeletedPathIsGone(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// --- RecycleSink ---------------------------------------------------------------------------------

Microsoft::WRL::ComPtr<RecycleSink> RecycleSink::Make(const std::wstring* path, const std::atomic<bool>* cancel,
                                                      const DeleteProgress* progress) {
    Microsoft::WRL::ComPtr<RecycleSink> sink;
    // Attach takes over the reference the object is born with.
    sink.Attach(new (std::nothrow) RecycleSink(path, cancel, progress));
    // Null when the allocation failed, since the nothrow form does not throw; the caller has to
    // check.
    return sink;
}

STDMETHODIMP RecycleSink::QueryInterface(REFIID riid, void** object) {
    return QuerySinkInterface<ITransferAdviseSink>(this, riid, object);
}

STDMETHODIMP_(ULONG) RecycleSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

// The count is kept in a local because references_ no longer exists after delete this.
STDMETHODIMP_(ULONG) RecycleSink::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// Later failures do not replace the first one. The error is handed back so that a callback can
// record and return it in one step.
HRESULT RecycleSink::Record(HRESULT error) {
    if (SUCCEEDED(first_failure_)) first_failure_ = error;
    return error;
}

STDMETHODIMP RecycleSink::UpdateProgress(ULONGLONG size_current, ULONGLONG size_total, int, int, int, int) {
    try {
        // The arithmetic is done in double, so a large 64-bit byte count times 100 cannot
        // overflow. 50 of 200 bytes gives 25, and an unknown total gives -1.
        const float percent =
            size_total == 0 ? -1.0f
                            : static_cast<float>(static_cast<double>(size_current) * 100.0 / static_cast<double>(size_total));
        if (progress_ != nullptr && *progress_) (*progress_)(*path_, percent);
    } catch (...) {
        // An exception from the progress function must not cross the COM boundary, so it becomes a
        // recorded E_FAIL.
        return Record(E_FAIL);
    }
    return DeleteCancelAnswer(cancel_);
}

STDMETHODIMP RecycleSink::UpdateTransferState(TRANSFER_ADVISE_STATE) { return DeleteCancelAnswer(cancel_); }

// Recycling never overwrites anything and never drops encryption.
STDMETHODIMP RecycleSink::ConfirmOverwrite(IShellItem*, IShellItem*, LPCWSTR) { return Record(E_ACCESSDENIED); }
STDMETHODIMP RecycleSink::ConfirmEncryptionLoss(IShellItem*) { return Record(E_ACCESSDENIED); }

// A call here counts as a failure even if it brings a success code: S_OK is recorded as E_FAIL.
// The two callbacks below do the same.
STDMETHODIMP RecycleSink::FileFailure(IShellItem*, LPCWSTR, HRESULT error, LPWSTR, ULONG) {
    return Record(FAILED(error) ? error : E_FAIL);
}
STDMETHODIMP RecycleSink::SubStreamFailure(IShellItem*, LPCWSTR, HRESULT error) {
    return Record(FAILED(error) ? error : E_FAIL);
}
STDMETHODIMP RecycleSink::PropertyFailure(IShellItem*, const PROPERTYKEY*, HRESULT error) {
    return Record(FAILED(error) ? error : E_FAIL);
}

// --- DeleteSink ----------------------------------------------------------------------------------

Microsoft::WRL::ComPtr<DeleteSink> DeleteSink::Make(const std::wstring* path, bool is_folder,
                                                    const std::atomic<bool>* cancel, ShellTransferResult* result,
                                                    const DeleteProgress* progress) {
    // path and result are used without a null check and must be set; cancel and progress may be
    // null.
    Microsoft::WRL::ComPtr<DeleteSink> sink;
    sink.Attach(new (std::nothrow) DeleteSink(path, is_folder, cancel, result, progress));
    return sink;
}

STDMETHODIMP DeleteSink::QueryInterface(REFIID riid, void** object) {
    return QuerySinkInterface<IFileOperationProgressSink>(this, riid, object);
}

STDMETHODIMP_(ULONG) DeleteSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

STDMETHODIMP_(ULONG) DeleteSink::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// Keeps the first failure only, so result_->hr has to hold a success code when the delete starts.
void DeleteSink::RecordFailure(HRESULT error) {
    if (FAILED(error) && SUCCEEDED(result_->hr)) result_->hr = error;
}

// Compares paths first, then COM identity: asking one object for IUnknown gives the same pointer
// each time, so the top item is still recognised when its path no longer matches.
bool DeleteSink::IsTopItem(IShellItem* item, const std::wstring& item_path) {
    if (SamePathIgnoringCase(StripLongPathPrefix(*path_), item_path)) return true;
    if (!top_item_ || item == nullptr) return false;
    Microsoft::WRL::ComPtr<IUnknown> identity;
    return SUCCEEDED(item->QueryInterface(IID_PPV_ARGS(&identity))) && identity.Get() == top_item_.Get();
}

STDMETHODIMP DeleteSink::StartOperations() { return DeleteCancelAnswer(cancel_); }

// Returns S_OK even for a failed operation, because the outcome reaches the caller through
// result_->hr.
STDMETHODIMP DeleteSink::FinishOperations(HRESULT result) {
    RecordFailure(result);
    return S_OK;
}

// A delete never renames, moves, copies or creates anything.
STDMETHODIMP DeleteSink::PreRenameItem(DWORD, IShellItem*, LPCWSTR) { return E_ACCESSDENIED; }
// These refusals only return the code; unlike those of RecycleSink, they record nothing
// themselves.
STDMETHODIMP DeleteSink::PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) { return E_ACCESSDENIED; }
STDMETHODIMP DeleteSink::PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) { return E_ACCESSDENIED; }
STDMETHODIMP DeleteSink::PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) {
    return E_ACCESSDENIED;
}
STDMETHODIMP DeleteSink::PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) { return E_ACCESSDENIED; }
STDMETHODIMP DeleteSink::PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) {
    return E_ACCESSDENIED;
}
STDMETHODIMP DeleteSink::PreNewItem(DWORD, IShellItem*, LPCWSTR) { return E_ACCESSDENIED; }
STDMETHODIMP DeleteSink::PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) {
    return E_ACCESSDENIED;
}

STDMETHODIMP DeleteSink::PreDeleteItem(DWORD, IShellItem* item) {
    const HRESULT answer = DeleteCancelAnswer(cancel_);
    if (FAILED(answer)) return answer;
    try {
        current_item_ = ItemFileSystemPath(item);
        if (item != nullptr && SamePathIgnoringCase(StripLongPathPrefix(*path_), current_item_)) {
            // The held reference keeps the object alive, so its address cannot be reused by
            // another item before IsTopItem compares it.
            top_item_.Reset();
            item->QueryInterface(IID_PPV_ARGS(&top_item_));
        }
        if (progress_ != nullptr && *progress_) (*progress_)(current_item_, -1.0f);
    } catch (const std::bad_alloc&) {
        RecordFailure(E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    } catch (...) {
        RecordFailure(E_FAIL);
        return E_FAIL;
    }
    // Asked again because the flag may have gone up while the progress function ran.
    return DeleteCancelAnswer(cancel_);
}

STDMETHODIMP DeleteSink::PostDeleteItem(DWORD, IShellItem* item, HRESULT delete_result, IShellItem*) {
    RecordFailure(delete_result);
    try {
        const bool top = IsTopItem(item, ItemFileSystemPath(item));
        // The top folder has been reached but is not gone yet, so neither changed nor completed is
        // touched. For a folder with one file, the calls may run: folder not handled, file S_OK,
        // which sets changed, then folder S_OK, which adds the folder to completed.
        if (is_folder_ && top && delete_result == kEngineNotHandled) {
            top_seen_ = true;
            return DeleteCancelAnswer(cancel_);
        }
        // Other success codes do not count as a deletion.
        if (delete_result == S_OK || delete_result == kEngineSkipChildren) {
            result_->changed = true;
            // Children set changed but are not listed. The top path is listed only after the disk
            // confirms that it is gone.
            if (top && DeletedPathIsGone(*path_)) AppendCompletedOnce(*result_, *path_);
        }
    } catch (const std::bad_alloc&) {
        RecordFailure(E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
    return DeleteCancelAnswer(cancel_);
}

// Counts work units, not bytes: 3 of 4 gives 75. The item reported is the one PreDeleteItem stored
// last.
STDMETHODIMP DeleteSink::UpdateProgress(UINT work_total, UINT work_so_far) {
    try {
        const float percent = work_total == 0 ? -1.0f
                                              : static_cast<float>(static_cast<double>(work_so_far) * 100.0 /
                                                                   static_cast<double>(work_total));
        if (progress_ != nullptr && *progress_) (*progress_)(current_item_, percent);
    } catch (...) {
        RecordFailure(E_FAIL);
        return E_FAIL;
    }
    return DeleteCancelAnswer(cancel_);
}

// The sink keeps no time of its own, so the timer calls have nothing to do and just let the
// operation go on.
STDMETHODIMP DeleteSink::ResetTimer() { return S_OK; }
STDMETHODIMP DeleteSink::PauseTimer() { return S_OK; }
STDMETHODIMP DeleteSink::ResumeTimer() { return S_OK; }

}  // namespace quorl::ops
