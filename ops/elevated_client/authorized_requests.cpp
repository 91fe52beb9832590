// Checking and writing the transfer and delete requests of the authorized channel.

#include "ops/elevated_client/authorized_requests.h"

#include "ops/elevated_client/elevated_path_rule.h"

namespace quorl::ops {
namespace {

// Sets only the code and the text, so a refusal made here differs from a cancellation, which also
// sets the cancelled flag.
ShellTransferResult RefusedRequest(HRESULT hr, const wchar_t* message) {
    ShellTransferResult result;
    result.hr = hr;
    result.message = message;
    return result;
}

// Sets both the error code and the flag, so a caller that looks at either one sees a cancellation.
ShellTransferResult CancelledBeforeRequest() {
    ShellTransferResult result;
    result.hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    result.cancelled = true;
    return result;
}

}  // namespace

// Checks everything first, then writes the payload, and reaches the session only at the last
// statement; an early return therefore means that nothing was sent. The order of the appends is
// the wire layout, so the reading side must take the fields in this same order.
ShellTransferResult BuildAuthorizedTransferRequest(ElevatedSession& session, const std::vector<std::wstring>& sources,
                                                   const std::wstring& destination, bool is_move, HWND owner,
                                                   std::atomic<bool>& cancel, uint32_t policy,
                                                   ElevatedTransferCallbacks callbacks,
                                                   const std::wstring& explicit_name) {
    if (cancel.load()) return CancelledBeforeRequest();
    if (sources.empty() || !IsSupportedAbsolutePath(destination)) {
        return RefusedRequest(E_INVALIDARG, L"The destination is not a supported absolute filesystem path.");
    }
    // Exactly 4096 sources pass and 4097 are refused. The bound also keeps the narrowing of the
    // count to 32 bits below lossless.
    if (sources.size() > elevated::kMaxRequestItems) {
        return RefusedRequest(HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW),
                              L"An authorized transfer supports at most 4096 selected items per request.");
    }
    for (const std::wstring& source : sources) {
        if (!IsSupportedAbsolutePath(source)) {
            return RefusedRequest(E_INVALIDARG, L"A source is not a supported absolute filesystem path.");
        }
    }
    // The number of sources is passed along because a single new name cannot serve several items.
    if (!IsValidExplicitLeafName(explicit_name, is_move, sources.size())) {
        return RefusedRequest(E_INVALIDARG, L"An explicit move destination must be one safe leaf name for one source.");
    }
    elevated::Writer writer;
    writer.AppendBool(is_move);
    writer.AppendU32(policy);
    // Read here, while the callbacks are still intact; they are moved away in the call to
    // RunRequest.
    writer.AppendBool(callbacks.verify);
    writer.AppendString(destination);
    // The count goes ahead of the paths because the list has no end mark.
    writer.AppendU32(static_cast<uint32_t>(sources.size()));
    for (const std::wstring& source : sources) writer.AppendString(source);
    // Written even when empty, as a zero length of four bytes, so the layout is the same with and
    // without a new name.
    writer.AppendString(explicit_name);
    // One check covers all the appends, since a failed one leaves the writer not ok for good. The
    // item limit alone is not enough: 4096 paths of 200 characters take 404 bytes each, 1,654,784
    // in all, over the 1,048,576 allowed.
    if (!writer.ok()) {
        return RefusedRequest(HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW),
                              L"The selected paths exceed the authorized transfer request limit of 1 MiB.");
    }
    return session.RunRequest(elevated::Kind::Transfer, writer, owner, cancel, std::move(callbacks));
}

// Unlike the transfer, this checks each path while writing it. A bad path halfway through only
// discards the local writer, so no partial list is sent.
ShellTransferResult BuildAuthorizedDeleteRequest(ElevatedSession& session, const std::vector<std::wstring>& paths,
                                                 bool permanent, HWND owner, std::atomic<bool>& cancel,
                                                 ElevatedTransferCallbacks callbacks) {
    if (cancel.load()) return CancelledBeforeRequest();
    if (paths.empty() || paths.size() > elevated::kMaxRequestItems) {
        return RefusedRequest(E_INVALIDARG, L"An authorized deletion requires 1 to 4096 selected items.");
    }
    elevated::Writer writer;
    writer.AppendU32(static_cast<uint32_t>(paths.size()));
    for (const std::wstring& path : paths) {
        if (!IsSupportedAbsolutePath(path)) {
            return RefusedRequest(E_INVALIDARG, L"A source is not a supported absolute filesystem path.");
        }
        writer.AppendString(path);
    }
    if (!writer.ok()) {
        return RefusedRequest(HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW),
                              L"The selected paths exceed the authorized request limit of 1 MiB.");
    }
    // Deletes have neither conflicts nor a pause.
    callbacks.on_conflict = nullptr;
    // The callbacks were taken by value, so clearing these leaves the caller's own object as it
    // was.
    callbacks.is_paused = nullptr;
    // The payload does not say which delete is meant; only the message type does, 13 for permanent
    // and 12 for the Recycle Bin.
    return session.RunRequest(permanent ? elevated::Kind::PermanentDelete : elevated::Kind::RecycleDelete, writer,
                              owner, cancel, std::move(callbacks));
}

// Forwards to the overload above with the process-wide session, so both forms apply the same
// checks.
ShellTransferResult BuildAuthorizedTransferRequest(const std::vector<std::wstring>& sources,
                                                   const std::wstring& destination, bool is_move, HWND owner,
                                                   std::atomic<bool>& cancel, uint32_t policy,
                                                   ElevatedTransferCallbacks callbacks,
                                                   const std::wstring& explicit_name) {
    return BuildAuthorizedTransferRequest(ElevatedSession::Instance(), sources, destination, is_move, owner, cancel,
                                          policy, std::move(callbacks), explicit_name);
}

ShellTransferResult BuildAuthorizedDeleteRequest(const std::vector<std::wstring>& paths, bool permanent, HWND owner,
                                                 std::atomic<bool>& cancel, ElevatedTransferCallbacks callbacks) {
    return BuildAuthorizedDeleteRequest(ElevatedSession::Instance(), paths, permanent, owner, cancel,
                                        std::move(callbacks));
}

}  // namespace quorl::ops
