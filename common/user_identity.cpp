/*
 * Reads who a process or token belongs to, and builds named kernel objects that grant access to
 * one user. Token queries yield SIDs as text plus session and logon numbers, which are joined into
 * a pipe name. Separately, a user SID becomes an SDDL string and then a security descriptor, which
 * the mutex and mapping creators require before they create anything. Failed queries give empty
 * results, so callers test for emptiness.
 */
#include "common/user_identity.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace quorl {

namespace {

struct LocalFreeDeleter {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};

// A variable-size token record; the buffer is pointer-aligned because the records hold pointers
// into themselves. Empty when it cannot be read.
std::vector<ULONG_PTR> TokenRecord(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    // The first call passes no buffer and serves to learn the size; a size still 0 means the query
    // itself failed.
    DWORD needed = 0;
    GetTokenInformation(token, kind, nullptr, 0, &needed);
    if (needed == 0) return {};
    // Rounds up to whole elements: with 8-byte pointers, 44 bytes take 6 elements, or 48 bytes.
    std::vector<ULONG_PTR> buffer((needed + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
    if (!GetTokenInformation(token, kind, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR)),
                             &needed)) {
        return {};
    }
    return buffer;
}

std::wstring TokenUserSid(HANDLE token) {
    const std::vector<ULONG_PTR> user = TokenRecord(token, TokenUser);
    if (user.empty()) return {};
    // The SID pointer leads into the buffer, so the text is made while user is still alive.
    return SidToText(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

}  // namespace

std::wstring SidToText(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return {};
    wchar_t* raw = nullptr;
    if (!ConvertSidToStringSidW(sid, &raw) || raw == nullptr) return {};
    // The system allocates this string with LocalAlloc, so it goes back through LocalFree, even if
    // the copy below throws.
    const std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
    return std::wstring(text.get());
}

std::wstring UserIdentity::PipeSuffix() const {
    return userSid + L"-" + logonSid + L"-" + std::to_wstring(sessionId) + L"-" + std::to_wstring(authenticationId);
}

// A failed query returns a blank identity, not the fields read so far. A token without a logon
// group is no failure here: it gives an identity with an empty logonSid.
UserIdentity ReadTokenIdentity(HANDLE token) {
    UserIdentity identity;
    identity.userSid = TokenUserSid(token);
    if (identity.userSid.empty()) return {};
    DWORD session = 0;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size)) return {};
    identity.sessionId = session;
    const std::vector<ULONG_PTR> groups = TokenRecord(token, TokenGroups);
    if (groups.empty()) return {};
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i) {
        // The logon SID is the group marked SE_GROUP_LOGON_ID (the top two attribute bits).
        if (static_cast<uint32_t>(list->Groups[i].Attributes) > 0xBFFFFFFFu) {
            identity.logonSid = SidToText(list->Groups[i].Sid);
            break;
        }
    }
    TOKEN_STATISTICS statistics{};
    if (!GetTokenInformation(token, TokenStatistics, &statistics, sizeof(statistics), &size)) return {};
    // Joins the two halves of the LUID into one number: high 1 and low 0x3E7 give 0x1000003E7.
    identity.authenticationId = static_cast<uint64_t>(statistics.AuthenticationId.LowPart) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(statistics.AuthenticationId.HighPart)) << 32);
    return identity;
}

UserIdentity ReadUserIdentity(HANDLE process) {
    common::UniqueKernelHandle token;
    if (process == nullptr || !OpenProcessToken(process, TOKEN_QUERY, token.Put())) return {};
    return ReadTokenIdentity(token.Get());
}

std::wstring UserSidString(HANDLE process) {
    common::UniqueKernelHandle token;
    if (process == nullptr || !OpenProcessToken(process, TOKEN_QUERY, token.Put())) return {};
    return TokenUserSid(token.Get());
}

std::wstring NetworkIndexPipeName(const UserIdentity& identity) {
    if (!identity.Complete()) return {};
    return L"\\\\.\\pipe\\QuorlNetworkIndex-" + identity.PipeSuffix();
}

// One entry allows the SID full access (GA), and P keeps inherited entries out. "S-1-5-21-7" gives
// "D:P(A;;GA;;;S-1-5-21-7)". The text is inserted unchecked; Build checks it first.
std::wstring UserOnlySddl(std::wstring_view user_sid) {
    return L"D:P(A;;GA;;;" + std::wstring(user_sid) + L")";
}

UserOnlySecurity::UserOnlySecurity() { Build(UserSidString(GetCurrentProcess())); }

UserOnlySecurity::UserOnlySecurity(std::wstring_view user_sid) { Build(user_sid); }

UserOnlySecurity::~UserOnlySecurity() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
}

void UserOnlySecurity::Build(std::wstring_view user_sid) {
    // Only a SID goes into the SDDL text: anything else could add entries of its own (a ")" and
    // a further ACE), which would open the object to whoever that entry names.
    if (user_sid.size() < 4 || user_sid.substr(0, 2) != L"S-") return;
    // This tests characters, not structure: "S-1--5" passes here and is left for the system's
    // conversion to judge.
    for (const wchar_t unit : user_sid) {
        if (!(unit == L'-' || unit == L'S' || (unit >= L'0' && unit <= L'9'))) return;
    }
    PSECURITY_DESCRIPTOR built = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(UserOnlySddl(user_sid).c_str(), SDDL_REVISION_1, &built,
                                                              nullptr)) {
        return;
    }
    // The attributes point at memory that the destructor frees, so this object must outlive each
    // call that uses them.
    descriptor_ = built;
    attributes_.lpSecurityDescriptor = descriptor_;
}

common::UniqueKernelHandle CreateUserOnlyMutex(UserOnlySecurity& security, const std::wstring& name,
                                               bool initial_owner) {
    // Without a descriptor the system would apply the default security of the caller's token, so
    // creation is refused instead, with an error the caller can read.
    if (!security.HasDescriptor()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    // If the name already exists, the system opens that mutex, ignores initial_owner and sets
    // ERROR_ALREADY_EXISTS.
    return common::UniqueKernelHandle(CreateMutexW(security.Attributes(), initial_owner ? TRUE : FALSE, name.c_str()));
}

common::UniqueKernelHandle CreateUserOnlyMapping(UserOnlySecurity& security, const std::wstring& name,
                                                 DWORD bytes) {
    if (!security.HasDescriptor()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on disk;
    // the high half of the size is 0, as bytes is a DWORD.
    return common::UniqueKernelHandle(
        CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0, bytes, name.c_str()));
}

}  // namespace quorl
