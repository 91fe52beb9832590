#pragma once

// The two requests the main program hands to the elevated helper, checked and written here before
// anything is sent: a copy or move into a folder, and a delete to the Recycle Bin or for good.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/elevated_client/elevated_session.h"
#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// Policy: 0 ask for each conflict, 1 replace, 2 keep both. The explicit leaf name is empty, or the
// new name of the one moved source.
ShellTransferResult BuildAuthorizedTransferRequest(const std::vector<std::wstring>& sources,
                                                   const std::wstring& destination, bool is_move, HWND owner,
                                                   std::atomic<bool>& cancel, uint32_t policy,
                                                   ElevatedTransferCallbacks callbacks,
                                                   const std::wstring& explicit_name);

ShellTransferResult BuildAuthorizedDeleteRequest(const std::vector<std::wstring>& paths, bool permanent, HWND owner,
                                                 std::atomic<bool>& cancel, ElevatedTransferCallbacks callbacks);

// The same, through a given session rather than the process's one.
ShellTransferResult BuildAuthorizedTransferRequest(ElevatedSession& session, const std::vector<std::wstring>& sources,
                                                   const std::wstring& destination, bool is_move, HWND owner,
                                                   std::atomic<bool>& cancel, uint32_t policy,
                                                   ElevatedTransferCallbacks callbacks,
                                                   const std::wstring& explicit_name);
ShellTransferResult BuildAuthorizedDeleteRequest(ElevatedSession& session, const std::vector<std::wstring>& paths,
                                                 bool permanent, HWND owner, std::atomic<bool>& cancel,
                                                 ElevatedTransferCallbacks callbacks);

}  // namespace quorl::ops
