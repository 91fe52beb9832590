/*
 * Checks how a process token becomes a user identity, how that identity becomes a pipe name, and
 * how a SID becomes a security descriptor that admits one user. Live tokens are compared with what
 * Windows reports, while the name tests use made-up identities with fixed results. Descriptors are
 * read back as SDDL text, both from memory and from real kernel objects. A missing or unusable SID
 * must end in an empty name, or in no descriptor and no object.
 */
#include "common/user_identity.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/unique_handle.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// Lets unique_ptr release memory that the Windows security functions allocate and leave to the
// caller to free with LocalFree.
struct LocalFreeDeleter {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};

// The DACL of a descriptor as SDDL text; empty when it cannot be converted.
std::wstring DaclText(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* raw = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &raw, nullptr)) {
        return {};
    }
    const std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
    // The return value is copied out before the owner frees the system's buffer.
    return std::wstring(text.get());
}

// The DACL that the system holds for a kernel object, read back as SDDL text.
std::wstring ObjectDaclText(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    // Keeps the descriptor alive through the conversion below and frees it on leaving the
    // function.
    const std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
    return DaclText(descriptor);
}

std::wstring UniqueName(const wchar_t* what) {
    // The process id separates parallel runs and the tick count separates repeated ones. Ticks
    // advance in steps of several milliseconds, so objects alive together need a different what;
    // mutexes and mappings share one namespace, where a clash of names across types fails.
    return L"Local\\QuorlIdentityTest-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64());
}

TEST(UserIdentityTest, TheLiveTokenGivesACompleteIdentityOfThisUserAndSession) {
    const UserIdentity own = ReadUserIdentity(GetCurrentProcess());
    // rfind with position 0 can match only at the start, so the result 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(own.userSid.rfind(L"S-1-", 0), 0u) << Narrow(own.userSid);
    EXPECT_EQ(own.userSid, UserSidString(GetCurrentProcess()));
    // Logon SIDs live under the logon-id authority, S-1-5-5-X-Y.
    EXPECT_EQ(own.logonSid.rfind(L"S-1-5-5-", 0), 0u) << Narrow(own.logonSid);
    EXPECT_TRUE(own.Complete());
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(own.sessionId, session);
    EXPECT_EQ(own.PipeSuffix(), own.userSid + L"-" + own.logonSid + L"-" + std::to_wstring(session) + L"-" +
                                    std::to_wstring(own.authenticationId));

    // The same process reached through a handle of limited rights reads the same.
    common::UniqueKernelHandle self(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
    ASSERT_TRUE(self);
    EXPECT_TRUE(ReadUserIdentity(self.Get()) == own);
    EXPECT_EQ(UserSidString(self.Get()), own.userSid);
}

TEST(UserIdentityTest, AnUnreadableTokenGivesTheEmptyIdentity) {
    // A failed read gives the default value, with both SIDs empty, so it can never yield a pipe
    // name that other processes might share.
    EXPECT_TRUE(ReadUserIdentity(nullptr) == UserIdentity{});
    EXPECT_TRUE(ReadTokenIdentity(nullptr) == UserIdentity{});
    EXPECT_EQ(UserSidString(nullptr), L"");
    EXPECT_EQ(SidToText(nullptr), L"");
    EXPECT_EQ(NetworkIndexPipeName(ReadUserIdentity(nullptr)), L"");
}

TEST(UserIdentityTest, PipeNamesCarryTheWholeIdentityAndNeedBothSids) {
    const struct {
        const char* name;
        UserIdentity identity;
        std::wstring pipe;
    } rows[] = {
        {"a complete identity", {L"S-1-5-21-7-8-9-1001", L"S-1-5-5-0-77", 2, 0x3E7},
         L"\\\\.\\pipe\\QuorlNetworkIndex-S-1-5-21-7-8-9-1001-S-1-5-5-0-77-2-999"},
        {"session 0 and a logon id above 2^32 in full", {L"S-1-5-21-1", L"S-1-5-5-1-2", 0, 0x100000001ull},
         L"\\\\.\\pipe\\QuorlNetworkIndex-S-1-5-21-1-S-1-5-5-1-2-0-4294967297"},
        {"the largest numbers", {L"S-1-5-21-1", L"S-1-5-5-1-2", 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},
         L"\\\\.\\pipe\\QuorlNetworkIndex-S-1-5-21-1-S-1-5-5-1-2-4294967295-18446744073709551615"},
        {"no logon SID", {L"S-1-5-21-1", {}, 1, 5}, {}},
        {"no user SID", {{}, L"S-1-5-5-1-2", 1, 5}, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(NetworkIndexPipeName(row.identity), row.pipe) << row.name;
}

TEST(UserIdentityTest, AnotherUserSessionOrLogonIsAnotherIdentityWithAnotherName) {
    const UserIdentity own{L"S-1-5-21-0-0-0-1000", L"S-1-5-5-0-0", 1, 0};
    const struct {
        const char* name;
        UserIdentity other;
    } rows[] = {
        {"another user", {L"S-1-5-21-0-0-0-1001", own.logonSid, own.sessionId, own.authenticationId}},
        {"another session", {own.userSid, own.logonSid, 2, own.authenticationId}},
        {"another logon of the same user", {own.userSid, L"S-1-5-5-0-1", own.sessionId, 7}},
        {"the same logon SID but another logon session", {own.userSid, own.logonSid, own.sessionId, 1}},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(row.other != own) << row.name;
        EXPECT_NE(NetworkIndexPipeName(row.other), NetworkIndexPipeName(own)) << row.name;
    }
    // The counterpart to the rows above: a copy must compare equal, which a comparison that always
    // reports a difference would fail.
    EXPECT_TRUE(UserIdentity(own) == own);
}

TEST(UserOnlySecurityTest, TheCurrentUserAloneIsGrantedAndTheDaclReadsBack) {
    UserOnlySecurity security;
    ASSERT_TRUE(security.HasDescriptor());
    SECURITY_ATTRIBUTES* attributes = security.Attributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
    // The size in a 64-bit build, where the pointer and its padding bring the structure to 24
    // bytes.
    EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), 24u);
    EXPECT_EQ(attributes->bInheritHandle, FALSE);
    // In SDDL, P protects the list from inherited entries, A allows, and GA is full generic
    // access, here for the one SID at the end.
    const std::wstring wanted = L"D:P(A;;GA;;;" + UserSidString(GetCurrentProcess()) + L")";
    EXPECT_EQ(DaclText(attributes->lpSecurityDescriptor), wanted);

    // What the system keeps for the objects made with it: a protected DACL with the one entry.
    const std::wstring mutex_name = UniqueName(L"mutex");
    common::UniqueKernelHandle mutex = CreateUserOnlyMutex(security, mutex_name, false);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(ObjectDaclText(mutex.Get()), wanted);
    common::UniqueKernelHandle mapping = CreateUserOnlyMapping(security, UniqueName(L"mapping"), 112);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(ObjectDaclText(mapping.Get()), wanted);
}

TEST(UserOnlySecurityTest, AnotherUsersSidIsTheOnlyEntryOfItsDescriptor) {
    UserOnlySecurity security(L"S-1-5-21-1-2-3-1001");
    ASSERT_TRUE(security.HasDescriptor());
    // This text has been through the system's own parser and back, while the next line checks the
    // string as first built. Both must agree, so nothing was added or lost on the way.
    EXPECT_EQ(DaclText(security.Attributes()->lpSecurityDescriptor), L"D:P(A;;GA;;;S-1-5-21-1-2-3-1001)");
    EXPECT_EQ(UserOnlySddl(L"S-1-5-21-1-2-3-1001"), L"D:P(A;;GA;;;S-1-5-21-1-2-3-1001)");
}

TEST(UserOnlySecurityTest, WithoutAUsableSidThereIsNoDescriptorAndNoObject) {
    const struct {
        const char* name;
        const wchar_t* sid;
    } rows[] = {
        {"empty", L""},
        {"an entry of its own smuggled in", L"S-1-5-21-1)(A;;GA;;;WD"},
        {"an SDDL alias instead of a SID", L"WD"},
        {"not a SID", L"S-1-x"},
    };
    for (const auto& row : rows) {
        UserOnlySecurity security(row.sid);
        EXPECT_FALSE(security.HasDescriptor()) << row.name;
        EXPECT_EQ(security.Attributes(), nullptr) << row.name;
        const std::wstring mutex_name = UniqueName(L"refused-mutex");
        // Windows takes null attributes as a request for default security, so the create functions
        // have to refuse here and not pass the null on.
        EXPECT_FALSE(CreateUserOnlyMutex(security, mutex_name, true)) << row.name;
        // Opening by name confirms that no object was left behind, which an empty returned handle
        // alone would not show.
        EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, mutex_name.c_str()), nullptr) << row.name << ": a mutex was made";
        const std::wstring mapping_name = UniqueName(L"refused-mapping");
        EXPECT_FALSE(CreateUserOnlyMapping(security, mapping_name, 112)) << row.name;
        EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, mapping_name.c_str()), nullptr)
            << row.name << ": a mapping was made";
    }
}

}  // namespace
}  // namespace quorl
