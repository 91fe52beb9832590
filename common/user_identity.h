#pragma once

// Who a process runs as, and the security that keeps per-user objects to that user.
//
// Kernel objects and pipes that belong to one user and one logon (the single-instance mutex and
// its endpoint mapping, the per-user network index pipe, update staging files, the content index's
// objects) are named from the identity of the process token and created with a descriptor whose
// protected DACL grants the current user full access and nobody else. The index host and the shell
// host build the same descriptor for their own objects with UserOnlySecurity.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/unique_handle.h"

namespace quorl {

// The user and logon behind a process token, which name the per-user pipes: two processes of one
// user in different logons get different names. The empty identity when any part of the token
// could not be read; a token without a logon SID gives an identity without one.
struct UserIdentity {
    std::wstring userSid;   // "S-1-..." of the token's user
    std::wstring logonSid;  // the token's logon SID; empty when it has none
    uint32_t sessionId = 0;
    uint64_t authenticationId = 0;  // the logon session's id

    // A name is built only from an identity that knows both SIDs.
    bool Complete() const { return !userSid.empty() && !logonSid.empty(); }
    // userSid "-" logonSid "-" sessionId "-" authenticationId, the numbers in unsigned decimal.
    std::wstring PipeSuffix() const;

    friend bool operator==(const UserIdentity& a, const UserIdentity& b) {
        return a.userSid == b.userSid && a.logonSid == b.logonSid && a.sessionId == b.sessionId &&
               a.authenticationId == b.authenticationId;
    }
    friend bool operator!=(const UserIdentity& a, const UserIdentity& b) { return !(a == b); }
};

// The string form of a SID; empty for an invalid SID or a failed conversion.
std::wstring SidToText(PSID sid);

// The identity of a token opened with TOKEN_QUERY (TokenUser, TokenSessionId, the first logon-SID
// group of TokenGroups and TokenStatistics).
UserIdentity ReadTokenIdentity(HANDLE token);

// The identity of a process: its own (GetCurrentProcess()) or that of a process opened with
// PROCESS_QUERY_LIMITED_INFORMATION. The empty identity when its token cannot be opened.
UserIdentity ReadUserIdentity(HANDLE process);

// The string SID of the token user of a process; empty when the token cannot be opened, its user
// cannot be read or the SID cannot be converted.
std::wstring UserSidString(HANDLE process);

// "\\.\pipe\QuorlNetworkIndex-" and the identity's pipe suffix; empty for an identity that is not
// complete, which leaves the caller without a pipe to open.
std::wstring NetworkIndexPipeName(const UserIdentity& identity);

// Security attributes whose descriptor grants GENERIC_ALL to one user and nobody else, through a
// protected DACL that ignores inherited entries. When the user's SID cannot be read or the
// descriptor cannot be built, the object holds no descriptor and says so: per-user objects are
// then not made at all, since default security could hand them to another user of the session.
// Not copyable; the descriptor is freed exactly once.
class UserOnlySecurity {
public:
    // For the user of the current process.
    UserOnlySecurity();
    // For the user with this string SID; an empty or malformed SID gives no descriptor.
    explicit UserOnlySecurity(std::wstring_view user_sid);
    ~UserOnlySecurity();
    UserOnlySecurity(const UserOnlySecurity&) = delete;
    UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

    bool HasDescriptor() const { return descriptor_ != nullptr; }
    // The attributes to pass to a create call; null when there is no descriptor, so that a caller
    // that forgot to ask cannot make the object with default security by accident.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    void Build(std::wstring_view user_sid);

    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// The SDDL text of the descriptor UserOnlySecurity builds for a SID: "D:P(A;;GA;;;<sid>)".
std::wstring UserOnlySddl(std::wstring_view user_sid);

// A named mutex with the security's descriptor. Null, with ERROR_ACCESS_DENIED as the last error,
// and nothing created when the security holds no descriptor; otherwise CreateMutexW's result and
// last error (ERROR_ALREADY_EXISTS when another holder made it first).
common::UniqueKernelHandle CreateUserOnlyMutex(UserOnlySecurity& security, const std::wstring& name,
                                               bool initial_owner);

// A named paging-file mapping of `bytes` bytes with the security's descriptor; null, and nothing
// created, without one.
common::UniqueKernelHandle CreateUserOnlyMapping(UserOnlySecurity& security, const std::wstring& name,
                                                 DWORD bytes);

}  // namespace quorl
