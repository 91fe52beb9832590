#pragma once

// Connections to network shares: the answer of a share probe or interactive connection, and the
// share root by which a folder is matched with it.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

// Posted to the host window (or to the window that asked) with quorl::AppMessage::ShareConnectDone
// as an owned payload (common/owned_payload.h); the handler that takes it owns it.
struct ShareConnectResult {
    // "\\server\share".
    std::wstring share_root;
    // Win32 result of the connection; 0 when the share answers.
    uint32_t error = 0;
};

// The share root "\\server\share" of a network path in plain ("\\server\share\dir") or extended
// ("\\?\UNC\server\share\dir") form, in the letter case of the input; empty for any other path,
// and for a path without a server or share name.
std::wstring ShareRootOf(std::wstring_view path);

// True for the errors that mean the server itself cannot be reached (as opposed to a refused
// sign-in or a missing share).
bool IsServerUnreachableError(uint32_t error);

// True for the errors that a sign-in with another user name or password can mend: only for these
// is the system's credential prompt worth opening.
bool IsSignInFixableError(uint32_t error);

// The user text of a share error in the UI language: one sentence per kind of failure, the code
// itself for the others; empty for 1223 (the user cancelled the sign-in), so that the caller
// keeps its own wording.
std::wstring ShareConnectErrorText(uint32_t error);

}  // namespace quorl
