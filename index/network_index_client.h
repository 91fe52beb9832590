#pragma once

// The client of the per-user network folder index agent, one per process. Built idle with the
// pipe name of the current user's agent; it connects only when started.

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "common/unique_handle.h"

namespace quorl {

// The user and logon behind a process token, which name the per-user pipes: two processes of one
// user in different logons get different names. Empty fields for what could not be read.
struct UserIdentity {
    std::wstring userSid;   // "S-1-..." of the token's user
    std::wstring logonSid;  // the token's logon SID; empty when it has none
    uint32_t sessionId = 0;
    uint64_t authenticationId = 0;  // the logon session's id

    // A name is built only from an identity that knows both SIDs.
    bool Complete() const { return !userSid.empty() && !logonSid.empty(); }
    // userSid "-" logonSid "-" sessionId "-" authenticationId, the numbers in unsigned decimal.
    std::wstring PipeSuffix() const;
};

// The identity of a process's token (TokenUser, TokenSessionId, the first logon-SID group of
// TokenGroups and TokenStatistics); the empty identity when the token or one of these cannot be
// read. A token without a logon SID gives an identity without one.
UserIdentity ReadUserIdentity(HANDLE process);

// "\\.\pipe\QuorlNetworkIndex-" and the identity's pipe suffix; empty for an identity that is not
// complete, which leaves the client without a pipe to open.
std::wstring NetworkIndexPipeName(const UserIdentity& identity);

}  // namespace quorl

namespace quorl::index {

class NetworkIndexClient {
public:
    // The agent of the user and logon of this process.
    NetworkIndexClient() : NetworkIndexClient(NetworkIndexPipeName(ReadUserIdentity(GetCurrentProcess()))) {}
    // An empty name means there is no agent pipe to open (the user identity was incomplete).
    explicit NetworkIndexClient(std::wstring pipe_name) : pipeName(std::move(pipe_name)) {}
    ~NetworkIndexClient();
    NetworkIndexClient(const NetworkIndexClient&) = delete;
    NetworkIndexClient& operator=(const NetworkIndexClient&) = delete;

    // Cancels the pipe's I/O, closes it and joins the client's thread. Safe when idle.
    void Stop();

    std::wstring pipeName;
    common::UniqueFile pipe;
    std::thread worker;
};

}  // namespace quorl::index
