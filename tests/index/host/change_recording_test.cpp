/*
 * Checks how the recording wishes of several clients combine into one subscribed flag per user key
 * in the engine's change feed. Tests put clients on the host's shared list, set their wishes
 * directly or through a feed request, and read the flag back from the engine. A disconnect is
 * played as unlisting followed by EndChangeRecording. The last tests check the key itself, first
 * against a real pipe client and then against handles that have none.
 */
#include "index/host/change_recording.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "common/user_identity.h"
#include "index/host/client_user_key.h"
#include "index/host/feed_requests.h"
#include "index/host/host_state.h"
#include "tests/index/host/feed_handler_fixture.h"
#include "tests/index/host/test_pipe.h"

namespace quorl::index {
namespace {

using test::FeedHandlerTest;

// A key is the user's SID, a dash and the session number, the form ClientUserKey returns: this one
// is user 1001 in session 1.
const std::wstring kAlice = L"S-1-5-21-1-2-3-1001-1";
const std::wstring kBob = L"S-1-5-21-1-2-3-1002-1";

class ChangeRecordingTest : public FeedHandlerTest {
protected:
    std::shared_ptr<Client> ListedClient() {
        auto client = MakeClient();
        EXPECT_TRUE(TheHostState().clients.List(client));
        return client;
    }

    void Unlist(const std::shared_ptr<Client>& client) { TheHostState().clients.Unlist(client.get(), 1); }

    // Whether the engine's change feed records for the key now.
    bool Recording(const std::wstring& key) {
        // The lock is held until the return, because the iterator points into the engine's map. A
        // key that has no feed counts as not recording.
        const std::lock_guard<std::mutex> lock(engine_.change_feed.mutex);
        const auto found = engine_.change_feed.feeds.find(key);
        return found != engine_.change_feed.feeds.end() && found->second.subscribed;
    }
};

TEST_F(ChangeRecordingTest, RecordingStaysOnWhileOneOfTheUsersClientsWantsIt) {
    const auto first = ListedClient();
    const auto second = ListedClient();
    SetChangeRecording(*first, kAlice, true);
    SetChangeRecording(*second, kAlice, true);
    EXPECT_TRUE(Recording(kAlice));

    // The first one disconnects: the pipe server unlists it, then ends its wish.
    Unlist(first);
    EndChangeRecording(*first);
    EXPECT_TRUE(Recording(kAlice)) << "the second client still wants it";

    // The last wish for the key ends here, so recording must stop with it.
    SetChangeRecording(*second, kAlice, false);
    EXPECT_FALSE(Recording(kAlice));
}

TEST_F(ChangeRecordingTest, AnotherUsersClientDoesNotKeepRecordingOn) {
    const auto alice = ListedClient();
    const auto bob = ListedClient();
    SetChangeRecording(*alice, kAlice, true);
    SetChangeRecording(*bob, kBob, true);

    SetChangeRecording(*alice, kAlice, false);
    EXPECT_FALSE(Recording(kAlice));
    EXPECT_TRUE(Recording(kBob));
    // Keys are compared exactly: another session of the same user is another key.
    SetChangeRecording(*alice, L"S-1-5-21-1-2-3-1002-2", false);
    EXPECT_TRUE(Recording(kBob));
}

TEST_F(ChangeRecordingTest, ATurnedOffWishAsksTheEngineToStopOnlyWithoutOthers) {
    const auto first = ListedClient();
    const auto second = ListedClient();
    SetChangeRecording(*first, kAlice, true);
    SetChangeRecording(*second, kAlice, false);
    EXPECT_TRUE(Recording(kAlice)) << "a 0 stays 1 while another client of the key has it on";
    // The client's own wish is stored as off even though the key's recording stays on.
    EXPECT_FALSE(second->changeRecording);
}

TEST_F(ChangeRecordingTest, TheTeardownOfAClientThatNeverAskedChangesNothing) {
    const auto asking = ListedClient();
    SetChangeRecording(*asking, kAlice, true);
    const auto silent = ListedClient();
    Unlist(silent);
    EndChangeRecording(*silent);
    EXPECT_TRUE(Recording(kAlice));
    // A client gets its key with its first wish, so an empty key marks one that never asked, and
    // the teardown must not fill it in.
    EXPECT_TRUE(silent->userKey.empty());
}

TEST_F(ChangeRecordingTest, OpFourStoresTheWishAndRepliesWithAnEmptyPayload) {
    const auto client = ListedClient();
    IndexRequest request;
    request.op = IndexOp::ChangeRecording;
    request.body = ChangeRecordingRequest{true};
    // The key is passed in, so this client needs no pipe. The request has op 4 and id 12; the
    // reply checked below carries op 104 and the same id.
    ASSERT_TRUE(ServeFeedRequest(*client, kAlice, Request(4, 12), request));
    EXPECT_TRUE(Recording(kAlice));
    EXPECT_EQ(client->userKey, kAlice);

    const test::TakenReply reply = TakeReply(*client);
    ASSERT_TRUE(reply.present);
    EXPECT_EQ(reply.header.op, 104u);
    EXPECT_EQ(reply.header.requestId, 12u);
    EXPECT_TRUE(reply.payload.empty());
}

TEST_F(ChangeRecordingTest, AFeedRequestWithoutAUserKeyClosesWithoutAReply) {
    const auto client = ListedClient();
    IndexRequest request;
    request.op = IndexOp::ChangeRecording;
    request.body = ChangeRecordingRequest{true};
    // HandleFeedRequest is given no key and has to find it from the client, while ServeFeedRequest
    // below gets an empty one. Both must return false and leave neither a reply nor a stored key.
    EXPECT_FALSE(HandleFeedRequest(*client, Request(4, 1), request)) << "a client without a pipe has no key";
    EXPECT_FALSE(ServeFeedRequest(*client, L"", Request(4, 1), request));
    EXPECT_FALSE(TakeReply(*client).present);
    EXPECT_TRUE(client->userKey.empty());
}

// The key of a real pipe client of this process: its user and its session.
TEST(ClientUserKeyTest, IsTheClientsUserSidAndSession) {
    test::PipePair pipe = test::ConnectTestPipe();
    ASSERT_TRUE(pipe.server);
    ASSERT_TRUE(pipe.client);
    const uint8_t byte = 7;
    // The server can impersonate a pipe client only after reading something from it, so one byte
    // goes through before the key is asked for.
    ASSERT_TRUE(test::WriteAll(pipe.client.Get(), &byte, 1));
    uint8_t read = 0;
    DWORD moved = 0;
    OVERLAPPED overlapped{};
    common::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.Get();
    // An overlapped read may finish at once or report ERROR_IO_PENDING; in the second case the
    // call below blocks until the byte has arrived.
    if (!ReadFile(pipe.server.Get(), &read, 1, &moved, &overlapped)) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        ASSERT_TRUE(GetOverlappedResult(pipe.server.Get(), &overlapped, &moved, TRUE));
    }

    const UserIdentity self = ReadUserIdentity(GetCurrentProcess());
    ASSERT_FALSE(self.userSid.empty());
    EXPECT_EQ(ClientUserKey(pipe.server.Get()), self.userSid + L"-" + std::to_wstring(self.sessionId));

    HANDLE still = nullptr;
    const BOOL impersonating = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &still);
    // Owns the token if the thread still had one, so the handle is closed even when the
    // expectation fails.
    const common::UniqueKernelHandle leftOver(impersonating ? still : nullptr);
    EXPECT_FALSE(impersonating) << "the thread reverted";
}

TEST(ClientUserKeyTest, IsEmptyWithoutAClient) {
    // Both values Windows uses for a missing handle must give an empty key, the value for which a
    // feed request is refused.
    EXPECT_TRUE(ClientUserKey(INVALID_HANDLE_VALUE).empty());
    EXPECT_TRUE(ClientUserKey(nullptr).empty());
}

}  // namespace
}  // namespace quorl::index
