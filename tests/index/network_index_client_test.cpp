#include "index/network_index_client.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

TEST(NetworkIndexPipeNameTest, NamedByTheWholeIdentityAndOnlyWhenComplete) {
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

TEST(NetworkIndexPipeNameTest, TheProcessClientTakesTheNameOfItsOwnIdentity) {
    const UserIdentity own = ReadUserIdentity(GetCurrentProcess());
    ASSERT_FALSE(own.userSid.empty());
    EXPECT_EQ(own.userSid.rfind(L"S-1-", 0), 0u) << Narrow(own.userSid);
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(own.sessionId, session);

    index::NetworkIndexClient client;
    EXPECT_EQ(client.pipeName, NetworkIndexPipeName(own));
    if (own.Complete()) {
        EXPECT_EQ(client.pipeName.rfind(L"\\\\.\\pipe\\QuorlNetworkIndex-" + own.userSid + L"-" + own.logonSid + L"-", 0),
                  0u)
            << Narrow(client.pipeName);
    } else {
        EXPECT_TRUE(client.pipeName.empty()) << "a token without a logon SID names no pipe";
    }
    EXPECT_EQ(ReadUserIdentity(nullptr).userSid, L"") << "an unreadable token gives the empty identity";
}

}  // namespace
}  // namespace quorl
