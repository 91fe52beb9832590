#pragma once

// The progress sinks through which the shell's engines report a delete to the Recycle Bin
// (ITransferSource) and a permanent delete (IFileOperation). Both relay progress, answer the
// caller's cancel flag, refuse every step that is not part of a delete, and note what was deleted.
// COM methods never let an exception out: a throwing progress callback becomes E_FAIL and a failed
// allocation E_OUTOFMEMORY, which the engine then stops on.

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <atomic>
#include <string>

#include "ops/delete_progress.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// The answer of a sink callback that has nothing to refuse: ERROR_CANCELLED once the flag is set.
HRESULT DeleteCancelAnswer(const std::atomic<bool>* cancel);

class RecycleSink final : public ITransferAdviseSink {
public:
    // Created with one reference, which the caller owns. The pointed-to values outlive the sink's
    // use by the engine (the caller unadvises it before they go).
    static Microsoft::WRL::ComPtr<RecycleSink> Make(const std::wstring* path, const std::atomic<bool>* cancel,
                                                    const DeleteProgress* progress);

    // The first failure a callback reported, 0 when none.
    HRESULT FirstFailure() const { return first_failure_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP UpdateProgress(ULONGLONG size_current, ULONGLONG size_total, int files_current, int files_total,
                                int folders_current, int folders_total) override;
    STDMETHODIMP UpdateTransferState(TRANSFER_ADVISE_STATE state) override;
    STDMETHODIMP ConfirmOverwrite(IShellItem* source, IShellItem* destination_parent, LPCWSTR name) override;
    STDMETHODIMP ConfirmEncryptionLoss(IShellItem* source) override;
    STDMETHODIMP FileFailure(IShellItem* item, LPCWSTR name, HRESULT error, LPWSTR rename, ULONG rename_units) override;
    STDMETHODIMP SubStreamFailure(IShellItem* item, LPCWSTR stream, HRESULT error) override;
    STDMETHODIMP PropertyFailure(IShellItem* item, const PROPERTYKEY* key, HRESULT error) override;

private:
    RecycleSink(const std::wstring* path, const std::atomic<bool>* cancel, const DeleteProgress* progress)
        : path_(path), cancel_(cancel), progress_(progress) {}
    ~RecycleSink() = default;
    HRESULT Record(HRESULT error);

    HRESULT first_failure_ = S_OK;
    LONG references_ = 1;
    const std::wstring* path_;
    const std::atomic<bool>* cancel_;
    const DeleteProgress* progress_;
};

class DeleteSink final : public IFileOperationProgressSink {
public:
    // Created with one reference, which the caller owns. `is_folder` says whether the request path
    // was a folder when the delete began.
    static Microsoft::WRL::ComPtr<DeleteSink> Make(const std::wstring* path, bool is_folder,
                                                   const std::atomic<bool>* cancel, ShellTransferResult* result,
                                                   const DeleteProgress* progress);

    // The engine reported the top folder as not handled, which it does before its contents are gone.
    bool TopSeen() const { return top_seen_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP StartOperations() override;
    STDMETHODIMP FinishOperations(HRESULT result) override;
    STDMETHODIMP PreRenameItem(DWORD flags, IShellItem* item, LPCWSTR new_name) override;
    STDMETHODIMP PostRenameItem(DWORD flags, IShellItem* item, LPCWSTR new_name, HRESULT rename_result,
                                IShellItem* new_item) override;
    STDMETHODIMP PreMoveItem(DWORD flags, IShellItem* item, IShellItem* destination, LPCWSTR new_name) override;
    STDMETHODIMP PostMoveItem(DWORD flags, IShellItem* item, IShellItem* destination, LPCWSTR new_name,
                              HRESULT move_result, IShellItem* new_item) override;
    STDMETHODIMP PreCopyItem(DWORD flags, IShellItem* item, IShellItem* destination, LPCWSTR new_name) override;
    STDMETHODIMP PostCopyItem(DWORD flags, IShellItem* item, IShellItem* destination, LPCWSTR new_name,
                              HRESULT copy_result, IShellItem* new_item) override;
    STDMETHODIMP PreDeleteItem(DWORD flags, IShellItem* item) override;
    STDMETHODIMP PostDeleteItem(DWORD flags, IShellItem* item, HRESULT delete_result, IShellItem* new_item) override;
    STDMETHODIMP PreNewItem(DWORD flags, IShellItem* destination, LPCWSTR new_name) override;
    STDMETHODIMP PostNewItem(DWORD flags, IShellItem* destination, LPCWSTR new_name, LPCWSTR template_name,
                             DWORD attributes, HRESULT new_result, IShellItem* new_item) override;
    STDMETHODIMP UpdateProgress(UINT work_total, UINT work_so_far) override;
    STDMETHODIMP ResetTimer() override;
    STDMETHODIMP PauseTimer() override;
    STDMETHODIMP ResumeTimer() override;

private:
    DeleteSink(const std::wstring* path, bool is_folder, const std::atomic<bool>* cancel, ShellTransferResult* result,
               const DeleteProgress* progress)
        : path_(path), is_folder_(is_folder), cancel_(cancel), result_(result), progress_(progress) {}
    ~DeleteSink() = default;
    void RecordFailure(HRESULT error);
    bool IsTopItem(IShellItem* item, const std::wstring& item_path);

    LONG references_ = 1;
    const std::wstring* path_;
    bool is_folder_;
    bool top_seen_ = false;
    const std::atomic<bool>* cancel_;
    ShellTransferResult* result_;
    const DeleteProgress* progress_;
    std::wstring current_item_;
    Microsoft::WRL::ComPtr<IUnknown> top_item_;
};

// Appends the path to the completed list unless it already is the last entry, so that a folder
// reported twice is listed once.
void AppendCompletedOnce(ShellTransferResult& result, const std::wstring& path);

// True when the path's attributes cannot be read because it is not there (errors 2 and 3).
bool DeletedPathIsGone(const std::wstring& path);

}  // namespace quorl::ops
