/*
 * These tests drive a bounded list of shared client references that also tracks how long it has
 * been empty. Reset starts a run, List appends after an optional check, and Unlist removes by
 * address and notes the time when the last client goes. IdleEndDue then compares a given time with
 * that note. Times are passed in as plain millisecond numbers, so no test sleeps.
 */
#include "index/host/client_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorl::index {
namespace {

// A stand-in for a connection: the list only keeps and compares references.
struct TestClient {
    int user = 0;
};
using TestClientList = ClientList<TestClient>;

std::shared_ptr<TestClient> MakeClient(int user = 0) { return std::make_shared<TestClient>(TestClient{user}); }

TEST(ClientList, TheSeventeenthClientIsRefused) {
    TestClientList list;
    list.Reset(1000);
    std::vector<std::shared_ptr<TestClient>> listed;
    for (size_t i = 0; i < kMaxListedClients; ++i) {
        listed.push_back(MakeClient());
        ASSERT_TRUE(list.List(listed.back())) << i;
    }
    // Held in a variable so that the use count below can tell whether the list kept a reference: 1
    // is this variable alone, 2 would mean the list holds it too.
    const auto seventeenth = MakeClient();
    EXPECT_FALSE(list.List(seventeenth));
    EXPECT_EQ(list.Count(), kMaxListedClients);
    EXPECT_EQ(seventeenth.use_count(), 1) << "a refused client is not kept";
    // Unlisting goes by address; the client itself stays alive in `listed`.
    list.Unlist(listed.front().get(), 2000);
    EXPECT_TRUE(list.List(seventeenth)) << "a freed slot takes the next client";
    EXPECT_FALSE(list.List(nullptr));
}

TEST(ClientList, TheAdmissionCheckSeesTheListedClientsAndCanRefuse) {
    TestClientList list;
    list.Reset(1000);
    // At most two clients of one user, counted in the same step as the append.
    const auto at_most_two_of = [](int user) {
        // `user` is captured by value because the inner lambda is used after the outer call has
        // returned.
        return [user](const std::vector<std::shared_ptr<TestClient>>& clients) {
            int same = 0;
            for (const auto& client : clients) same += client->user == user ? 1 : 0;
            // The check runs before the append. With two clients of user 7 listed, `same` is 2 and
            // the third is refused, while user 8 counts 0 and gets in.
            return same < 2;
        };
    };
    EXPECT_TRUE(list.List(MakeClient(7), at_most_two_of(7)));
    EXPECT_TRUE(list.List(MakeClient(7), at_most_two_of(7)));
    EXPECT_FALSE(list.List(MakeClient(7), at_most_two_of(7)));
    EXPECT_TRUE(list.List(MakeClient(8), at_most_two_of(8)));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_FALSE(list.IdleEndDue(1000 + 60000)) << "clients are connected";
}

TEST(ClientList, TheIdleEndComesFifteenSecondsAfterTheLastClientLeft) {
    const auto client = MakeClient();
    const auto second = MakeClient();
    TestClientList list;
    list.Reset(1000);
    EXPECT_FALSE(list.IdleEndDue(1000 + 3600000)) << "a host that never had a client keeps running";

    ASSERT_TRUE(list.List(client));
    ASSERT_TRUE(list.List(second));
    list.Unlist(client.get(), 5000);
    EXPECT_FALSE(list.IdleEndDue(5000 + kIdleEndMs)) << "one client is still connected";
    list.Unlist(second.get(), 8000);
    // Had this restarted the idle time at 9000, the row at exactly 8000 + kIdleEndMs below would
    // not be due yet.
    list.Unlist(second.get(), 9000);  // unlisted twice: the idle time stays where it began

    struct Case {
        const char* name;
        uint64_t now;
        bool due;
    };
    // The limit is inclusive: at 8000 + kIdleEndMs the end is due, one millisecond earlier it is
    // not. The last row guards against unsigned wraparound, since 7000 - 8000 in uint64_t would be
    // a huge number and look long overdue.
    const Case cases[] = {
        {"just left", 8000, false},
        {"one tick short", 8000 + kIdleEndMs - 1, false},
        {"exactly fifteen seconds", 8000 + kIdleEndMs, true},
        {"long after", 8000 + 10 * kIdleEndMs, true},
        {"a time before the leave", 7000, false},
    };
    for (const Case& row : cases) EXPECT_EQ(list.IdleEndDue(row.now), row.due) << row.name;

    ASSERT_TRUE(list.List(client));
    EXPECT_FALSE(list.IdleEndDue(8000 + 10 * kIdleEndMs)) << "a new client ends the idle time";
    // The second idle time counts from 100000, not from the earlier leave at 8000.
    list.Unlist(client.get(), 100000);
    EXPECT_FALSE(list.IdleEndDue(100000 + kIdleEndMs - 1));
    EXPECT_TRUE(list.IdleEndDue(100000 + kIdleEndMs));
}

TEST(ClientList, AnUnlistedStrangerChangesNothing) {
    const auto client = MakeClient();
    const auto stranger = MakeClient();
    TestClientList list;
    list.Reset(1000);
    ASSERT_TRUE(list.List(client));
    list.Unlist(stranger.get(), 2000);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Copy().front(), client);
    list.Unlist(client.get(), 3000);
    // The list is already empty here, so this covers an unknown client during the idle time. A
    // restart at 50000 would make the check at 3000 + kIdleEndMs fail.
    list.Unlist(stranger.get(), 50000);
    EXPECT_TRUE(list.IdleEndDue(3000 + kIdleEndMs)) << "the stranger did not restart the idle time";
}

TEST(ClientList, ACopyAndAVisitSeeTheListedClientsInOrder) {
    TestClientList list;
    list.Reset(1000);
    const auto a = MakeClient(1);
    const auto b = MakeClient(2);
    ASSERT_TRUE(list.List(a));
    ASSERT_TRUE(list.List(b));
    const std::vector<std::shared_ptr<TestClient>> copy = list.Copy();
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0], a);
    EXPECT_EQ(copy[1], b);
    list.Unlist(a.get(), 2000);
    EXPECT_EQ(copy.size(), 2u) << "a copy outlives changes of the list";
    std::vector<int> users;
    list.ForEach([&](const std::shared_ptr<TestClient>& client) { users.push_back(client->user); });
    EXPECT_EQ(users, std::vector<int>{2});

    // `b` is still listed at this point. Reset drops it and also forgets that a client was ever
    // there, so no idle time starts.
    list.Reset(5000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.IdleEndDue(5000 + kIdleEndMs)) << "a fresh start has had no client";
}

}  // namespace
}  // namespace quorl::index
