/*
 * Checks that a default-built network index client carries the pipe name derived from the current
 * process's user identity, and that this name is empty when the identity is incomplete.
 */
#include "app/index_clients/network_index_client.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

TEST(NetworkIndexPipeNameTest, TheProcessClientTakesTheNameOfItsOwnIdentity) {
    const UserIdentity own = ReadUserIdentity(GetCurrentProcess());
    ASSERT_FALSE(own.userSid.empty());
    EXPECT_EQ(own.userSid.rfind(L"S-1-", 0), 0u) << Narrow(own.userSid);
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(own.sessionId, session);

    index::NetworkIndexClient client;
    EXPECT_EQ(client.pipeName, NetworkIndexPipeName(own));
    // Both branches are valid outcomes, because the logon SID depends on the token the tests run
    // under. The check stops at the last hyphen and leaves the rest of the name open.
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
