/*
 * Deletes one path for good by driving the shell's IFileOperation with a progress sink, and hands
 * the path to the tree walk when that engine turns out to be unimplemented. Both routes write into
 * the same caller-owned result, where the first failure stays. The switch to the walk is made only
 * while the result shows no change, so the two never share one delete half-way.
 */
#include "ops/platform/permanent_delete.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "common/path_text.h"
#include "ops/delete_progress_sinks.h"
#include "ops/platform/permanent_delete_walk.h"

namespace quorl::ops {

namespace {

using Microsoft::WRL::ComPtr;

// FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS |
// FOFX_EARLYFAILURE | FOFX_NOCOPYHOOKS, and no FOF_ALLOWUNDO, so nothing goes to the Recycle Bin.
constexpr DWORD kPermanentDeleteFlags = 0x00902614;

// The engine is there only in name: the walk of our own takes over. Nothing has been deleted when
// one of these comes back.
bool EngineMissing(HRESULT hr) { return hr == E_NOTIMPL || hr == REGDB_E_CLASSNOTREG; }

// The outcome of the engine's attempt, and whether the walk must take over.
struct EngineAttempt {
    PermanentDeleteReport report;
    // When set, the report holds nothing of use and the caller runs the walk instead.
    bool missing = false;
};

void NoteEngineFailure(ShellTransferResult& result, HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(result.hr)) result.hr = hr;
}

EngineAttempt DeleteThroughEngine(const std::wstring& path, HWND owner, const std::atomic<bool>* cancel,
                                  const DeleteProgress& progress, ShellTransferResult& result) {
    EngineAttempt attempt;
    ComPtr<IFileOperation> operation;
    // COM must already be initialised on the calling thread.
    HRESULT hr = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&operation));
    if (SUCCEEDED(hr)) hr = operation->SetOwnerWindow(owner);
    if (SUCCEEDED(hr)) hr = operation->SetOperationFlags(kPermanentDeleteFlags);
    // Checked before the general failure test, because both codes are failures too and would
    // otherwise be recorded in the result instead of leading to the walk.
    if (EngineMissing(hr)) {
        attempt.missing = true;
        return attempt;
    }
    if (FAILED(hr)) {
        NoteEngineFailure(result, hr);
        return attempt;
    }

    ComPtr<IShellItem> item;
    hr = SHCreateItemFromParsingName(StripLongPathPrefix(path).c_str(), nullptr, IID_PPV_ARGS(&item));
    // A path the shell cannot parse is a failure of this item, whatever the code; it does not lead
    // to the walk.
    if (FAILED(hr)) {
        NoteEngineFailure(result, hr);
        return attempt;
    }

    const DWORD attributes = GetFileAttributesW(path.c_str());
    // When the attributes cannot be read, the item is treated as a file.
    const bool is_folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ComPtr<DeleteSink> sink = DeleteSink::Make(&path, is_folder, cancel, &result, &progress);
    if (!sink) {
        NoteEngineFailure(result, E_OUTOFMEMORY);
        return attempt;
    }
    DWORD cookie = 0;
    hr = operation->Advise(sink.Get(), &cookie);
    if (EngineMissing(hr)) {
        attempt.missing = true;
        return attempt;
    }
    if (FAILED(hr)) {
        NoteEngineFailure(result, hr);
        return attempt;
    }

    hr = operation->DeleteItem(item.Get(), nullptr);
    if (SUCCEEDED(hr)) {
        const HRESULT performed = operation->PerformOperations();
        // If something was already deleted, the same code is recorded as a plain failure below.
        if (EngineMissing(performed) && !result.changed) {
            operation->Unadvise(cookie);
            attempt.missing = true;
            return attempt;
        }
        NoteEngineFailure(result, performed);
        BOOL aborted = FALSE;
        // PerformOperations can succeed although an operation was aborted, so this is asked
        // separately; an abort with no failure recorded becomes ERROR_OPERATION_ABORTED rather
        // than passing as success.
        NoteEngineFailure(result, operation->GetAnyOperationsAborted(&aborted));
        attempt.report.aborted = aborted != FALSE;
        if (attempt.report.aborted && SUCCEEDED(result.hr)) result.hr = HRESULT_FROM_WIN32(ERROR_OPERATION_ABORTED);
    } else if (EngineMissing(hr)) {
        operation->Unadvise(cookie);
        attempt.missing = true;
        return attempt;
    } else {
        NoteEngineFailure(result, hr);
    }
    operation->Unadvise(cookie);
    // Either sign is enough: the sink saw the item itself, or the item is the last path listed as
    // completed.
    attempt.report.top_reported = sink->TopSeen() || (!result.completed.empty() && result.completed.back() == path);
    return attempt;
}

}  // namespace

PermanentDeleteReport DeletePermanently(const std::wstring& path, HWND owner, const std::atomic<bool>* cancel,
                                        const DeleteProgress& progress, ShellTransferResult& result) {
    EngineAttempt attempt = DeleteThroughEngine(path, owner, cancel, progress, result);
    if (!attempt.missing) return attempt.report;
    PermanentDeleteReport report;
    // The aborted flag stays false on this route; a cancel shows in result.hr as ERROR_CANCELLED.
    report.top_reported = DeleteTreeWithoutShell(path, cancel, progress, result);
    return report;
}

}  // namespace quorl::ops
